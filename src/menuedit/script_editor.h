// The script editor: the full screen on which a program choice's script of up
// to twenty command lines is written.
#pragma once

#include <cstdint>

#include "menuedit/menu_session.h"

namespace tarvo {

// EditScript: opens, runs and closes the editor for the current choice.
void EditScript(MenuSession& session);
// The script editor's acceptance check for F7 and F9 (the hook of the key wait while it runs).
bool ScriptAcceptsKey(MenuSession& session, uint8_t scan_code);

}  // namespace tarvo
