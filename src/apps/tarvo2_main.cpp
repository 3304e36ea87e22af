// tarvo2, the program setup. Started by the menu shell with its start key in
// tarvo.kbd; hands back to the shell when it ends.
#include "apps/editor_main.h"
#include "setup/setup_program.h"

int main(int argc, char** argv) {
  return tarvo::RunEditorMain(argc, argv, tarvo::Program::kSetup,
                              "The program setup of the TARVO menu shell, started by tarvo (F2).\n"
                              "Reads its start key from tarvo.kbd; reads and writes tarvo.cfg. At its end,\n"
                              "when TARVO.EXE is here, it deletes tarvo.tmp and starts TARVO.EXE again\n"
                              "with \"S\" in tarvo.kbd.",
                              tarvo::RunSetupProgram);
}
