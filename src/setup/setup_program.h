// The program setup from its start to its hand-back: the editing loop over the
// setup fields and the closing save prompt.
#pragma once

#include "platform/platform.h"
#include "setup/setup_session.h"

namespace tarvo {

// Moves from field to field and edits them; returns on Escape.
void EditSetup(SetupSession& session);

// "Save Changes ( / )? ": true when the editing ends (nothing changed, Yes, No or
// Enter); false when another key took the prompt away and editing goes on.
bool SaveSetupPrompt(SetupSession& session);

// Start-up (start key, defaults, tarvo.cfg read or created), the first drawing.
void StartSetupProgram(SetupSession& session);
// Editing until the save prompt ends it.
void RunSetupScreen(SetupSession& session);

// The whole program: started with its key in tarvo.kbd, it ends by handing
// back to the menu shell.
[[noreturn]] void RunSetupProgram(Platform& platform);

}  // namespace tarvo
