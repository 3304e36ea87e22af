// The menu changes editor's top level: start-up, the level loop and the
// editing loop of one level, whose one switch acts on how each field was left.
#pragma once

#include "menuedit/menu_session.h"

namespace tarvo {

// The whole program: started with its key in tarvo.kbd, it edits menu after
// menu and ends in the hand-back to the shell.
[[noreturn]] void RunMenuEditor(Platform& platform);

// Reads the menu of m.menu_level into the session; opening a menu creates its file.
void LoadMenu(MenuSession& session);
// Edits the current menu until its level is left or changed.
void EditLevel(MenuSession& session);
// Edits the current Title, Password, Drive, Directory or Command column. The
// value goes into the choice; the result returned tells how the field was left.
FieldResult EditTextField(MenuSession& session);

}  // namespace tarvo
