// The program setup from its start to its hand-back: the editing loop over the
// setup fields and the closing save prompt.
#pragma once

#include "platform/platform.h"
#include "setup/setup_session.h"

namespace tarvo {

// EditSetup: the editing loop; returns when the last key is Esc.
void EditSetup(SetupSession& session);

// SaveSetupPrompt: true when the editing ends (nothing changed, Yes, No or
// Enter); false when another key took the prompt away and editing goes on.
bool SaveSetupPrompt(SetupSession& session);

// Start-up (start key, defaults, tarvo.cfg read or created), the first drawing.
void StartSetupProgram(SetupSession& session);
// Editing until the save prompt ends it.
void RunSetupScreen(SetupSession& session);

// RunSetupProgram: the whole program; ends by handing back to the menu shell.
[[noreturn]] void RunSetupProgram(Platform& platform);

}  // namespace tarvo
