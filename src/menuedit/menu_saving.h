// Writing the menu being edited: the save with its notice, the question before
// another program's change is written over, and a move or delete committed
// together with the files of its sub-tree (or the menu put back as it was).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "menuedit/menu_session.h"
#include "menuedit/subtree.h"

namespace tarvo {

// Writes the menu to its file and recounts choice_count. On failure the former
// file stays whole, the user is told, and false is returned.
bool SaveMenu(MenuSession& session);
// True when the menu file holds exactly the menu in memory, so that a save
// would write the same bytes again (the menu then counts as seen as it is).
bool MenuOnDiskHolds(MenuSession& session);
// Asked before a save writes over a menu or script file that was changed on disk
// since it was read: "<name> was changed on disk. Overwrite ( / )? " on row 25,
// in the style of the screen under it. True for Y; any other key keeps the file,
// and the caller keeps the edits.
bool ConfirmOverwrite(MenuSession& session, const std::string& file_name);
// While another program's move, delete or import of the tree is going on (it
// holds the lock, its journal is there), a save would meet files it is
// renaming, and a repair after a power loss could take the save for its own
// menu not written whole: the save is refused with the lock's notice (true).
bool RefusedWhileAnotherChanges(MenuSession& session);
// This program's own change finished, the holder of another program's change
// of the tree going on (as LockHeld tells); none when there is none.
std::optional<LockHeld> AnotherProgramsChange(MenuSession& session);
// SaveMenu without the notice, for callers that put things back before telling the user.
// Deferred: the save within a move or delete, which its journal makes safe without waiting for the disk.
bool WriteMenu(MenuSession& session, WriteDurability durability = WriteDurability::kSynced);

// The notice of a move or delete that did not happen: refused is its first
// line, the reason its second.
struct ChangeNotice {
  std::string line1, line2;
};
// What a move or delete is called in the journal and in its notice.
struct TreeChangeTexts {
  std::string what;         // "move of choice A to C"
  std::string refused;      // the notice's first line
  std::string file_reason;  // its second, when a file of the sub-tree was in the way
  std::string history;      // what the tree's history calls it: `deleted choice D "Games" of the main menu`
};
// Moves or deletes the plan's files together with the menu, saved with the
// choices as they now are in memory. None when done; otherwise the notice to
// show (the files are already back as they were).
std::optional<ChangeNotice> CommitTreeChange(MenuSession& session, const SubtreePlan& plan, TreeChangeTexts texts);
// The one road of a move and a delete: `change` changes the menu in memory,
// which is then committed with the plan's files. Done: the menu counts as
// saved. Failed: the menu in memory is back as it was, and the notice is
// returned for the caller to show once its screen is put back.
std::optional<ChangeNotice> CommitOrRestore(MenuSession& session, const SubtreePlan& plan, TreeChangeTexts texts,
                                            const std::function<void(MenuChoices&)>& change);
// Makes a finished move or delete durable and removes what it put aside, all
// of it now: before any other write of the tree, and at the end.
void FinishTreeChange(MenuSession& session);
// One small step of that, run by the key wait while no key waits; true while more is left.
bool StepTreeChange(MenuSession& session);
// From now on nothing is written (no edit, move, delete or save), and the status line says so.
void ShowLookOnly(MenuSession& session);

// A notice in the editor's own window style: a help window with the lines,
// a blank line and "Press any key to continue...".
void ShowNotice(MenuSession& session, std::string line1, std::string line2);
void ShowNotice(MenuSession& session, std::string line);
inline void ShowNotice(MenuSession& session, const ChangeNotice& notice) {
  ShowNotice(session, notice.line1, notice.line2);
}

}  // namespace tarvo
