// The start of the display, the same for every program: the adapter detected
// once, the default colours for it and the monochrome flag by one rule.
#pragma once

#include "shared/app_context.h"

namespace tarvo {

// Detects the display adapter and sets app.adapter_kind, the default colours
// for it (before any setup file is read) and app.mono_screen. A program whose
// variant starts the screen with the display first sets the text mode and
// blanks the screen in black.
void StartDisplay(AppContext& app);

}  // namespace tarvo
