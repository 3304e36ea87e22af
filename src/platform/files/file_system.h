// Files of the current directory, as the programs see them: names looked up
// case-insensitively, DOS wildcards, whole-file reads and atomic whole-file
// writes. No name can reach outside the directory.
//
// How results are given:
// - A call that changes something (or, as Writable, probes whether it could)
//   returns a FileError: kNone when it did what it says, otherwise why not.
//   Test `== FileError::kNone`; compare with a particular error only where the
//   caller acts on it (a Delete that finds no file has nothing left to do).
// - A name that is not a plain file name of this directory (empty, with a
//   path or a control character, "." or "..") names no file: kNotFound where a file must exist,
//   kBadName where one is to be made.
// - A read or a measure returns an optional: none when there is nothing to give;
//   a question (Exists, ReadOnly) a bool.
// - The system's error numbers stay inside the layer: callers see FileError.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_names.h"

namespace tarvo {

enum class FileError {
  kNone,        // done
  kNotFound,    // no file of that name
  kExists,      // a file of the new name is already there
  kBadName,     // not a name a file here can be given
  kDenied,      // not permitted: a write-protected file or directory, an untrusted link
  kNoSpace,     // the disk (or the user's quota) is full
  kNotRegular,  // the name is taken by something other than a regular file
  kSymlink,     // the name is a symbolic link, which a repair's write never follows
  kChanged,     // the name holds another file than the one recorded, one with other names too
  kOther,       // any other failure of the system
};

// Which file a name leads to, to tell later whether it still leads to the same one.
struct FileIdentity {
  unsigned long long device = 0, inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A hidden file of ours (a change's journal or keep file, a file put aside) as
// a repair finds it, looked at and read never through a symlink.
struct RecordFile {
  bool present = false;  // the name is there, as whatever kind of entry
  bool regular = false;  // a regular file: never a symlink
  bool own = false;      // the running user's
  std::string owner;     // when not own: the owner's user name (their number when they have none)
  bool movable = false;  // the running user may rename it (the directory's permissions and sticky bit allow)
  std::optional<std::string> bytes;  // of a regular file: its contents, up to the size asked; none when unreadable
  // The only kind of record a repair acts on: whoever else wrote it, the
  // repair would be writing as the running user what they chose.
  bool UsersOwn() const { return regular && own; }
};

// A lock on a file of the directory, held until this is destroyed. The system
// drops it by itself when the process ends, however it ends.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Who holds a lock file another has locked.
struct LockHeld {
  // The holding process, only when it is a live process of a user who may
  // write the directory and the id came from a file no one else could write;
  // 0 otherwise (a stranger's lock, a made-up id, one not written yet).
  long process = 0;
  std::string file_owner;  // the lock file's owner, by name ("" when not known)
};

// What an attempt at a lock gave: the lock, or why not.
struct LockAttempt {
  std::unique_ptr<FileLock> lock;  // set when the lock is held
  // kExists: another holds it (holder says who). kNotRegular: the name is not a
  // plain file of its own (file_kind says what it is). kDenied: this user may
  // not write the file (or make it). Else why no lock could be had.
  FileError error = FileError::kNone;
  LockHeld holder;        // with kExists; its file_owner also with kDenied and kNotRegular
  std::string file_kind;  // with kNotRegular: "a symbolic link", "a FIFO", "a directory", ...
};

// What holds a name of the directory (the programs make and read only regular files).
enum class EntryKind { kAbsent, kRegular, kDirectory, kFifo, kBrokenLink, kOther };

// Who a file belongs to and who may read it (file_owners.h).
struct FileOwnership {
  unsigned mode = 0;  // the permission bits (and set-id, sticky), without the file type
  unsigned owner = 0, group = 0;
  unsigned long links = 1;  // hard links of the file
  bool operator==(const FileOwnership&) const = default;
};

// A file's contents with its owner, group, mode and links, read in one look.
struct OwnedContents {
  std::string bytes;
  FileOwnership identity;
};

// Whether a write waits for the disk (kSynced: WriteAtomic) or leaves that for
// later (kDeferred: WriteDeferred).
enum class WriteDurability { kSynced, kDeferred };

// Files elsewhere (paths) that a synced write makes durable before its new
// content takes the name, and the directory that holds them: a change's entry
// in the tree's history, which must be on the disk before the change is. Synced
// beside the write's own content, so that one wait of the disk serves both.
struct SyncFirst {
  std::vector<std::string> files;
  std::string directory;
};

// How a new file is made: synced with its name (a change's journal), left for
// a later sync (the files of an import), the same but readable by the running
// user alone from its first moment (kPrivate: a file an undo brings back, given
// its own owner, group and mode once whole, which may be narrower than 0644),
// or empty with the mode the umask gives.
enum class NewFile { kSynced, kUnsynced, kPrivate, kEmpty };

// Whether a rename may find the new name taken by the very file it renames (a
// change of letter case alone, on a file system that ignores letter case).
enum class RenameOnto { kNothing, kItself };

// The file layer in two parts. The virtual calls are its primitives: each is
// one step on the disk (or one look at it) that a test layer can fail or
// record. The rest is built on them here, once, and is the same code for the
// real directory and for every test layer.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // ---- Built on the primitives ----

  // True when a file matches (wildcards allowed). Empty or over 64 characters: false.
  bool Exists(std::string_view pattern);
  // Whole contents; none when absent, unreadable, not a regular file (a FIFO or a
  // device is never waited on) or larger than kLargestFileRead.
  std::optional<std::string> Read(std::string_view name);
  // Full path of the file in the current directory, for starting it; none when absent.
  std::optional<std::string> PathOf(std::string_view name);
  // Replaces the file whole through a temporary file and a rename; a failure
  // leaves the former file as it was (ReplaceFile says how, and what is kept).
  FileError WriteAtomic(std::string_view name, std::string_view bytes, const SyncFirst& first = {});
  // WriteAtomic without waiting for the disk: neither the new content nor its
  // name need have reached it when this returns, so a power loss may leave the
  // former file, or the new name with part of the new content. Only for a write
  // that something else on disk (a change's journal) can put right; SyncFile
  // and SyncDirectory make it durable.
  FileError WriteDeferred(std::string_view name, std::string_view bytes);
  // Creates an empty file when none exists; an existing one is left alone
  // (kNone), and a name held by something else than a file is kNotRegular.
  FileError CreateEmpty(std::string_view name);
  // For changes that must survive a kill or a power loss. Hidden names (starting
  // with a dot) are never seen by the lookups through a wildcard: they are
  // not 8.3 names. Nor are they looked up in any other letter case: the
  // programs make them in one case, and find them only so.
  //
  // Creates a new file of exactly this name holding bytes, written and synced
  // to disk with the directory entry, or nothing at all (kExists when a file of
  // that name is there).
  FileError CreateSynced(std::string_view name, std::string_view bytes);
  // For a change of many files at once (an import of a whole tree), synced
  // together by one SyncFiles instead of one sync each: creates a new file of
  // exactly this name holding bytes, not yet synced (kExists when a file of
  // that name is there).
  FileError CreateUnsynced(std::string_view name, std::string_view bytes);
  // Makes the content of the file durable (not its name: SyncDirectory does that).
  FileError SyncFile(std::string_view name);
  // Renames the file (found in any letter case) to new_name. kExists when
  // another file has the new name in any letter case (RenameUnder's rule).
  FileError Rename(std::string_view old_name, std::string_view new_name);
  // Renames each (old, new) pair in order, as Rename does, and stops at the
  // first that fails; returns how many were renamed (a count, since the caller
  // undoes that many). The old names are as stored.
  size_t RenameEach(const std::vector<std::pair<std::string, std::string>>& renames);
  // Renames each (old, new) pair in order, old and new taken exactly as given:
  // never over a file of exactly the new name, while one of another letter case
  // may stay beside it (a tree may hold both on purpose). Stops at the first
  // that fails; returns how many were renamed.
  size_t PlaceEach(const std::vector<std::pair<std::string, std::string>>& renames);

  // ---- Primitives: looks ----

  // The name as stored on disk of the regular file the name finds: the name
  // as given or in upper case first, else any letter case (a hidden name only
  // as given); none when there is none, or the name is no plain file name.
  virtual std::optional<std::string> StoredName(std::string_view name) = 0;
  // Names (as stored on disk) of the files matching, in directory order.
  virtual std::vector<std::string> List(std::string_view pattern) = 0;
  // Names of the regular files whose name starts with prefix (a dot, and
  // more), as stored, sorted.
  virtual std::vector<std::string> ListHidden(std::string_view prefix) = 0;
  // The first max_bytes bytes (all of a smaller file); none as for Read.
  virtual std::optional<std::string> ReadStart(std::string_view name, size_t max_bytes) = 0;
  // Size in bytes; none when absent.
  virtual std::optional<long> Size(std::string_view name) = 0;
  // True when the file exists and is write-protected, so that Delete refuses it.
  virtual bool ReadOnly(std::string_view name) = 0;
  // What holds the name, whatever it is (the other looks see regular files
  // only), found in any letter case; nothing is opened, so a FIFO never waits.
  virtual EntryKind KindOf(std::string_view name) = 0;
  // The directory these files are in.
  virtual std::string Directory() const = 0;
  // The hidden file of exactly this name, never through a symlink; its
  // contents up to max_bytes.
  virtual RecordFile ReadRecord(std::string_view name, size_t max_bytes) = 0;
  // The file a RewriteInPlace of the name reaches (through the user's symlinks);
  // none when there is none.
  virtual std::optional<FileIdentity> IdentityOf(std::string_view name) = 0;
  // The regular file of exactly this stored name (a symlink of the user's
  // followed, as Read follows it), whole, with its owner, group, mode and
  // links: one open for all of them, for a change's history, which reads every
  // file it is about to change. A rewrite in place cut short is not put right
  // here (its copy stays beside the file for the next Read). kNotFound when
  // there is none; kNotRegular for anything but a regular file; kOther for
  // one larger than kLargestFileRead.
  virtual FileError ReadWithOwnership(std::string_view stored, OwnedContents& out) = 0;

  // ---- Primitives: changes ----

  // Makes a new file of exactly this name holding bytes, as `how` says; never
  // over anything of the name (kExists). kSynced: the file appears whole with
  // its name, synced, or not at all. kUnsynced: mode 0644 whatever the umask.
  virtual FileError CreateFile(std::string_view name, std::string_view bytes, NewFile how) = 0;
  // Replaces the file whole through a temporary file and a rename, synced when
  // asked (WriteAtomic) or left for later (WriteDeferred); a failure leaves the
  // former file as it was. A new file gets the name as given (the
  // programs give menu and script names in upper case); an existing one keeps
  // the name it has on disk, and its owner, group, mode and extended attributes.
  // A symlink of the user's stays a link: the file it leads to is replaced. A
  // hard-linked file, or one whose owner a new file could not be given, is
  // rewritten in place beside a synced copy of its former content, which the next
  // read puts back if the rewrite was cut short. Nothing but a regular file is
  // replaced (kNotRegular), and no write-protected one (kDenied). A synced
  // write makes `first` durable before the name holds anything new (a failure
  // to: the write fails, the former file stays).
  virtual FileError ReplaceFile(std::string_view name, std::string_view bytes, WriteDurability durability,
                                const SyncFirst& first) = 0;
  // Writes bytes over the file's own content, not yet synced: the file stays the
  // same file, so it keeps its owner, group, mode, extended attributes, ACLs and
  // every hard link; a symlink of the user's is followed as WriteAtomic follows
  // it. Not atomic by itself: the caller keeps the former content. kDenied for a
  // write-protected file or an untrusted link, kNotRegular for anything but a
  // regular file, kNotFound when there is none.
  virtual FileError RewriteInPlace(std::string_view name, std::string_view bytes) = 0;
  // For a repair, which writes only what it made and never through a symlink:
  //
  // RewriteInPlace of the file under the name itself: kSymlink when the name is
  // a symbolic link, kChanged when the file has other names too and is not the
  // one recorded (a file of this one name is the tree's alone, whichever it is).
  virtual FileError RewriteRecorded(std::string_view name, std::string_view bytes,
                                    const std::optional<FileIdentity>& recorded) = 0;
  // Replaces the file under the name with a new one holding bytes, synced,
  // through a temporary file and a rename: never writing into an existing
  // file, whatever its links. The new file gets the former one's owner where
  // it can be given, its group, mode and extended attributes. kSymlink when the
  // name is a symbolic link (it is left as it is).
  virtual FileError ReplaceEntry(std::string_view name, std::string_view bytes) = 0;
  // Keeps what holds the name under keep_name, a new name, before the name is
  // given to a new file: a regular file that can be read as a copy with its
  // owner, group and mode (never readable by more than the file), so that the
  // file itself keeps them for what is written next; anything else (a file
  // that cannot be read, a directory, a FIFO, a link to nothing) moved there as
  // it is, unread. kExists when keep_name is taken, kNotFound when nothing holds the name.
  virtual FileError KeepAside(std::string_view name, std::string_view keep_name) = 0;
  // kNotFound when there is no such file; kDenied for a write-protected one.
  virtual FileError Delete(std::string_view name) = 0;
  // Renames the entry of exactly the name from to exactly to, never over
  // another entry; onto itself only where `onto` allows it.
  virtual FileError RenameEntry(std::string_view from, std::string_view to, RenameOnto onto) = 0;
  // Makes the content of these files durable (not their names: SyncDirectory
  // does that); the first error, if any.
  virtual FileError SyncFiles(const std::vector<std::string>& names) = 0;
  // Makes the renames and deletions made so far in the directory durable.
  virtual FileError SyncDirectory() = 0;
  // Creates and deletes a probe file; silent.
  virtual FileError Writable() = 0;

  // ---- Primitives: a batch of renames ----

  // Bracket the renames of a RenameEach or a PlaceEach (each Begin with one
  // End, in the same layer). Nothing on disk changes: while the batch
  // lasts, the layer may keep the directory open and answer the look-ups of new
  // names from what it knows of the directory, so that a batch of hundreds of
  // pairs costs about one rename each.
  virtual void BeginRenames() = 0;
  virtual void EndRenames() = 0;

  // ---- Primitives: locks ----

  // Takes the exclusive lock of the hidden file of this name, without waiting,
  // and writes this process's id into the file for whoever finds it held. Made
  // when absent, readable and writable by those who may write the directory
  // alone; one found is never re-moded. The lock belongs to the open file, not
  // to the process: a second lock of the same name in one process is refused as well.
  virtual LockAttempt LockExclusive(std::string_view name) = 0;
  // Marks this process as one of those that have the directory open, through
  // the hidden file of this name (made as LockExclusive's); holder.process
  // tells one other process marked so (0: none known). Many may hold it at once.
  virtual LockAttempt MarkPresence(std::string_view name) = 0;
  // Whether any open file (of this process too: each open file is apart) holds
  // a write lock on the hidden file of this name, looked at without taking one
  // or making the file: none when not (or no such file, or none this user may
  // read); otherwise who holds it, as LockAttempt tells. A read lock, which
  // anyone who may read the file can take and these programs never do, is no
  // hold. A temporary file of an atomic write is locked so by its writer until
  // it has its name: one found locked belongs to a save going on.
  virtual std::optional<LockHeld> LockHolder(std::string_view name) = 0;

 private:
  // The one rule of a rename here (Rename, RenameEach and PlaceEach): never
  // over another file of exactly the new name; with kAnyLetterCase, not beside
  // one whose name differs only in letter case either, unless it is the file itself.
  enum class NameClash { kExactName, kAnyLetterCase };
  FileError RenameUnder(std::string_view stored, std::string_view to, NameClash rule);
  // Each pair under the rule, in order, up to the first that fails: how many were renamed.
  size_t RenameInTurn(const std::vector<std::pair<std::string, std::string>>& renames, NameClash rule);
};

// No file of the menu system comes near this; a larger one is not read whole,
// so that a stray huge file cannot exhaust the memory.
constexpr size_t kLargestFileRead = 16 << 20;

// The DOS services that have a fixed answer here.
constexpr char kCurrentDrive = 'C';
constexpr int kDosVersion = 500;

}  // namespace tarvo
