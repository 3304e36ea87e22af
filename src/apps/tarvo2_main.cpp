// tarvo2, the program setup. Started by the menu shell with its start key in
// tarvo.kbd; hands back to the shell when it ends.
#include "platform/posix_file_system.h"
#include "platform/terminal_console.h"
#include "setup/setup_program.h"
#include "shared/command_line.h"

int main(int argc, char** argv) {
  if (!tarvo::HandleStandardArguments(argc, argv, "tarvo2",
                                      "The program setup of the TARVO menu shell, started by tarvo (F2).\n"
                                      "Reads its start key from tarvo.kbd; reads and writes tarvo.cfg. At its end,\n"
                                      "when TARVO.EXE is here, it deletes tarvo.tmp and starts TARVO.EXE again\n"
                                      "with \"S\" in tarvo.kbd."))
    return 0;
  auto console = tarvo::CreateTerminalConsole("tarvo2");
  tarvo::PosixFileSystem files(".");
  tarvo::Platform platform(*console, files);
  platform.keyboard.LoadQueueFile(files);
  tarvo::RunSetupProgram(platform);
}
