// tarvo3, the menu changes editor. Started by the menu shell with its start key
// and the menu name in tarvo.kbd; hands back to the shell when it ends.
#include "apps/editor_main.h"
#include "menuedit/menu_editor.h"

int main(int argc, char** argv) {
  return tarvo::RunEditorMain(argc, argv, tarvo::Program::kMenuEditor,
                              "The menu changes editor of the TARVO menu shell, started by tarvo (F3).\n"
                              "Reads its start key and menu from tarvo.kbd, the menu path from tarvo.tmp,\n"
                              "and tarvo.cfg; reads and writes the .VAR menus and .SCR scripts. At its end\n"
                              "it starts TARVO.EXE again with \"S\" in tarvo.kbd, when TARVO.EXE is here.",
                              tarvo::RunMenuEditor);
}
