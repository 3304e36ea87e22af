// The function key actions on a choice (F3 opens what lies below it, F7 moves
// it, F9 deletes it) and the save prompt through which a changed level is left.
#pragma once

#include "menuedit/menu_session.h"

namespace tarvo {

// RunFunctionKey: carries out m.pending_key for the current choice.
void RunFunctionKey(MenuSession& session);
// OpenChoice: F3. A menu choice opens its sub-menu one level down; a program choice its script.
void OpenChoice(MenuSession& session);
// SaveMenuPrompt: "Save changes ( / )? " when the level has unsaved changes;
// sets m.last_exit to 4 (leave) or 1 (go on editing).
void SaveMenuPrompt(MenuSession& session);

}  // namespace tarvo
