// The menu changes editor's top level: start-up, the level loop, the editing
// loop of one level and the function key acceptance.
#pragma once

#include <optional>
#include <string>

#include "menuedit/menu_session.h"
#include "menuedit/subtree.h"

namespace tarvo {

// RunMenuEditor: the whole program; ends in the hand-back to the shell.
[[noreturn]] void RunMenuEditor(Platform& platform);

// Loads the menu of m.menu_level into the session (LoadMenu).
void LoadMenu(MenuSession& session);
// Writes the menu to its file and recounts choice_count (SaveMenu). On failure
// the former file stays whole, the user is told, and false is returned.
bool SaveMenu(MenuSession& session);
// Asked before a save writes over a menu or script file that was changed on disk
// since it was read: "<name> was changed on disk. Overwrite ( / )? " on row 25,
// in the style of the screen under it. True for Y; any other key keeps the file,
// and the caller keeps the edits.
bool ConfirmOverwrite(MenuSession& session, const std::string& file_name);
// The same without the notice, for callers that put things back before telling the user.
bool WriteMenu(MenuSession& session);
// Moves or deletes the plan's files together with the menu, saved with the
// choices as they now are in memory. None when done; otherwise the notice to show
// (the files are already back as they were): refused is its first line, and
// file_reason its second when a file of the sub-tree was in the way.
struct ChangeNotice {
  std::string line1, line2;
};
std::optional<ChangeNotice> CommitTreeChange(MenuSession& session, const SubtreePlan& plan, std::string what,
                                       std::string refused, std::string file_reason);
// Removes what a move or delete put aside, once the screen shows its result.
void FinishTreeChange(MenuSession& session);
// EditLevel: edits the current menu until its level is left or changed.
void EditLevel(MenuSession& session);
// EditTextField: the current Title, Password, Drive, Directory or Command column.
FieldResult EditTextField(MenuSession& session);

// A notice in the editor's own window style: a help window with the lines,
// a blank line and "Press any key to continue...".
void ShowNotice(MenuSession& session, std::string line1, std::string line2);
void ShowNotice(MenuSession& session, std::string line);

}  // namespace tarvo
