// tarvo3, the menu changes editor. Started by the menu shell with its start key
// and the menu name in tarvo.kbd; hands back to the shell when it ends.
#include <string>

#include "menuedit/menu_editor.h"
#include "platform/posix_file_system.h"
#include "platform/terminal_console.h"
#include "shared/command_line.h"

int main(int argc, char** argv) {
  if (!tarvo::HandleStandardArguments(argc, argv, "tarvo3",
                                     "The menu changes editor of the TARVO menu shell, started by tarvo (F3).\n"
                                     "Reads its start key and menu from tarvo.kbd, the menu path from tarvo.tmp,\n"
                                     "and tarvo.cfg; reads and writes the .VAR menus and .SCR scripts. At its end\n"
                                     "it starts TARVO.EXE again with \"S\" in tarvo.kbd, when TARVO.EXE is here."))
    return 0;
  auto console = tarvo::CreateTerminalConsole("tarvo3");
  tarvo::PosixFileSystem files(".");
  tarvo::Platform platform(*console, files);
  platform.keyboard.LoadQueueFile(files);
  tarvo::RunMenuEditor(platform);
}
