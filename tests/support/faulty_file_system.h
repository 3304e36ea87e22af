// A FileSystem for fault-injection tests: it passes every call to another file
// system and makes the ones you choose fail, the way a full disk, a
// write-protected directory or a file removed behind the program's back would.
//
// Use:
//   test::World world;                                   // a temp dir and its PosixFileSystem
//   test::FaultyFileSystem files(world.files);           // wrap it
//   Platform platform(world.console, files);             // hand the wrapper to the code under test
//
//   files.FailNth(FileOp::kWriteAtomic, 2);              // the 2nd WriteAtomic from now fails
//   files.FailAll(FileOp::kRename);                      // every Rename fails
//   files.FailMatching(FileOp::kDelete, "D*.VAR");       // Deletes of names matching (DOS wildcards,
//                                                        // case-insensitive; no wildcard = exact name)
//   files.FailNth(FileOp::kWriteAtomic, 1, Fault::kFileVanished);  // the file is gone, then the write fails
//   files.writable = false;                              // Writable() answers kDenied
//   ...
//   EXPECT_EQ(files.failures(FileOp::kWriteAtomic), 1);  // the fault really was met
//   files.Heal();                                        // no more faults
//
// Each rule counts only the calls of its operation whose name matches its
// pattern (the old name for Rename), from the moment the rule is made; a rule
// for the Nth call is spent once it has fired. What a failed call does:
//   kCannotCreate, kDiskFull, kRenameFails: nothing on disk changes (a failed
//     atomic write leaves the former file exactly as it was); the call gives
//     FileError::kDenied, kNoSpace and kOther.
//   kFileVanished: the file is first deleted through the wrapped file system,
//     then the call gives kNotFound.
//   CreateSynced and CreateUnsynced fail as WriteAtomic does, but no file
//     vanishes: no file is made. CreateEmpty of a name a file has already
//     makes nothing, so no rule of kCreateEmpty counts it.
//   RewriteInPlace struck by kDiskFull first writes the first half of the bytes
//     over the file, as a disk filling up part-way leaves it; the other faults
//     change nothing.
//   LockExclusive (kLock) gives no lock: kLockHeld as held by kFaultLockHolder
//     (kExists), any other fault with that fault's error.
// The calls built on the primitives (file_system.h) are not this layer's: they
// run as for the programs, and meet these faults in the primitives they call.
// The looks (StoredName, List, ReadStart, ...) and SyncDirectory always pass through.
#pragma once

#include <string>
#include <vector>

#include "support/forwarding_file_system.h"

namespace tarvo::test {

enum class FileOp {
  kWriteAtomic, kRename, kDelete, kCreateEmpty, kCreateSynced, kLock,
  kCreateUnsynced, kRewriteInPlace, kSyncFile,  // kSyncFile last: it sizes the counts
};

enum class Fault {
  kCannotCreate,  // the directory refuses a new file
  kDiskFull,      // a short write: the disk filled up
  kRenameFails,   // the final rename (or a Rename) is refused
  kFileVanished,  // someone removed the file just before the call
  kLockHeld,      // (for kLock) process kFaultLockHolder holds the lock
};

inline constexpr long kFaultLockHolder = 4711;

// One call that changed the directory, as a crash-state checker replays it.
struct RecordedOp {
  // kRewrite: the bytes written over the file's own content (the name stays
  // the same file), where a kWrite installs a new file under the name.
  // kSyncFile: one file's data made durable (not its name).
  enum Kind { kWrite, kCreate, kRename, kDelete, kSync, kRewrite, kSyncFile };
  Kind kind;
  std::string name, to;  // to: a rename's new name
  std::string bytes;     // what a write, a create or a rewrite puts under the name
  // A write's data reaches the disk before its name does (the layer syncs it
  // first); a create of an empty file has no data to lose. A rewrite's data not
  // synced may have reached the disk none (the former content), in part (the
  // new bytes over the start of the former ones) or all. A deferred write's
  // data is durable only from a later kSyncFile of its name.
  bool data_synced = true;
  // The call ends with a directory sync: it and every name change before it
  // are on disk, but not the data written before it without a sync of its own.
  bool barrier_after = false;
};

class FaultyFileSystem : public ForwardingFileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

  // The nth call (1 = the next one) of op fails.
  FaultyFileSystem& FailNth(FileOp op, int n, Fault fault = Fault::kDiskFull);
  // Every call of op fails.
  FaultyFileSystem& FailAll(FileOp op, Fault fault = Fault::kDiskFull);
  // Every call of op on a name matching the pattern fails.
  FaultyFileSystem& FailMatching(FileOp op, std::string pattern, Fault fault = Fault::kDiskFull);
  // Removes every rule; Writable() passes through again.
  void Heal();

  // Calls seen and calls failed per operation, since construction.
  int calls(FileOp op) const { return calls_[Index(op)]; }
  int failures(FileOp op) const { return failures_[Index(op)]; }
  // One line per failed call, e.g. "WriteAtomic MAINMENU.VAR: disk full".
  const std::vector<std::string>& failure_log() const { return log_; }

  bool writable = true;
  // While set, every successful call that changes the directory is appended here.
  std::vector<RecordedOp>* recorder = nullptr;

  // The primitives alone: WriteAtomic and WriteDeferred reach ReplaceFile
  // (kWriteAtomic's rules), Rename, RenameEach and PlaceEach each pair's
  // RenameEntry (kRename's, by the old name), SyncFile SyncFiles (kSyncFile's,
  // each name), CreateEmpty, CreateSynced and CreateUnsynced CreateFile.
  FileError ReplaceFile(std::string_view name, std::string_view bytes, WriteDurability durability,
                        const SyncFirst& first) override;
  FileError CreateFile(std::string_view name, std::string_view bytes, NewFile how) override;
  FileError Delete(std::string_view name) override;
  FileError RenameEntry(std::string_view from, std::string_view to, RenameOnto onto) override;
  FileError Writable() override { return writable ? inner_.Writable() : FileError::kDenied; }
  FileError RewriteInPlace(std::string_view name, std::string_view bytes) override;
  LockAttempt LockExclusive(std::string_view name) override;
  FileError SyncDirectory() override;
  // Stops at the first name struck; the names before it are synced.
  FileError SyncFiles(const std::vector<std::string>& names) override;

 private:
  struct Rule {
    FileOp op;
    int nth;              // 0: every matching call
    std::string pattern;  // empty: any name
    Fault fault;
    int seen = 0;
    bool spent = false;
  };
  static size_t Index(FileOp op) { return static_cast<size_t>(op); }
  // Counts the call and gives the fault that strikes it, if any.
  const Rule* Strike(FileOp op, std::string_view name);
  void Record(FileOp op, std::string_view name, Fault fault);
  // Appends the call to the recorder when it succeeded.
  FileError Note(FileError result, RecordedOp op);
  // What a struck call does: the file goes first when the fault says so.
  FileError Fail(const Rule& rule, std::string_view name);

  std::vector<Rule> rules_;
  static constexpr size_t kOps = static_cast<size_t>(FileOp::kSyncFile) + 1;
  int calls_[kOps] = {};
  int failures_[kOps] = {};
  std::vector<std::string> log_;
};

}  // namespace tarvo::test
