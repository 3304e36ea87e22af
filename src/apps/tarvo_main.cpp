// tarvo: the menu shell stand-in, run in the directory that holds the menu files.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/own_names.h"
#include "platform/platform.h"
#include "platform/files/posix_file_system.h"
#include "platform/program_paths.h"
#include "platform/system_log.h"
#include "platform/terminal/terminal_console.h"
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

// A login shell is started with a "-" before its name, or with -l (--login);
// that option is taken out here, the other arguments are the usual ones.
bool TakeLoginOption(int& argc, char** argv) {
  bool login = argv[0] != nullptr && argv[0][0] == '-';
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-l" || argument == "--login") {
      login = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  return login;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarvo;
  const std::string name(ExecutableName(Program::kShell));
  const bool login = TakeLoginOption(argc, argv);
  const std::optional<ConsoleOptions> console_options = HandleStandardArguments(argc, argv, name,
                               "The TARVO menu shell: shows the menus of the current directory and runs them.\n"
                               "F3 starts tarvo3, F2 tarvo2, with their start keys in tarvo.kbd (and the menu\n"
                               "path in tarvo.tmp); with a TARVO.EXE here the editor starts it again, else\n"
                               "the shell waits for it. Reads tarvo.cfg, the .VAR menus and .SCR scripts.\n"
                               "-l, --login (or a name starting with \"-\"): as a login shell.");
  if (!console_options) return 0;

  const std::string own_directory = OwnExecutableDirectory();
  const char* search_path = std::getenv("PATH");
  ShellOptions options;
  options.menu_editor_path = FindProgram(std::string(ExecutableName(Program::kMenuEditor)), own_directory, search_path ? search_path : "");
  options.setup_path = FindProgram(std::string(ExecutableName(Program::kSetup)), own_directory, search_path ? search_path : "");
  options.return_menu = TakeReturnMenu();
  options.remember_menu = [](const std::string& menu) { ::setenv(kReturnMenuVariable, menu.c_str(), 1); };
  options.own_path = own_directory.empty() ? name : own_directory + "/" + name;
  options.login = login;
  options.user = RunningUserName();
  options.user_may_write = UserMayWrite;

  auto console = CreateTerminalConsole(name.c_str(), *console_options);
  PosixFileSystem files(CurrentDirectory(), OwnFileNames());
  Platform platform(*console, files);
  PosixSystemLog log(name);
  RunShell(platform, log, options);
}
