// The start message from the shell (keyboard buffer and tarvo.tmp) and the
// one-key hand-back to it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tarvo {

constexpr char kMenuEditorStartKey = '3';
constexpr char kSetupStartKey = '2';
constexpr uint8_t kNameTerminator = 175;  // "»"
constexpr char kRefusedStartKey = 20;     // Ctrl+T
constexpr char kNormalEndKey = 'S';
constexpr std::string_view kHandOverFile = "tarvo.tmp";
constexpr std::string_view kShellProgram = "TARVO.EXE";

// The programs of the menu system: the two editors and the shell.
enum class Program { kMenuEditor, kSetup, kShell };

// The name each program's executable goes by on this system.
std::string_view ExecutableName(Program program);

struct MenuStart {
  std::string menu_name = "MAINMENU";
  int menu_level = 0;
  std::array<std::string, 3> menu_path;  // entry 0 is set by the menu editor itself
};

// A menu name the shell may send: one or two letters A-T. Anything else would
// name a file the tree does not have (or one outside it), so it opens the main menu.
bool IsTreeMenuName(std::string_view name);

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
