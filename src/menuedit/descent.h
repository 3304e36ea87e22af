// The function key actions on a choice (F3 opens what lies below it, F7 moves
// it, F9 deletes it) and the save prompt through which a changed level is left.
#pragma once

#include "menuedit/menu_session.h"

namespace tarvo {

// Carries out a function key the current choice took (scan::kF3, kF7, kF9).
void RunFunctionKey(MenuSession& session, uint8_t scan_code);
// A menu choice opens its sub-menu one level down; a program choice its script.
void OpenChoice(MenuSession& session);
// "Save changes ( / )? " when the level has unsaved changes.
// True when the level is to be left (saved, not to be saved, or nothing to
// save); false to go on editing (Escape, or a save that failed).
bool SaveMenuPrompt(MenuSession& session);

}  // namespace tarvo
