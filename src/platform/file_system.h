// Files of the current directory, as the programs see them: names looked up
// case-insensitively, DOS wildcards, whole-file reads and atomic whole-file
// writes. No name can reach outside the directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_names.h"

namespace tarvo {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // True when a file matches (wildcards allowed). Empty or over 64 characters: false.
  virtual bool Exists(std::string_view pattern) = 0;
  // Names (as stored on disk) of the files matching, in directory order.
  virtual std::vector<std::string> List(std::string_view pattern) = 0;
  // Size in bytes; -1 when absent or the name is empty.
  virtual long Size(std::string_view name) = 0;
  // Whole contents; none when absent, unreadable or larger than kLargestFileRead.
  virtual std::optional<std::string> Read(std::string_view name) = 0;
  // The first max_bytes bytes (all of a smaller file); none when absent or unreadable.
  virtual std::optional<std::string> ReadStart(std::string_view name, size_t max_bytes) = 0;
  // Replaces the file whole through a temporary file and a rename; a failure
  // leaves the former file as it was. A new file gets the name as given (the
  // programs give menu and script names in upper case); an existing one keeps
  // the name it has on disk.
  virtual bool WriteAtomic(std::string_view name, std::string_view bytes) = 0;
  // Creates an empty file when none exists; an existing one is left alone.
  virtual bool CreateEmpty(std::string_view name) = 0;
  // 0 deleted, -1 not found or empty name, otherwise the system's error number.
  virtual int Delete(std::string_view name) = 0;
  // 0 on success, -1 on any failure, also when a file of the new name exists.
  virtual int Rename(std::string_view old_name, std::string_view new_name) = 0;
  // Creates and deletes a probe file; silent; false when that fails.
  virtual bool Writable() = 0;
  // Full path of the file in the current directory, for starting it; none when absent.
  virtual std::optional<std::string> PathOf(std::string_view name) = 0;
  // The directory these files are in.
  virtual std::string Directory() const = 0;

  // For changes that must survive a kill or a power loss. Hidden names (starting
  // with a dot) are never seen by the lookups above through a wildcard: they are
  // not 8.3 names.
  //
  // Creates a new file of exactly this name holding bytes, written and synced
  // to disk with the directory entry, or nothing at all (false, also when a file
  // of that name exists).
  virtual bool CreateSynced(std::string_view name, std::string_view bytes) = 0;
  // Makes the renames and deletions made so far in the directory durable.
  virtual bool SyncDirectory() = 0;
  // Names of the regular files whose name starts with a dot, as stored.
  virtual std::vector<std::string> ListHidden() = 0;
  // True when the file exists and is write-protected, so that Delete refuses it.
  virtual bool ReadOnly(std::string_view name) = 0;
  // Renames each (old, new) pair in order, as Rename does, and stops at the
  // first that fails; returns how many were renamed. The old names are as stored.
  virtual size_t RenameEach(const std::vector<std::pair<std::string, std::string>>& renames) {
    size_t done = 0;
    while (done < renames.size() && Rename(renames[done].first, renames[done].second) == 0) ++done;
    return done;
  }
};

// No file of the menu system comes near this; a larger one is not read whole,
// so that a stray huge file cannot exhaust the memory.
constexpr size_t kLargestFileRead = 16 << 20;

// The DOS services that have a fixed answer here.
constexpr char kCurrentDrive = 'C';
constexpr int kDosVersion = 500;

}  // namespace tarvo
