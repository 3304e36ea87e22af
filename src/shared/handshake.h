// The start message from the shell (keyboard buffer and tarvo.tmp) and the
// one-key hand-back to it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "formats/hand_over.h"
#include "platform/platform.h"
#include "shared/program.h"

namespace tarvo {

struct MenuStart {
  std::string menu_name = "MAINMENU";
  int menu_level = 0;
  std::array<std::string, 3> menu_path;  // entry 0 is set by the menu editor itself
};

// Reads tarvo.kbd (when present) into the keyboard buffer, empty at a
// program's start, and deletes the file, so that its keys are typed once.
void LoadKeyboardFile(Keyboard& keyboard, FileSystem& files);

// TARVO3: reads the start key, the menu name and tarvo.tmp. Hands back (and
// does not return) when the start key is wrong or missing.
MenuStart StartMenuEditorHandshake(Platform& platform);
// TARVO2: reads its start key; hands back when it is wrong or missing.
void StartSetupHandshake(Platform& platform);

// Leaves "S" (or Ctrl+T after a refused start) for the shell and starts it in
// place of the editor; without TARVO.EXE the program simply ends. TARVO2 also
// deletes tarvo.tmp.
[[noreturn]] void HandBack(Platform& platform, Program editor, bool refused_start);

}  // namespace tarvo
