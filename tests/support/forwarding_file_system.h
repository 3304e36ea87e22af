// A FileSystem that passes every call to another one: the base of the test
// layers that change a few calls (faults, a stop after so many steps).
#pragma once

#include <functional>
#include <string>

#include "platform/file_system.h"

namespace tarvo::test {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  bool Exists(std::string_view pattern) override { return inner_.Exists(pattern); }
  std::vector<std::string> List(std::string_view pattern) override { return inner_.List(pattern); }
  std::optional<long> Size(std::string_view name) override { return inner_.Size(name); }
  std::optional<std::string> Read(std::string_view name) override { return inner_.Read(name); }
  std::optional<std::string> ReadStart(std::string_view name, size_t max_bytes) override {
    return inner_.ReadStart(name, max_bytes);
  }
  FileError WriteAtomic(std::string_view name, std::string_view bytes) override {
    return inner_.WriteAtomic(name, bytes);
  }
  FileError CreateEmpty(std::string_view name) override { return inner_.CreateEmpty(name); }
  FileError Delete(std::string_view name) override { return inner_.Delete(name); }
  FileError Rename(std::string_view old_name, std::string_view new_name) override {
    return inner_.Rename(old_name, new_name);
  }
  FileError Writable() override { return inner_.Writable(); }
  std::optional<std::string> PathOf(std::string_view name) override { return inner_.PathOf(name); }
  std::string Directory() const override { return inner_.Directory(); }
  FileError CreateSynced(std::string_view name, std::string_view bytes) override {
    return inner_.CreateSynced(name, bytes);
  }
  FileError SyncDirectory() override { return inner_.SyncDirectory(); }
  FileError SyncFile(std::string_view name) override { return inner_.SyncFile(name); }
  std::vector<std::string> ListHidden(std::string_view prefix) override { return inner_.ListHidden(prefix); }
  bool ReadOnly(std::string_view name) override { return inner_.ReadOnly(name); }
  FileError CreateUnsynced(std::string_view name, std::string_view bytes) override {
    return inner_.CreateUnsynced(name, bytes);
  }
  FileError RewriteInPlace(std::string_view name, std::string_view bytes) override {
    return inner_.RewriteInPlace(name, bytes);
  }
  size_t PlaceEach(const std::vector<std::pair<std::string, std::string>>& renames) override {
    return inner_.PlaceEach(renames);
  }
  LockAttempt LockExclusive(std::string_view name) override { return inner_.LockExclusive(name); }
  LockAttempt MarkPresence(std::string_view name) override { return inner_.MarkPresence(name); }
  RecordFile ReadRecord(std::string_view name, size_t max_bytes) override { return inner_.ReadRecord(name, max_bytes); }
  std::optional<FileIdentity> IdentityOf(std::string_view name) override { return inner_.IdentityOf(name); }
  FileError RewriteRecorded(std::string_view name, std::string_view bytes,
                            const std::optional<FileIdentity>& recorded) override {
    return inner_.RewriteRecorded(name, bytes, recorded);
  }
  FileError ReplaceEntry(std::string_view name, std::string_view bytes) override {
    return inner_.ReplaceEntry(name, bytes);
  }
  std::optional<LockHeld> LockHolder(std::string_view name) override { return inner_.LockHolder(name); }
  EntryKind KindOf(std::string_view name) override { return inner_.KindOf(name); }
  FileError KeepAside(std::string_view name, std::string_view keep_name) override {
    return inner_.KeepAside(name, keep_name);
  }
  // RenameEach, WriteDeferred and SyncFiles are not passed on: the base class's
  // go through Rename, WriteAtomic and SyncFile, so that a layer changing those
  // sees every call.

 protected:
  FileSystem& inner_;
};

// Notes what `look` gives (the screen, say) when the directory is first read for
// our hidden names: the reading a start puts off until its first screen.
class FirstListingWatch : public ForwardingFileSystem {
 public:
  FirstListingWatch(FileSystem& inner, std::function<std::string()> look)
      : ForwardingFileSystem(inner), look_(std::move(look)) {}
  std::vector<std::string> ListHidden(std::string_view prefix) override {
    if (!looked_) first_look = look_();
    looked_ = true;
    return ForwardingFileSystem::ListHidden(prefix);
  }
  std::string first_look;

 private:
  std::function<std::string()> look_;
  bool looked_ = false;
};

}  // namespace tarvo::test
