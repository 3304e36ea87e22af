#include "changes/settle_plan.h"

#include <optional>
#include <utility>
#include <vector>

#include "formats/tree_names.h"
#include "platform/dos_names.h"

namespace tarvo {
namespace {

// One settling under way: what it may do, and the first step it could not.
struct Settling {
  Settling(FileSystem& f, const ChangePlan& p, Settler s, bool a = true) : files(f), plan(p), by(s), act(a) {}
  FileSystem& files;
  const ChangePlan& plan;
  Settler by;
  bool act;  // false: only looks for what would block
  Blocked blocked;
  bool keep_read = false;
  std::optional<std::string> keep;  // the keep file's contents, once read, when sound
  std::vector<std::string> rewritten;
};

void Block(Settling& s, const std::string& file, bool in_the_way = false, std::string why = "") {
  if (!s.blocked.any()) s.blocked = Blocked{file, in_the_way, std::move(why)};
}

// A plan decided by its committed line (an import's, a merge's) names files
// exactly as stored: a tree may hold names that differ only in letter case. A
// move's or a delete's names them as its menu does, found in any letter case.
bool StoredNames(const ChangePlan& plan) { return plan.decided_by.empty(); }

bool Has(Settling& s, const std::string& name) {
  const std::vector<std::string> found = s.files.List(name);
  return !found.empty() && (!StoredNames(s.plan) || found.front() == name);
}

bool RenameFile(Settling& s, const std::string& from, const std::string& to) {
  if (StoredNames(s.plan)) return s.files.PlaceEach({{from, to}}) == 1;
  return s.files.Rename(from, to) == FileError::kNone;
}

std::optional<std::string> FingerprintOf(FileSystem& files, const std::string& name) {
  const auto bytes = files.Read(name);
  if (!bytes) return std::nullopt;
  return ContentFingerprint(*bytes);
}

const ChangeStep* DecidingStep(const ChangePlan& plan) {
  for (const ChangeStep& step : plan.steps)
    if ((step.kind == StepKind::kCreate || step.kind == StepKind::kRemove) && step.file == plan.decided_by) return &step;
  return nullptr;
}

bool RenameTarget(const ChangePlan& plan, const std::string& name) {
  for (const ChangeStep& step : plan.steps)
    if (step.kind == StepKind::kRename && UpperAscii(step.name) == UpperAscii(name)) return true;
  return false;
}

// --- Forward.

// True when a file the change puts aside is still under its name: the aside
// did not reach the disk (and the name is not yet a moved file's).
bool AsideLost(Settling& s, const ChangeStep& aside) {
  if (Has(s, aside.name) || !Has(s, aside.file)) return false;
  for (const ChangeStep& step : s.plan.steps)
    if (step.kind == StepKind::kRename && UpperAscii(step.name) == UpperAscii(aside.file)) return Has(s, step.file);
  return true;
}

void RedoRename(Settling& s, const ChangeStep& step) {
  if (Has(s, step.name)) return;
  if (!Has(s, step.file))
    Block(s, step.name);
  else if (!RenameFile(s, step.file, step.name))
    Block(s, step.file);
}

// A new file still staged goes into place (its rename did not persist); when
// the one in place is the change's own, the staged copy is left over.
void PlaceStaged(Settling& s, const ChangeStep& step) {
  if (!Has(s, step.name)) return;
  if (!Has(s, step.file)) {
    if (!RenameFile(s, step.name, step.file)) Block(s, step.name);
  } else if (FingerprintOf(s.files, step.file) != step.after) {
    Block(s, step.file, true);
  } else if (s.files.Delete(step.name) != FileError::kNone) {
    Block(s, step.name);
  }
}

// The deciding file as the change left it: the journal's contents where the
// write did not reach the disk whole, as a new file under its own name (never
// into a file, never through a symlink). Never once the journal says the
// change happened: the file may have been saved again since.
void PutRight(Settling& s, const ChangeStep& step) {
  if (s.plan.committed) return;
  const auto bytes = s.files.Read(step.file);
  FileError error = FileError::kNone;
  if (step.kind == StepKind::kRemove)
    error = bytes ? s.files.Delete(step.file) : FileError::kNone;
  else if (!bytes || ContentFingerprint(*bytes) != step.after)
    error = step.content ? s.files.ReplaceEntry(step.file, *step.content) : FileError::kNotFound;
  if (error != FileError::kNone) Block(s, step.file, false, RepairWontWrite(error));
}

Blocked Forward(Settling& s) {
  // A plan decided by a file's contents did not wait for the disk before its
  // decision: a file put aside whose rename was lost is put aside again.
  if (!StoredNames(s.plan))
    for (const ChangeStep& step : s.plan.steps)
      if (step.kind == StepKind::kPutAside && AsideLost(s, step) && !RenameFile(s, step.file, step.name))
        Block(s, step.file);
  if (s.blocked.any()) return s.blocked;
  for (const ChangeStep& step : s.plan.steps)
    if (step.kind == StepKind::kRename) RedoRename(s, step);
  if (s.blocked.any()) return s.blocked;
  for (const ChangeStep& step : s.plan.steps) {
    if (step.kind == StepKind::kCreate && !step.name.empty()) PlaceStaged(s, step);
    else if (step.kind == StepKind::kCreate || step.kind == StepKind::kRemove) PutRight(s, step);
  }
  if (s.blocked.any()) return s.blocked;
  for (const ChangeStep& step : s.plan.steps)
    if (step.kind == StepKind::kPutAside && Has(s, step.name) && s.files.Delete(step.name) != FileError::kNone)
      Block(s, step.name);
  return s.blocked;
}

// --- Back.

void UndoPutAside(Settling& s, const ChangeStep& step) {
  const bool there = Has(s, step.file), hidden_there = Has(s, step.name);
  // Before the renames are undone a file put aside may still have a moved file under its name.
  const bool taken_by_rename = !s.act && there && hidden_there && RenameTarget(s.plan, step.file);
  if (!hidden_there) {
    // Never put aside, or lost since: then it cannot be put back.
    if (!there) Block(s, step.file);
  } else if (there && !taken_by_rename) {
    // A file made since under the name would be lost: it is in the way, and the one put aside is kept.
    Block(s, step.file, true);
  } else if (s.act && !RenameFile(s, step.name, step.file)) {
    const bool taken = Has(s, step.file);
    Block(s, taken ? step.file : step.name, taken);
  }
}

// False when name is a file the change puts aside and it is not (yet) put aside.
bool AsideDone(Settling& s, const std::string& name) {
  for (const ChangeStep& step : s.plan.steps)
    if (step.kind == StepKind::kPutAside && UpperAscii(step.file) == UpperAscii(name)) return Has(s, step.name);
  return true;
}

void UndoRename(Settling& s, const ChangeStep& step) {
  const bool old_there = Has(s, step.file), new_there = Has(s, step.name);
  if (old_there && new_there) {
    // The new name is still the leftover's, not yet put aside: this rename never happened.
    if (AsideDone(s, step.name)) Block(s, step.file, true);
  } else if (new_there && s.act && !RenameFile(s, step.name, step.file)) {
    Block(s, step.name);
  } else if (!old_there && !new_there) {
    Block(s, step.file);
  }
}

// A new file goes: a staged one not yet in place, or one in place that holds
// exactly what the change wrote; anything else under the name is not the
// change's to remove, and is in the way of the former tree. (The deciding
// file needs no undoing: the change is undone only while it is as before.)
void UndoCreate(Settling& s, const ChangeStep& step) {
  if (step.name.empty()) return;
  if (Has(s, step.name)) {
    if (s.act && s.files.Delete(step.name) != FileError::kNone) Block(s, step.name);
    return;
  }
  if (!Has(s, step.file)) return;
  if (FingerprintOf(s.files, step.file) != step.after)
    Block(s, step.file, true);
  else if (s.act && s.files.Delete(step.file) != FileError::kNone)
    Block(s, step.file);
}

// The keep file, when it is the running user's own and holds what the journal recorded.
const std::optional<std::string>& KeptContents(Settling& s) {
  if (s.keep_read) return s.keep;
  s.keep_read = true;
  RecordFile keep = s.files.ReadRecord(kTreeKeepFile, FingerprintSize(s.plan.keep) + 1);
  if (keep.UsersOwn() && keep.bytes && ContentFingerprint(*keep.bytes) == s.plan.keep) s.keep = std::move(keep.bytes);
  return s.keep;
}

// A file that stayed gets its former contents back unless it holds them: over
// it, or as a new file when it went missing since (they are all that is left of it).
void UndoRewrite(Settling& s, const ChangeStep& step) {
  if (FingerprintOf(s.files, step.file) == step.before) return;
  const auto& keep = KeptContents(s);
  const std::string before = keep ? keep->substr(step.offset, FingerprintSize(step.before)) : std::string();
  if (!keep || ContentFingerprint(before) != step.before) return Block(s, step.file);
  if (!s.act) return;
  FileError error = FileError::kNone;
  if (!Has(s, step.file)) error = s.files.CreateUnsynced(step.file, before);
  else if (s.by == Settler::kChange) error = s.files.RewriteInPlace(step.file, before);
  else error = s.files.RewriteRecorded(step.file, before, step.identity);
  // Something other than a file under the name (a directory, say) is in the way.
  if (error != FileError::kNone) Block(s, step.file, error == FileError::kNotRegular, RepairWontWrite(error));
  if (error == FileError::kNone) s.rewritten.push_back(step.file);
}

void WalkBack(Settling& s) {
  for (auto it = s.plan.steps.rbegin(); it != s.plan.steps.rend(); ++it) {
    switch (it->kind) {
      case StepKind::kPutAside: UndoPutAside(s, *it); break;
      case StepKind::kRename: UndoRename(s, *it); break;
      case StepKind::kCreate: UndoCreate(s, *it); break;
      case StepKind::kRewrite: UndoRewrite(s, *it); break;
      case StepKind::kRemove: break;
    }
  }
  if (!s.rewritten.empty() && s.files.SyncFiles(s.rewritten) != FileError::kNone) Block(s, std::string(kTreeKeepFile));
}

}  // namespace

Direction Decide(FileSystem& files, const ChangePlan& plan) {
  if (plan.committed) return Direction::kForward;
  if (plan.decided_by.empty()) return Direction::kBack;
  const ChangeStep* step = DecidingStep(plan);
  const std::string after = step && step->kind == StepKind::kCreate ? step->after : "";
  const auto now = FingerprintOf(files, plan.decided_by);
  if (after.empty() ? !now : now == after) return Direction::kForward;
  // Neither old nor new: saved again since (the journal's removal was lost to
  // a power loss while a later save of the file was not).
  if (plan.before.empty()) return Direction::kBack;
  return now.value_or("") != (plan.before == "none" ? std::string() : plan.before) ? Direction::kForward
                                                                                    : Direction::kBack;
}

Blocked Settle(FileSystem& files, const ChangePlan& plan, Direction direction, Settler by) {
  if (direction == Direction::kForward) {
    Settling s{files, plan, by};
    return Forward(s);
  }
  if (!StoredNames(plan)) {
    Settling check{files, plan, by, false};
    WalkBack(check);
    if (check.blocked.any()) return check.blocked;
  }
  Settling s{files, plan, by};
  WalkBack(s);
  return s.blocked;
}

bool ForgetPlan(FileSystem& files, const ChangePlan& plan) {
  const std::vector<std::string> keep = files.List(kTreeKeepFile);
  if (!plan.keep.empty() && !keep.empty() && keep.front() == kTreeKeepFile && files.Delete(kTreeKeepFile) != FileError::kNone)
    return false;
  if (files.SyncDirectory() != FileError::kNone || files.Delete(kTreeChangeJournal) != FileError::kNone) return false;
  // A plan decided by its committed line cannot tell a later change from its
  // own: its journal's removal reaches the disk before anything else changes.
  return !StoredNames(plan) || files.SyncDirectory() == FileError::kNone;
}

std::string RepairWontWrite(FileError error) {
  if (error == FileError::kSymlink) return " is a symbolic link, which the repair does not write through";
  if (error == FileError::kChanged) return " is not the file the change wrote, and has other names too";
  return "";
}

std::string WhatOf(const ChangePlan& plan) { return plan.what.empty() ? "change of " + plan.decided_by : plan.what; }

PlanRepair RepairPlan(FileSystem& files, const ChangePlan& plan) {
  const Direction direction = Decide(files, plan);
  const bool forward = direction == Direction::kForward;
  const Blocked blocked = Settle(files, plan, direction, Settler::kRepair);
  const std::string what = "The interrupted " + WhatOf(plan);
  // A move's or a delete's journal that stays after its change was settled is
  // harmless (settled again, it finds nothing to do); an import's would undo again.
  const bool forgotten = !blocked.any() && (ForgetPlan(files, plan) || !StoredNames(plan));
  PlanRepair repair;
  if (forgotten) {
    repair.line = what + " was " + (forward ? "completed" : "undone");
    return repair;
  }
  repair.unfinished = true;
  repair.line = what + " stays unfinished: ";
  if (!blocked.any()) {
    repair.line += std::string(kTreeChangeJournal) + " cannot be removed";
    return repair;
  }
  if (blocked.in_the_way) repair.in_the_way = blocked.file;
  const std::string why = blocked.in_the_way      ? " is in the way"
                          : !blocked.why.empty()  ? blocked.why
                          : !forward              ? " cannot be put back"
                          : StoredNames(plan)     ? " cannot be removed"
                                                  : " cannot be completed";
  repair.line += ShownName(blocked.file) + why;
  return repair;
}

}  // namespace tarvo
