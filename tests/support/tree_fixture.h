// The menu tree of the tree-change tests: the main menu with Apps at A and the
// menu choice Office at C, and the move of C to F or its deletion as the editor
// makes them.
#pragma once

#include "formats/menu_file.h"
#include "platform/files/file_system.h"

namespace tarvo::test {

MenuChoices OfficeMainMenu();
// Planned from the disk, the menu saved with C moved to F or gone, then finished.
// False when the change did not happen. With an entry: recorded in the tree's history as the menu
// editor records it, begun before the change and sealed once it is finished.
bool MoveOrDeleteChoiceC(FileSystem& files, bool move, bool with_entry = false);

}  // namespace tarvo::test
