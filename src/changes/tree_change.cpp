#include "changes/tree_change.h"

#include <chrono>
#include <thread>

#include "changes/settle_plan.h"
#include "changes/tree_replace.h"
#include "platform/dos_names.h"

namespace tarvo {
namespace {

constexpr size_t kLineLimit = 72;  // what the narrowest notice window shows whole

// A file of exactly this name is listed in the directory.
bool FileThere(FileSystem& files, const std::string& name) { return !files.List(name).empty(); }

// Our temporary files other than the journal and the files a readable journal puts aside.
std::vector<std::string> Leftovers(FileSystem& files, const ChangePlan* plan) {
  std::vector<std::string> found;
  for (const std::string& name : files.ListHidden(kTemporaryPrefix)) {
    // The lock files are never removed: a program holding the lock would go on holding one nobody else sees.
    if (!IsOwnTemporaryFile(name) || name == kTreeChangeJournal || IsTreeLockName(name)) continue;
    // A temporary file its writer still holds is a save going on (of another program), not a leftover.
    if (name.rfind(kAsidePrefix, 0) != 0 && files.LockHolder(name)) continue;
    bool in_journal = false;
    if (plan)
      for (const ChangeStep& step : plan->steps) in_journal = in_journal || (step.kind == StepKind::kPutAside && step.name == name);
    if (!in_journal) found.push_back(name);
  }
  if (FileThere(files, std::string(kProbeName))) found.emplace_back(kProbeName);
  return found;
}

std::string Plural(size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// The change's line, with the temporary files' note when it fits.
std::string Line(std::string change, size_t temporaries, std::string_view verb) {
  const std::string note = Plural(temporaries, "temporary file") + " " + std::string(verb);
  if (change.empty()) return note + ".";
  if (temporaries > 0 && change.size() + note.size() + 2 <= kLineLimit) return change + "; " + note + ".";
  return change + ".";
}


// Sets the journal aside under a name nothing acts on; the name it got, empty when it could not be moved.
std::string RefuseJournal(FileSystem& files) {
  for (int n = 1; n < 100; ++n) {
    const std::string name = std::string(kRefusedJournal) + (n == 1 ? "" : "." + std::to_string(n));
    const FileError error = files.Rename(kTreeChangeJournal, name);
    if (error == FileError::kNone) return name;
    if (error != FileError::kExists) return "";
  }
  return "";
}

// What the journal there is to a repair run by the running user.
enum class Standing {
  kNone,
  kObeyed,   // sound, and the running user's own: its change is settled
  kOthers,   // sound, but another user's: its change stays unfinished until their repair
  kRefused,  // not one these programs wrote, or not whole: set aside, nothing else touched
  kStuck,    // refused, and the running user cannot set it aside
};

struct JournalLook {
  Standing standing = Standing::kNone;
  bool readable = false;  // a whole journal, or not even a file: "not written by these programs", not "unreadable"
  std::string text, what;
  std::string owner;  // when not the running user's
  std::optional<ChangePlan> plan;  // the journal read, when it is whole
};

JournalLook LookAtJournal(FileSystem& files) {
  JournalLook look;
  const RecordFile record = files.ReadRecord(kTreeChangeJournal, kLargestFileRead + 1);
  if (!record.present) return look;
  look.owner = record.owner;
  // Another user's that this one may not read may well be sound: it is theirs to settle, as a sound one.
  if (record.regular && !record.own && !record.bytes) {
    look.standing = Standing::kOthers;
    look.what = "change of these menus";
    return look;
  }
  if (record.bytes && record.bytes->size() <= kLargestFileRead) look.text = *record.bytes;
  look.plan = ReadJournal(look.text);
  const bool sound = look.plan && PlanTrusted(*look.plan);
  if (look.plan) look.what = WhatOf(*look.plan);
  // A replace's journal of the previous version not read whole is no less one these programs wrote.
  const bool old_replace = look.text.rfind(std::string(kTreeReplaceHeader) + "\n", 0) == 0;
  look.readable = !record.regular || look.plan || old_replace;
  if (!sound || !record.regular)
    look.standing = record.movable ? Standing::kRefused : Standing::kStuck;
  else
    look.standing = record.UsersOwn() ? Standing::kObeyed : Standing::kOthers;
  return look;
}

// A sound journal of another user's: whose it is, and how it gets settled (state: "is unfinished", say).
std::string OthersLine(const JournalLook& look, std::string_view state) {
  return "The interrupted " + look.what + " " + std::string(state) + ": user " + look.owner +
         " made it, and only a repair run as " + look.owner + " settles it (tarvo-tree check --repair)";
}

std::string RefusedKind(const JournalLook& look) {
  return look.readable ? "A change record not written by these programs" : "An unreadable change record";
}

// After a journal that cannot be set aside: who can remove it.
std::string StuckAdvice(const JournalLook& look) {
  if (look.owner.empty()) return ", and it cannot be set aside here";
  return ", and this user cannot set it aside: user " + look.owner + " or root can remove it";
}

std::optional<std::string> RepairLocked(FileSystem& files, TreeRepair& repair);

}  // namespace

JournalOutcome RepairOutcome(FileSystem& files) {
  switch (LookAtJournal(files).standing) {
    case Standing::kNone: return JournalOutcome::kNone;
    case Standing::kObeyed: return JournalOutcome::kSettles;
    case Standing::kRefused: return JournalOutcome::kSetsAside;
    case Standing::kOthers:
    case Standing::kStuck: break;
  }
  return JournalOutcome::kLeaves;
}

std::optional<std::string> SoundTreeChange(std::string_view text) {
  const auto plan = ReadJournal(text);
  if (!plan || plan->decided_by.empty() || !PlanTrusted(*plan)) return std::nullopt;
  return plan->what;
}


std::optional<LockHeld> ChangeInProgress(FileSystem& files) {
  if (!FileThere(files, std::string(kTreeChangeJournal))) return std::nullopt;
  return files.LockHolder(kTreeLockFile);
}

std::string InProgressLine(long holder) {
  return "A change of these menus is in progress in another program" +
         (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string());
}

std::optional<std::string> FindUnfinishedChange(FileSystem& files) {
  // A journal whose change holds the lock is a change going on, not one cut short.
  if (const auto holder = ChangeInProgress(files)) return InProgressLine(holder->process) + ".";
  const JournalLook look = LookAtJournal(files);
  const bool obeyed = look.standing == Standing::kObeyed;
  const std::string state = obeyed && Decide(files, *look.plan) == Direction::kForward ? "to complete" : "to undo";
  // An import's or a merge's hidden files are its own, none of them left over.
  if (obeyed && look.plan->decided_by.empty()) return "The interrupted " + look.what + " is unfinished (" + state + ").";
  if (look.standing == Standing::kOthers) return OthersLine(look, "is unfinished") + ".";
  const size_t temporaries = Leftovers(files, look.plan ? &*look.plan : nullptr).size();
  if (look.standing == Standing::kNone && temporaries == 0) return std::nullopt;
  std::string change;
  const std::string journal(kTreeChangeJournal);
  if (look.standing == Standing::kRefused || look.standing == Standing::kStuck)
    change = look.readable ? "A change record " + journal + " not written by these programs is left"
                           : "An unreadable change record " + journal + " is left";
  if (look.standing == Standing::kStuck) change += StuckAdvice(look);
  if (obeyed) change = "The interrupted " + look.what + " is unfinished (" + state + ")";
  return Line(change, temporaries, "left behind");
}

std::optional<std::string> RepairUnfinishedChange(FileSystem& files) { return SettleTreeChange(files).line; }

TreeRepair SettleTreeChange(FileSystem& files, const TreeLock* held, LeftoverSearch search) {
  // Most starts find nothing to do, and then take no lock (nor make its file).
  if (!FileThere(files, std::string(kTreeChangeJournal)) &&
      (search == LeftoverSearch::kLater || Leftovers(files, nullptr).empty()))
    return {};
  TreeLock own;
  if (!held || !held->held()) {
    own = TreeLock::Take(files, 0);
    // A change going on is not unfinished; and without the lock nothing may be touched.
    if (!own.held()) return TreeRepair{std::nullopt, false, own.held_by_other(), ""};
  }
  TreeRepair repair;
  repair.line = RepairLocked(files, repair);
  return repair;
}

namespace {

// Renames the journal to a name nothing acts on; the line to tell.
std::string SetJournalAside(FileSystem& files, TreeRepair& repair, const JournalLook& look) {
  const std::string aside = RefuseJournal(files);
  repair.unfinished = aside.empty();
  if (aside.empty()) return RefusedKind(look) + " " + std::string(kTreeChangeJournal) + " could not be set aside" + StuckAdvice(look);
  return RefusedKind(look) + " was set aside as " + aside + "; nothing was changed";
}

// The journal's change settled, or the journal refused or left; the line to tell, "" when no journal.
// refused: nothing else may be touched (what the journal names may be anyone's, or its change's).
std::string SettleJournal(FileSystem& files, TreeRepair& repair, std::optional<ChangePlan>& plan, bool& refused) {
  const JournalLook look = LookAtJournal(files);
  if (look.standing == Standing::kNone) return "";
  refused = true;
  switch (look.standing) {
    case Standing::kNone:
    case Standing::kObeyed: break;
    case Standing::kOthers: repair.unfinished = true; return OthersLine(look, "stays unfinished");
    case Standing::kRefused:
    case Standing::kStuck: return SetJournalAside(files, repair, look);
  }
  const PlanRepair settled = RepairPlan(files, *look.plan);
  repair.unfinished = settled.unfinished;
  repair.in_the_way = settled.in_the_way;
  // While an import's or a merge's stays unfinished its hidden files are no leftovers: nothing else is touched.
  refused = settled.unfinished && look.plan->decided_by.empty();
  plan = look.plan;
  return settled.line;
}

std::optional<std::string> RepairLocked(FileSystem& files, TreeRepair& repair) {
  std::optional<ChangePlan> plan;
  bool refused = false;
  std::string change = SettleJournal(files, repair, plan, refused);
  // Nothing else is touched beside a journal refused: what it names may be anyone's.
  if (refused) return change + ".";
  size_t removed = 0, restored = 0;
  std::string kept;
  for (const std::string& name : Leftovers(files, repair.unfinished && plan ? &*plan : nullptr)) {
    if (name.rfind(kAsidePrefix, 0) == 0) {
      // Put aside by a change whose journal is gone: it goes back under its name unless that is taken.
      const std::string name_before = name.substr(kAsidePrefix.size());
      // Only a file of the running user's own goes back into the tree: what another put there is theirs to settle.
      const RecordFile record = files.ReadRecord(name, 0);
      if (record.UsersOwn() && IsPlainFileName(name_before) && !FileThere(files, name_before) &&
          files.Rename(name, name_before) == FileError::kNone)
        ++restored;
      else if (kept.empty())
        kept = name + " is kept: " + (!record.regular    ? std::string("it is not a regular file")
                                      : !record.own      ? "it is user " + record.owner + "'s"
                                                         : name_before + " exists");
      continue;
    }
    if (files.Delete(name) == FileError::kNone) ++removed;
  }
  if (change.empty() && restored > 0)
    change = Plural(restored, "file") + " put aside " + (restored == 1 ? "was" : "were") + " put back";
  if (change.empty()) change = kept;
  if (change.empty() && removed == 0) return std::nullopt;
  return Line(change, removed, "removed");
}

}  // namespace

TreeChange::TreeChange(FileSystem& files, std::string what, std::string menu_file, std::string menu_after)
    : files_(&files), what_(std::move(what)), menu_file_(std::move(menu_file)), menu_after_(std::move(menu_after)) {}

void TreeChange::Remove(std::string name) {
  std::string hidden = AsideName(name);
  asides_.emplace_back(std::move(name), std::move(hidden));
}

void TreeChange::Rename(std::string from, std::string to) { renames_.emplace_back(std::move(from), std::move(to)); }

bool TreeChange::Fail(TreeChangeStep step, const std::string& file, size_t asides_done, size_t renames_done) {
  failed_step_ = step;
  failed_file_ = file;
  // The change undoes what it did: the plan of the steps done, settled back.
  ChangePlan done = plan_;
  done.steps.clear();
  for (size_t i = 0; i < asides_done; ++i) done.steps.push_back(plan_.steps[i]);
  for (size_t i = 0; i < renames_done; ++i) done.steps.push_back(plan_.steps[asides_.size() + i]);
  const bool back = done.steps.empty() || !Settle(*files_, done, Direction::kBack, Settler::kChange).any();
  // When something could not be put back, the journal stays: the next start finishes the undoing.
  // Otherwise it goes once the renames back are on disk, never before them.
  if (back && journal_written_ && files_->SyncDirectory() == FileError::kNone) files_->Delete(kTreeChangeJournal);
  journal_written_ = false;
  put_back_ = back;
  lock_.Release();
  return false;
}

// The plan: the asides, all made before the renames, then the menu's save,
// which decides; the journal holds the new menu's bytes, so that its save
// within the change need not wait for the disk.
void TreeChange::MakePlan() {
  const auto menu_before = files_->Read(menu_file_);
  plan_ = ChangePlan();
  plan_.what = what_;
  plan_.decided_by = menu_file_;
  plan_.before = menu_before ? ContentFingerprint(*menu_before) : "none";
  for (const auto& [name, hidden] : asides_) plan_.steps.push_back(MakeStep(StepKind::kPutAside, name, hidden));
  for (const auto& [from, to] : renames_) plan_.steps.push_back(MakeStep(StepKind::kRename, from, to));
  if (menu_after_.empty()) {
    plan_.steps.push_back(MakeStep(StepKind::kRemove, menu_file_));
    return;
  }
  ChangeStep menu = MakeStep(StepKind::kCreate, menu_file_, "", ContentFingerprint(menu_after_));
  menu.content = menu_after_;
  plan_.steps.push_back(std::move(menu));
}

bool TreeChange::Commit(const std::function<bool()>& save_menu) {
  return Commit([&save_menu](WriteDurability) { return save_menu(); });
}

bool TreeChange::Commit(const MenuSave& save_menu) {
  failed_step_ = TreeChangeStep::kNone;
  failed_file_.clear();
  put_back_ = true;
  if (asides_.empty() && renames_.empty())
    return save_menu(WriteDurability::kSynced) || Fail(TreeChangeStep::kSave, menu_file_, 0, 0);
  // A write-protected file cannot be removed afterwards; it keeps the change from happening at all.
  for (const auto& aside : asides_)
    if (files_->ReadOnly(aside.first)) return Fail(TreeChangeStep::kPutAside, aside.first, 0, 0);
  if (!lock_.held()) lock_ = TreeLock::Take(*files_, kTreeLockWaitMs);
  if (!lock_.held()) return Fail(TreeChangeStep::kLocked, std::string(kTreeLockFile), 0, 0);
  if (FileThere(*files_, std::string(kTreeChangeJournal)))
    return Fail(TreeChangeStep::kEarlierUnfinished, std::string(kTreeChangeJournal), 0, 0);
  MakePlan();
  if (files_->CreateSynced(kTreeChangeJournal, WriteJournal(plan_)) != FileError::kNone)
    return Fail(TreeChangeStep::kJournal, std::string(kTreeChangeJournal), 0, 0);
  journal_written_ = true;
  const size_t put_aside = files_->RenameEach(asides_);
  if (put_aside < asides_.size()) return Fail(TreeChangeStep::kPutAside, asides_[put_aside].first, put_aside, 0);
  const size_t renamed = files_->RenameEach(renames_);
  if (renamed < renames_.size())
    return Fail(TreeChangeStep::kRename, renames_[renamed].first, asides_.size(), renamed);
  // Neither the renames nor the menu's save wait for the disk: whatever part
  // of them a power loss keeps, the journal (on disk already, with the new
  // menu's bytes) lets the repair finish them, or undo them while the menu is
  // still the old one.
  if (!save_menu(WriteDurability::kDeferred))
    return Fail(TreeChangeStep::kSave, menu_file_, asides_.size(), renames_.size());
  pending_ = true;
  finish_stage_ = FinishStage::kMakeDurable;
  removed_ = 0;
  all_removed_ = true;
  return true;
}

bool TreeChange::FinishStep(std::chrono::steady_clock::duration budget) {
  if (!pending_) return false;
  switch (finish_stage_) {
    case FinishStage::kMakeDurable: {
      // The menu's bytes and every name of the change reach the disk before
      // anything put aside goes: a file removed can no longer be put back.
      const bool menu_synced = menu_after_.empty() || files_->SyncFile(menu_file_) == FileError::kNone;
      if (!menu_synced || files_->SyncDirectory() != FileError::kNone) return Abandon();
      finish_stage_ = FinishStage::kRemove;
      return true;
    }
    case FinishStage::kRemove: {
      const auto until = std::chrono::steady_clock::now() + budget;
      do {
        if (removed_ == asides_.size()) {
          finish_stage_ = FinishStage::kForget;
          return true;
        }
        all_removed_ = files_->Delete(asides_[removed_++].second) == FileError::kNone && all_removed_;
      } while (std::chrono::steady_clock::now() < until);
      return true;
    }
    case FinishStage::kForget:
      break;
  }
  pending_ = false;
  // The journal goes last, once the removals are on disk: files put aside never
  // outlive it. With nothing put aside the names are on disk already.
  if (all_removed_ && (removed_ == 0 || files_->SyncDirectory() == FileError::kNone)) {
    files_->Delete(kTreeChangeJournal);
    lock_.Release();
    return false;
  }
  // A file put aside that would not go is left to the next start's repair. By
  // then the menu may have been saved again with other changes, so the journal
  // says from now on that the change happened (the menu is on disk whole).
  plan_.committed = true;
  files_->WriteAtomic(kTreeChangeJournal, WriteJournal(plan_));
  lock_.Release();
  return false;
}

bool TreeChange::Abandon() {
  // Nothing known durable: the journal stays as it is, and the next start settles the change.
  pending_ = false;
  abandoned_ = true;
  lock_.Release();
  return false;
}

void TreeChange::Finish() {
  while (FinishStep(std::chrono::hours(1))) {
  }
}

}  // namespace tarvo
