// tarvo: the menu shell stand-in, run in the directory that holds the menu files.
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/posix_file_system.h"
#include "platform/program_paths.h"
#include "platform/terminal_console.h"
#include "shared/command_line.h"
#include "shared/handshake.h"
#include "shell/shell.h"

namespace {

// Carries the menu an editor was started on through the editor's run: the
// editor starts TARVO.EXE again with the environment it was given.
constexpr const char* kReturnMenuVariable = "TARVO_SHELL_MENU";

std::string TakeReturnMenu() {
  // Programs run from the menus must not carry it into a shell started there.
  return tarvo::TakeEnvironment(kReturnMenuVariable);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarvo;
  const std::string name(ExecutableName(Program::kShell));
  const std::optional<ConsoleOptions> console_options = HandleStandardArguments(argc, argv, name,
                               "The TARVO menu shell: shows the menus of the current directory and runs them.\n"
                               "F3 starts tarvo3, F2 tarvo2, with their start keys in tarvo.kbd (and the menu\n"
                               "path in tarvo.tmp); with a TARVO.EXE here the editor starts it again, else\n"
                               "the shell waits for it. Reads tarvo.cfg, the .VAR menus and .SCR scripts.");
  if (!console_options) return 0;

  const std::string own_directory = OwnExecutableDirectory();
  const char* search_path = std::getenv("PATH");
  ShellOptions options;
  options.menu_editor_path = FindProgram(std::string(ExecutableName(Program::kMenuEditor)), own_directory, search_path ? search_path : "");
  options.setup_path = FindProgram(std::string(ExecutableName(Program::kSetup)), own_directory, search_path ? search_path : "");
  options.return_menu = TakeReturnMenu();
  options.remember_menu = [](const std::string& menu) { ::setenv(kReturnMenuVariable, menu.c_str(), 1); };

  auto console = CreateTerminalConsole(name.c_str(), *console_options);
  PosixFileSystem files(CurrentDirectory());
  Platform platform(*console, files);
  RunShell(platform, options);
}
