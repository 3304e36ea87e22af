// A FileSystem that passes every call to another one: the base of a layer
// that changes a few calls (the history's undo giving new files their owner;
// the tests' faults, a stop after so many steps).
#pragma once

#include <string>

#include "platform/files/file_system.h"

namespace tarvo {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  // Only the primitives: what is built on them (WriteAtomic, RenameEach,
  // PlaceEach, SyncFile, ...) runs here as it runs for the programs, its every
  // step through these, so that a layer changing one sees each call.
  std::optional<std::string> StoredName(std::string_view name) override { return inner_.StoredName(name); }
  std::vector<std::string> List(std::string_view pattern) override { return inner_.List(pattern); }
  std::vector<std::string> ListHidden(std::string_view prefix) override { return inner_.ListHidden(prefix); }
  std::optional<std::string> ReadStart(std::string_view name, size_t max_bytes) override {
    return inner_.ReadStart(name, max_bytes);
  }
  std::optional<long> Size(std::string_view name) override { return inner_.Size(name); }
  bool ReadOnly(std::string_view name) override { return inner_.ReadOnly(name); }
  EntryKind KindOf(std::string_view name) override { return inner_.KindOf(name); }
  std::string Directory() const override { return inner_.Directory(); }
  RecordFile ReadRecord(std::string_view name, size_t max_bytes) override { return inner_.ReadRecord(name, max_bytes); }
  std::optional<FileIdentity> IdentityOf(std::string_view name) override { return inner_.IdentityOf(name); }
  FileError CreateFile(std::string_view name, std::string_view bytes, NewFile how) override {
    return inner_.CreateFile(name, bytes, how);
  }
  FileError ReplaceFile(std::string_view name, std::string_view bytes, WriteDurability durability,
                        const SyncFirst& first) override {
    return inner_.ReplaceFile(name, bytes, durability, first);
  }
  FileError RewriteInPlace(std::string_view name, std::string_view bytes) override {
    return inner_.RewriteInPlace(name, bytes);
  }
  FileError RewriteRecorded(std::string_view name, std::string_view bytes,
                            const std::optional<FileIdentity>& recorded) override {
    return inner_.RewriteRecorded(name, bytes, recorded);
  }
  FileError ReplaceEntry(std::string_view name, std::string_view bytes) override {
    return inner_.ReplaceEntry(name, bytes);
  }
  FileError KeepAside(std::string_view name, std::string_view keep_name) override {
    return inner_.KeepAside(name, keep_name);
  }
  FileError Delete(std::string_view name) override { return inner_.Delete(name); }
  FileError RenameEntry(std::string_view from, std::string_view to, RenameOnto onto) override {
    return inner_.RenameEntry(from, to, onto);
  }
  FileError SyncFiles(const std::vector<std::string>& names) override { return inner_.SyncFiles(names); }
  FileError ReadWithOwnership(std::string_view stored, OwnedContents& out) override {
    return inner_.ReadWithOwnership(stored, out);
  }
  FileError SyncDirectory() override { return inner_.SyncDirectory(); }
  FileError Writable() override { return inner_.Writable(); }
  void BeginRenames() override { inner_.BeginRenames(); }
  void EndRenames() override { inner_.EndRenames(); }
  LockAttempt LockExclusive(std::string_view name) override { return inner_.LockExclusive(name); }
  LockAttempt MarkPresence(std::string_view name) override { return inner_.MarkPresence(name); }
  std::optional<LockHeld> LockHolder(std::string_view name) override { return inner_.LockHolder(name); }

 protected:
  FileSystem& inner_;
};

}  // namespace tarvo
