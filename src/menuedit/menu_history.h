// What the menu editor's changes are called in the tree's history, and the
// files each is about to write (changes/history.h).
#pragma once

#include <string>
#include <vector>

#include "changes/history.h"
#include "menuedit/menu_session.h"
#include "menuedit/subtree.h"

namespace tarvo {

// "the main menu", "menu D.VAR".
std::string MenuWords(const MenuEditorState& m);
// `choice D "Word Tools" of the main menu`.
std::string ChoiceWords(const MenuEditorState& m, int choice);
// ", with 2 menus and 3 scripts" for the plan's files that go or move; "" for none.
std::string SubtreeWords(const SubtreePlan& plan);
// The files of a move or a delete: the plan's, and the menu holding menu_after.
std::vector<FileToChange> PlannedChange(const SubtreePlan& plan, const std::string& menu_file,
                                        const std::string& menu_after);
// The entry begun for this program's change of the files.
HistoryRecord BeginMenuEntry(MenuSession& session, std::string what, const std::vector<FileToChange>& files);
// The entry begun for this program's save of one file (HistoryRecord::Save).
HistoryRecord BeginMenuSave(MenuSession& session, std::string what, const FileToChange& file);

}  // namespace tarvo
