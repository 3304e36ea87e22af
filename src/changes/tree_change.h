// Changes of the menu tree that happen whole or not at all: the files of a
// sub-tree and the menu that points at them change together, whatever fails and
// whenever the program is stopped.
//
// How: before the first file is touched, a journal naming every step and
// holding the new menu's bytes is written and synced (kTreeChangeJournal). The
// files that go are renamed to hidden names (put aside), the files that move
// are renamed, then the menu is saved; none of these waits for the disk. The
// menu on disk decides: the old contents mean the change did not happen (it
// is undone), anything else that it did (it is completed: what did not reach
// the disk is redone, and a menu not on disk whole is written from the journal;
// once the journal is marked committed, because a file put aside would not go,
// the menu is left as it is, since it may have been saved again). After the
// screen shows the result, Finish makes the menu and the names durable, then
// removes the files put aside, and the journal last. A program started after a
// kill or a power loss finds the journal and, by the same rule, completes or
// undoes the change.
//
// The journal is the change's plan (change_plan.h), decided by the menu: the
// asides, the renames, and the menu created from the bytes the journal holds
// (or removed). All asides are made before the renames; undoing goes
// backwards. A failure within Commit settles back (settle_plan.h) the steps
// made so far; the repair settles the plan the same way.
//
// One writer at a time: every change of a directory's tree holds its TreeLock
// (an exclusive lock of kTreeLockFile) from before its journal is written until
// the journal is gone. A journal whose lock another program holds belongs to a
// change still going on and is left alone; only a journal whose lock is free
// (its holder ended, and the system dropped the lock) is unfinished.
//
// Another kind of change (an import replacing the tree, say) uses the same
// pair: take a TreeLock (TreeLock::Take; refuse with Refusal() when another
// holds it), run SettleTreeChange with that lock so that an earlier unfinished change
// is settled first, write its plan with CreateSynced under kTreeChangeJournal,
// and delete the journal, after a SyncDirectory, before the lock goes. A
// TreeChange can be handed the lock already held (Adopt) so that one lock
// covers several steps. The repair obeys only plans these programs could have
// written (PlanTrusted): a new kind of change needs its rule there.
//
// Whose journal: the repair acts on a journal, a keep file or a file put aside
// only when it is the running user's own regular file (RecordFile::UsersOwn),
// never through a symlink. A sound journal of another user's stays, its change
// unfinished until that user's repair settles it; the repair writes only what
// the change wrote, under the names it wrote, never through a symlink.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "changes/change_plan.h"
#include "changes/settle_plan.h"
#include "changes/tree_lock.h"
#include "formats/tree_names.h"
#include "platform/files/file_system.h"

namespace tarvo {

// One line describing an unfinished move or delete, or our temporary files left
// behind, without changing anything; none when the directory is clean. A change
// another program is making (it holds the lock) is told as in progress.
std::optional<std::string> FindUnfinishedChange(FileSystem& files);
// What a repair run now by the running user would do with the journal there.
enum class JournalOutcome {
  kNone,      // there is none
  kSettles,   // completes or undoes its change (unless a step of it cannot be done)
  kSetsAside, // renames it to .tarvo-change.refused: it is not one these programs wrote
  kLeaves,    // nothing: another user's change, or one it cannot set aside (the line says whose)
};
JournalOutcome RepairOutcome(FileSystem& files);
// The change a journal's text records, as the user is told it ("deletion of
// choice C in MAINMENU.VAR"), when the text is a whole journal of a move or a
// delete these programs could have written; none otherwise. Whose the journal
// is, is not looked at here.
std::optional<std::string> SoundTreeChange(std::string_view text);
// A change recorded and its lock held: who holds it; none otherwise.
std::optional<LockHeld> ChangeInProgress(FileSystem& files);
// "A change of these menus is in progress in another program (process N)".
std::string InProgressLine(long holder);
// What the repair at start did.
struct TreeRepair {
  std::optional<std::string> line;  // to tell the user; none when there was nothing to do
  bool unfinished = false;  // a change stays unfinished: nothing may be changed until it is settled
  bool busy = false;        // another program is changing the tree: nothing was looked at
  std::string in_the_way;   // when unfinished: a file made since under a name the repair needs
};
// When our leftover temporary files are looked for: now, or (kLater) only when
// there is a journal, so that a start in a large directory need not read it
// all before its first screen; the caller then repairs again later.
enum class LeftoverSearch { kNow, kLater };
// Under the tree's lock (held: the caller's, otherwise taken without waiting):
// completes or undoes the unfinished change and removes our leftover temporary
// files. With the lock held by another, touches nothing.
TreeRepair SettleTreeChange(FileSystem& files, const TreeLock* held = nullptr,
                            LeftoverSearch search = LeftoverSearch::kNow);
// SettleTreeChange's line (the engine's repair alone; the programs settle the history with it: history.h).
std::optional<std::string> RepairUnfinishedChange(FileSystem& files);

enum class TreeChangeStep {
  kNone,
  kLocked,             // another program is changing the tree (lock_holder() names it)
  kEarlierUnfinished,  // the journal of an earlier change is still there (the next start repairs it)
  kJournal,   // the journal could not be written
  kPutAside,  // a file that goes could not be put aside (or is write-protected)
  kRename,    // a file that moves could not be renamed
  kSave,      // the menu could not be saved
};

class TreeChange {
 public:
  // menu_after: the bytes the menu file will hold; empty when the save removes the file.
  TreeChange(FileSystem& files, std::string what, std::string menu_file, std::string menu_after);

  // Hands the change a lock its caller holds already; otherwise Commit takes one,
  // waiting up to kTreeLockWaitMs.
  void Adopt(TreeLock lock) { lock_ = std::move(lock); }

  // A file that goes with the change.
  void Remove(std::string name);
  // A file that takes another name (no file of that name may remain: Remove it first).
  void Rename(std::string from, std::string to);

  // Puts aside, renames, then calls save_menu, which must write menu_after to the
  // menu file, with the durability given (kDeferred: through WriteDeferred, or
  // a Delete, without waiting for the disk). True when the change has happened;
  // it is durable, and the files put aside are removed, only by Finish. On
  // failure everything is back as it was before this returns (or, when even that
  // failed, the journal stays for the next start's repair: put_back() is false).
  using MenuSave = std::function<bool(WriteDurability)>;
  bool Commit(const MenuSave& save_menu);
  // The same with a save that always waits for the disk.
  bool Commit(const std::function<bool()>& save_menu);
  // Makes the change durable, removes the files put aside and the journal. May
  // run later, once the screen shows the result: a kill or a power loss before
  // it still leaves the old or the new tree. No other write of the tree may come
  // before it has ended: the repair would take a menu saved meanwhile for one
  // not written whole.
  void Finish();
  // One small part of Finish, taking about budget (one sync, or removals for
  // that long); true while more is left to do.
  bool FinishStep(std::chrono::steady_clock::duration budget);

  bool pending() const { return pending_; }
  // The disk refused a sync on the way: the journal stays for the next start's
  // repair, so nothing may write the tree until then.
  bool abandoned() const { return abandoned_; }
  TreeChangeStep failed_step() const { return failed_step_; }
  const std::string& failed_file() const { return failed_file_; }
  bool put_back() const { return put_back_; }
  // The files that go, with the hidden names they are put under until they are removed.
  const std::vector<std::pair<std::string, std::string>>& asides() const { return asides_; }
  // The plan the change carries out, once Commit has made it (a test prints it).
  const ChangePlan& plan() const { return plan_; }
  const LockHeld& lock_holder() const { return lock_.holder(); }
  // With kLocked: another program holds the lock (else none could be had at all: lock_problem() tells why).
  bool lock_held_by_other() const { return lock_.held_by_other(); }
  std::string lock_problem() const { return lock_.Problem(); }

 private:
  bool Fail(TreeChangeStep step, const std::string& file, size_t asides_done, size_t renames_done);
  bool Abandon();
  void MakePlan();
  enum class FinishStage { kMakeDurable, kRemove, kForget };

  FileSystem* files_;
  std::string what_, menu_file_, menu_after_;
  ChangePlan plan_;  // made by Commit
  std::vector<std::pair<std::string, std::string>> asides_;   // (name, hidden name)
  std::vector<std::pair<std::string, std::string>> renames_;  // (old, new)
  bool journal_written_ = false;
  bool pending_ = false;
  bool abandoned_ = false;
  FinishStage finish_stage_ = FinishStage::kMakeDurable;
  size_t removed_ = 0;  // files put aside removed so far
  bool all_removed_ = true;
  TreeChangeStep failed_step_ = TreeChangeStep::kNone;
  std::string failed_file_;
  bool put_back_ = true;
  TreeLock lock_;
};

}  // namespace tarvo
