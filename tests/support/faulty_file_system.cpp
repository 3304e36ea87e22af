/*
 * Puts chosen failures in front of a wrapped file system. Each mutating primitive asks Strike
 * whether a rule hits the call. If one does, the call returns that rule's error, after any damage
 * the fault does first; if not, it goes to inner_ and its result through Note, which records
 * successes for replay. LockExclusive is forwarded without a record, and SyncDirectory is recorded
 * but asks no rule.
 */
#include "support/faulty_file_system.h"

#include "platform/dos_names.h"

namespace tarvo::test {
namespace {

// These words begin the lines of failure_log(), so changing one changes what a test reads there.
const char* OpName(FileOp op) {
  switch (op) {
    case FileOp::kWriteAtomic: return "WriteAtomic";
    case FileOp::kRename: return "Rename";
    case FileOp::kDelete: return "Delete";
    case FileOp::kCreateEmpty: return "CreateEmpty";
    case FileOp::kCreateSynced: return "CreateSynced";
    case FileOp::kCreateUnsynced: return "CreateUnsynced";
    case FileOp::kRewriteInPlace: return "RewriteInPlace";
    case FileOp::kSyncFile: return "SyncFile";
    case FileOp::kLock: return "LockExclusive";
  }
  return "?";
}

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kCannotCreate: return "cannot create";
    case Fault::kDiskFull: return "disk full";
    case Fault::kRenameFails: return "rename fails";
    case Fault::kFileVanished: return "file vanished";
    case Fault::kLockHeld: return "lock held";
  }
  return "?";
}

// What a call struck by the fault gives.
FileError ErrorOf(Fault fault) {
  // Gives the error alone. The deletion for kFileVanished is done by Fail, and the half-written
  // content for kDiskFull by RewriteInPlace.
  switch (fault) {
    case Fault::kCannotCreate: return FileError::kDenied;
    case Fault::kDiskFull: return FileError::kNoSpace;
    case Fault::kRenameFails: return FileError::kOther;
    case Fault::kFileVanished: return FileError::kNotFound;
    case Fault::kLockHeld: return FileError::kExists;
  }
  return FileError::kOther;
}

}  // namespace

FaultyFileSystem& FaultyFileSystem::FailNth(FileOp op, int n, Fault fault) {
  // An nth of 0 means every matching call, so an n below 1 is raised to 1; otherwise FailNth(op,
  // 0) would act as FailAll.
  rules_.push_back(Rule{op, n < 1 ? 1 : n, "", fault});
  return *this;
}

FaultyFileSystem& FaultyFileSystem::FailAll(FileOp op, Fault fault) {
  rules_.push_back(Rule{op, 0, "", fault});
  return *this;
}

FaultyFileSystem& FaultyFileSystem::FailMatching(FileOp op, std::string pattern, Fault fault) {
  // An empty pattern matches any name, so it makes the same rule as FailAll.
  rules_.push_back(Rule{op, 0, std::move(pattern), fault});
  return *this;
}

void FaultyFileSystem::Heal() {
  // The counts and the log stay, so a test can still check after healing which faults were met.
  rules_.clear();
  writable = true;
}

// Each live rule that matches counts the call, even when an earlier one has already fired, so the
// loop must not stop at the first hit. With FailNth(op, 1) and FailNth(op, 2) made together, call
// 1 fires the first and brings the second to 1, and call 2 fires the second. The result points
// into rules_ and holds only until the rules change.
const FaultyFileSystem::Rule* FaultyFileSystem::Strike(FileOp op, std::string_view name) {
  ++calls_[Index(op)];
  const Rule* fired = nullptr;
  for (Rule& rule : rules_) {
    if (rule.op != op || rule.spent) continue;
    if (!rule.pattern.empty() && !DosWildcardMatch(rule.pattern, name)) continue;
    ++rule.seen;
    if (rule.nth != 0 && rule.seen != rule.nth) continue;
    // A rule due on this call is spent even if an older rule supplies the fault.
    if (rule.nth != 0) rule.spent = true;
    if (!fired) fired = &rule;
  }
  if (fired) Record(op, name, fired->fault);
  return fired;
}

void FaultyFileSystem::Record(FileOp op, std::string_view name, Fault fault) {
  ++failures_[Index(op)];
  log_.push_back(std::string(OpName(op)) + " " + std::string(name) + ": " + FaultName(fault));
}

FileError FaultyFileSystem::Fail(const Rule& rule, std::string_view name) {
  // The deletion goes straight to inner_, so it neither counts as a kDelete call nor reaches the
  // recorder. Its result is ignored: the struck call gives kNotFound either way.
  if (rule.fault == Fault::kFileVanished) inner_.Delete(name);
  return ErrorOf(rule.fault);
}

FileError FaultyFileSystem::ReplaceFile(std::string_view name, std::string_view bytes, WriteDurability durability,
                        const SyncFirst& first) {
  const Rule* rule = Strike(FileOp::kWriteAtomic, name);
  if (rule) return Fail(*rule, name);
  // A synced write syncs a temporary file, renames it over the name and syncs
  // the directory; a deferred one leaves both to later syncs.
  const bool synced = durability == WriteDurability::kSynced;
  return Note(inner_.ReplaceFile(name, bytes, durability, first),
              {RecordedOp::kWrite, std::string(name), "", std::string(bytes), synced, synced});
}

// Asks about the names in order and stops at the first one struck. With A, B and C and a rule on
// B, A is synced and recorded, B's error is returned, and C is not even counted.
FileError FaultyFileSystem::SyncFiles(const std::vector<std::string>& names) {
  std::vector<std::string> reached;
  const Rule* rule = nullptr;
  for (const std::string& name : names) {
    if ((rule = Strike(FileOp::kSyncFile, name))) break;
    reached.push_back(name);
  }
  if (!reached.empty()) {
    // An error from the wrapped file system comes before the planned one, and then none of the
    // names is recorded.
    if (const FileError error = inner_.SyncFiles(reached); error != FileError::kNone) return error;
    for (const std::string& name : reached) Note(FileError::kNone, {RecordedOp::kSyncFile, name, "", "", true, false});
  }
  return rule ? ErrorOf(rule->fault) : FileError::kNone;
}

FileError FaultyFileSystem::CreateFile(std::string_view name, std::string_view bytes, NewFile how) {
  // kPrivate shares the rules and counts of kCreateUnsynced; kEmpty is what remains for
  // kCreateEmpty.
  const FileOp op = how == NewFile::kSynced                                ? FileOp::kCreateSynced
                    : how == NewFile::kUnsynced || how == NewFile::kPrivate ? FileOp::kCreateUnsynced
                                                                           : FileOp::kCreateEmpty;
  const Rule* rule = Strike(op, name);
  // Nothing to vanish for a file that is to be new, but an empty file's name may have been taken meanwhile.
  if (rule) return how == NewFile::kEmpty ? Fail(*rule, name) : ErrorOf(rule->fault);
  return Note(inner_.CreateFile(name, bytes, how), {RecordedOp::kCreate, std::string(name), "", std::string(bytes),
                                                    how == NewFile::kSynced || how == NewFile::kEmpty,
                                                    how == NewFile::kSynced});
}

FileError FaultyFileSystem::RewriteInPlace(std::string_view name, std::string_view bytes) {
  const Rule* rule = Strike(FileOp::kRewriteInPlace, name);
  // Its data is not yet on disk, and until it is the file holds its former content, or part of it.
  if (!rule)
    return Note(inner_.RewriteInPlace(name, bytes),
                {RecordedOp::kRewrite, std::string(name), "", std::string(bytes), false, false});
  // The half rounds down: of 5 bytes, 2 go over the start of the file. This write bypasses Note,
  // so a recorder does not see it.
  if (rule->fault == Fault::kDiskFull) inner_.RewriteInPlace(name, bytes.substr(0, bytes.size() / 2));
  return Fail(*rule, name);
}

FileError FaultyFileSystem::Delete(std::string_view name) {
  const Rule* rule = Strike(FileOp::kDelete, name);
  if (rule) return Fail(*rule, name);
  return Note(inner_.Delete(name), {RecordedOp::kDelete, std::string(name), "", "", true, false});
}

FileError FaultyFileSystem::RenameEntry(std::string_view from, std::string_view to, RenameOnto onto) {
  const Rule* rule = Strike(FileOp::kRename, from);
  // The old name is the one struck, so kFileVanished removes the source and leaves any file under
  // the new name.
  if (rule) return Fail(*rule, from);
  return Note(inner_.RenameEntry(from, to, onto),
              {RecordedOp::kRename, std::string(from), std::string(to), "", true, false});
}

FileError FaultyFileSystem::SyncDirectory() {
  return Note(inner_.SyncDirectory(), {RecordedOp::kSync, "", "", "", true, true});
}

FileError FaultyFileSystem::Note(FileError result, RecordedOp op) {
  // Calls are appended in the order they succeed, which a replay depends on. The recorder belongs
  // to the caller and must live as long as it is set here.
  if (recorder && result == FileError::kNone) recorder->push_back(std::move(op));
  return result;
}

LockAttempt FaultyFileSystem::LockExclusive(std::string_view name) {
  const Rule* rule = Strike(FileOp::kLock, name);
  if (!rule) return inner_.LockExclusive(name);
  // The holder is set only for kLockHeld; a kDiskFull rule gives holder 0 with kNoSpace, so the
  // two failures can be told apart.
  return {nullptr, ErrorOf(rule->fault), {rule->fault == Fault::kLockHeld ? kFaultLockHolder : 0, ""}, ""};
}

}  // namespace tarvo::test
