#include "changes/tree_replace.h"

#include "changes/settle_plan.h"

namespace tarvo {
namespace {

// The stored name itself is there (not only one of another letter case).
bool HasExactly(FileSystem& files, const std::string& name) {
  const std::vector<std::string> found = files.List(name);
  return !found.empty() && found.front() == name;
}

}  // namespace

TreeReplace::TreeReplace(FileSystem& files, std::string_view what) : files_(&files), what_(what) {}

void TreeReplace::Write(std::string name, std::string bytes, bool exists) {
  if (exists)
    rewrites_.push_back({std::move(name), std::move(bytes), ""});
  else
    additions_.push_back({std::move(name), std::move(bytes)});
}

void TreeReplace::Remove(std::string name) { asides_.push_back(std::move(name)); }

bool TreeReplace::Fail(TreeReplaceStep step, const std::string& file, FileError error) {
  failed_step_ = step;
  failed_file_ = file;
  failed_error_ = error;
  // Before the journal nothing of the tree was touched.
  if (!journal_written_) {
    if (keep_written_) files_->Delete(kTreeKeepFile);
    return false;
  }
  plan_.committed = false;
  put_back_ = !Settle(*files_, plan_, Direction::kBack, Settler::kChange).any() && ForgetPlan(*files_, plan_);
  return false;
}

// Reads every file that stays; one that already holds its new contents is left
// out of the change (nothing of it is written or synced).
bool TreeReplace::LeaveOutUnchanged() {
  for (size_t i = 0; i < rewrites_.size();) {
    auto bytes = files_->Read(rewrites_[i].name);
    if (!bytes) return Fail(TreeReplaceStep::kRead, rewrites_[i].name);
    if (*bytes == rewrites_[i].bytes) {
      rewrites_.erase(rewrites_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    rewrites_[i++].former = std::move(*bytes);
  }
  return true;
}

// The plan, and the former contents of every file that stays in one synced
// file (none when no file is rewritten). Undone backwards: the new files go
// first, then the former contents come back, then the files put aside.
bool TreeReplace::KeepFormerContents() {
  plan_ = ChangePlan();
  plan_.what = what_;
  for (const std::string& name : asides_) plan_.steps.push_back(MakeStep(StepKind::kPutAside, name, AsideName(name)));
  std::string keep;
  for (const Rewrite& r : rewrites_) {
    ChangeStep step = MakeStep(StepKind::kRewrite, r.name, "", ContentFingerprint(r.bytes));
    step.before = ContentFingerprint(r.former);
    step.offset = keep.size();
    step.identity = files_->IdentityOf(r.name);
    plan_.steps.push_back(std::move(step));
    keep += r.former;
  }
  for (const Addition& a : additions_)
    plan_.steps.push_back(MakeStep(StepKind::kCreate, a.name, StagedName(a.name), ContentFingerprint(a.bytes)));
  plan_.keep = ContentFingerprint(keep);
  // One left by a replace whose journal never got written holds nothing of use.
  files_->Delete(kTreeKeepFile);
  if (rewrites_.empty()) return true;
  if (const FileError error = files_->CreateSynced(kTreeKeepFile, keep); error != FileError::kNone)
    return Fail(TreeReplaceStep::kJournal, std::string(kTreeKeepFile), error);
  keep_written_ = true;
  return true;
}

// The new files staged, the files that stay rewritten in place, all of it on
// disk before any name changes.
bool TreeReplace::WriteContents() {
  std::vector<std::string> written;
  for (const Addition& a : additions_) {
    const std::string staged = StagedName(a.name);
    // Left by a replace whose journal never got written.
    if (HasExactly(*files_, staged)) files_->Delete(staged);
    if (const FileError error = files_->CreateUnsynced(staged, a.bytes); error != FileError::kNone)
      return Fail(TreeReplaceStep::kWrite, a.name, error);
    written.push_back(staged);
  }
  for (const Rewrite& r : rewrites_) {
    if (const FileError error = files_->RewriteInPlace(r.name, r.bytes); error != FileError::kNone)
      return Fail(TreeReplaceStep::kWrite, r.name, error);
    written.push_back(r.name);
  }
  if (const FileError error = files_->SyncFiles(written); error != FileError::kNone)
    return Fail(TreeReplaceStep::kSync, "", error);
  return true;
}

// The files the new tree lacks put aside, the new files renamed into place, the names on disk.
bool TreeReplace::PutInPlace() {
  std::vector<std::pair<std::string, std::string>> renames;
  for (const std::string& name : asides_) renames.emplace_back(name, AsideName(name));
  for (const Addition& a : additions_) renames.emplace_back(StagedName(a.name), a.name);
  const size_t renamed = files_->PlaceEach(renames);
  if (renamed < renames.size())
    return Fail(renamed < asides_.size() ? TreeReplaceStep::kPutAside : TreeReplaceStep::kRename,
                ShownName(renames[renamed].first));
  // The renames are on disk before the journal says they happened.
  if (const FileError error = files_->SyncDirectory(); error != FileError::kNone)
    return Fail(TreeReplaceStep::kSync, "", error);
  return true;
}

bool TreeReplace::Commit() {
  failed_step_ = TreeReplaceStep::kNone;
  failed_file_.clear();
  failed_error_ = FileError::kNone;
  put_back_ = true;
  if (!files_->List(kTreeChangeJournal).empty())
    return Fail(TreeReplaceStep::kEarlierUnfinished, std::string(kTreeChangeJournal));
  if (!LeaveOutUnchanged()) return false;
  // A change that changes nothing writes nothing, and syncs nothing.
  if (rewrites_.empty() && additions_.empty() && asides_.empty()) return true;
  for (const Rewrite& r : rewrites_)
    if (files_->ReadOnly(r.name)) return Fail(TreeReplaceStep::kWriteProtected, r.name);
  for (const std::string& name : asides_)
    if (files_->ReadOnly(name)) return Fail(TreeReplaceStep::kWriteProtected, name);
  if (!KeepFormerContents()) return false;
  if (const FileError error = files_->CreateSynced(kTreeChangeJournal, WriteJournal(plan_)); error != FileError::kNone)
    return Fail(TreeReplaceStep::kJournal, std::string(kTreeChangeJournal), error);
  journal_written_ = true;
  if (!WriteContents() || !PutInPlace()) return false;
  plan_.committed = true;
  if (const FileError error = files_->WriteAtomic(kTreeChangeJournal, WriteJournal(plan_)); error != FileError::kNone)
    return Fail(TreeReplaceStep::kCommit, std::string(kTreeChangeJournal), error);
  pending_ = true;
  return true;
}

void TreeReplace::Finish() {
  if (!pending_) return;
  pending_ = false;
  // What stays (a file put aside that would not go) is the next start's to remove: the journal says committed.
  if (!Settle(*files_, plan_, Direction::kForward, Settler::kChange).any()) ForgetPlan(*files_, plan_);
}

bool IsTreeReplaceFile(std::string_view name) {
  return name == kTreeKeepFile || (name.size() > kNewFilePrefix.size() && name.rfind(kNewFilePrefix, 0) == 0);
}

}  // namespace tarvo
