// What the two editors' mains share: the standard arguments, the terminal, the
// files of the current directory and the keys the shell left in tarvo.kbd.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/own_names.h"
#include "platform/platform.h"
#include "platform/files/posix_file_system.h"
#include "platform/terminal/terminal_console.h"
#include "shared/command_line.h"
#include "shared/handshake.h"

namespace tarvo {

// Runs the editor program in the current directory; run ends by handing back to the shell.
inline int RunEditorMain(int argc, char** argv, Program program, std::string_view description,
                         void (*run)(Platform&)) {
  const std::string name(ExecutableName(program));
  const std::optional<ConsoleOptions> options = HandleStandardArguments(argc, argv, name, description);
  if (!options) return 0;
  auto console = CreateTerminalConsole(name.c_str(), *options);
  PosixFileSystem files(".", OwnFileNames());
  Platform platform(*console, files);
  LoadKeyboardFile(platform.keyboard, files);
  run(platform);
  return 0;
}

}  // namespace tarvo
