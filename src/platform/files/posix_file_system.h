// The file layer over one real directory (the programs' current directory, or a
// test's temporary one).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files/file_system.h"

namespace tarvo {

// Writes all the bytes to an open file, going on after interrupted or short writes.
bool WriteAllToFile(int fd, std::string_view bytes);

// The names a program can ask after: the name index keeps only these, so
// that a directory full of other files costs little more than an empty one.
// Every other name is still found, by reading the directory when asked.
struct IndexScope {
  bool everything = true;               // every entry (the rest is then unused)
  std::vector<std::string> extensions;  // names with these extensions, upper case without the dot ("VAR")
  std::vector<std::string> names;       // these names, upper case ("TARVO.CFG")
  std::string hidden_prefix;            // hidden names starting with this, in any letter case
};

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string directory, IndexScope scope = {});

  // Looks (posix_name_index.cpp; Size, ReadOnly and ReadRecord here).
  std::optional<std::string> StoredName(std::string_view name) override;
  std::vector<std::string> List(std::string_view pattern) override;
  std::vector<std::string> ListHidden(std::string_view prefix) override;
  std::optional<std::string> ReadStart(std::string_view name, size_t max_bytes) override;
  std::optional<long> Size(std::string_view name) override;
  bool ReadOnly(std::string_view name) override;
  EntryKind KindOf(std::string_view name) override;
  std::string Directory() const override { return directory_; }
  RecordFile ReadRecord(std::string_view name, size_t max_bytes) override;
  std::optional<FileIdentity> IdentityOf(std::string_view name) override;
  FileError ReadWithOwnership(std::string_view stored, OwnedContents& out) override;
  // Writes (posix_file_writes.cpp).
  FileError CreateFile(std::string_view name, std::string_view bytes, NewFile how) override;
  FileError ReplaceFile(std::string_view name, std::string_view bytes, WriteDurability durability,
                        const SyncFirst& first) override;
  FileError RewriteInPlace(std::string_view name, std::string_view bytes) override;
  FileError RewriteRecorded(std::string_view name, std::string_view bytes,
                            const std::optional<FileIdentity>& recorded) override;
  FileError ReplaceEntry(std::string_view name, std::string_view bytes) override;
  // More than 256 files: one sync of the whole file system.
  FileError SyncFiles(const std::vector<std::string>& names) override;
  // Entries of any kind (posix_entry.cpp).
  FileError KeepAside(std::string_view name, std::string_view keep_name) override;
  // Changes of names, the directory's sync, the probe (posix_file_system.cpp).
  FileError Delete(std::string_view name) override;
  FileError RenameEntry(std::string_view from, std::string_view to, RenameOnto onto) override;
  FileError SyncDirectory() override;
  FileError Writable() override;
  void BeginRenames() override;
  void EndRenames() override;
  // Locks (lock_files.cpp).
  LockAttempt LockExclusive(std::string_view name) override;
  LockAttempt MarkPresence(std::string_view name) override;
  std::optional<LockHeld> LockHolder(std::string_view name) override;

 private:
  // The name as stored on disk of the regular file matching name case-insensitively.
  std::optional<std::string> Find(std::string_view name) const;
  // The same for an entry of any kind.
  std::optional<std::string> FindEntry(std::string_view name) const;
  // Find answered from the index alone, in the same order of letter cases.
  std::optional<std::string> FindIndexed(std::string_view name, const std::string& upper) const;
  int OpenToSync(std::string_view name, FileError& error) const;
  std::string Full(std::string_view stored_name) const { return directory_ + "/" + std::string(stored_name); }

  // Upper-cased names of the directory's entries, for the lookups that miss the
  // exact name: a menu tree's directory holds thousands of files, and a move or
  // a delete asks after hundreds of names that are not there. The index is read
  // again only when the directory's time shows a change made by someone else.
  struct NameIndex {
    bool valid = false;
    timespec time{};
    struct Entry {
      std::string stored;  // the name as stored
      bool regular;        // known to be a regular file (from the directory entry's type)
    };
    std::unordered_multimap<std::string, Entry> names;  // by upper-cased name
  };
  bool IndexIsCurrent() const;
  // Whether the index keeps the name, or every name the pattern can match.
  bool InScope(std::string_view name) const;
  bool PatternInScope(std::string_view pattern) const;
  // Every entry of the directory, read now: for the names the index does not keep.
  std::vector<NameIndex::Entry> ReadEntries() const;
  bool IsFileEntry(const NameIndex::Entry& entry) const;
  const NameIndex& CurrentIndex() const;
  FileError CreateSyncedFile(std::string_view name, std::string_view bytes);
  FileError CreateUnsyncedFile(std::string_view name, std::string_view bytes, NewFile how);
  // After a change of ours: keeps the index current when it was before (a
  // rename is the old name removed and the new one added).
  void NoteChange(bool index_was_current, const std::string& removed, const std::string& added) const;

  // A batch of renames (BeginRenames .. EndRenames): the directory held open
  // for them, and the index, once seen current, trusted without a look at the
  // directory's time until the batch ends. Every change of the batch is ours
  // and kept up with; one another process makes meanwhile is not looked for.
  struct RenameBatch {
    int depth = 0;
    int directory_fd = -1;  // O_PATH; -1: the renames go by the full path
    bool index_trusted = false;
  };
  // Where a rename of the name starts from: the held directory, else the full path.
  int RenameAt() const { return batch_.directory_fd >= 0 ? batch_.directory_fd : AT_FDCWD; }
  std::string RenamePath(std::string_view name) const {
    return batch_.directory_fd >= 0 ? std::string(name) : Full(name);
  }

  std::string directory_;
  IndexScope scope_;
  mutable NameIndex index_;
  mutable RenameBatch batch_;
};

}  // namespace tarvo
