// Where a click on the menu screen leads: a field of a choice (reached as the
// arrow keys would reach it), a choice's row by its letter, or a key by its
// label on the status line. Clicks anywhere else lead nowhere.
#pragma once

#include "menuedit/menu_editor_state.h"
#include "platform/console.h"

namespace tarvo {

enum class MenuClickKind {
  kNothing,
  kField,  // the field of choice and column
  kRow,    // the choice's letter: its row, in the column being edited
  kKey,    // a key's label on the status line
};

struct MenuClick {
  MenuClickKind kind = MenuClickKind::kNothing;
  int choice = 0, column = 0;
  Key key{};
};

// A click at row, column (from 1) of the menu screen of m. Hidden columns
// and the columns a choice of its kind does not have (a sub-menu's, a
// script's program columns) are nothing, as the cursor never stands there.
MenuClick MenuClickAt(const MenuEditorState& m, int row, int column);

}  // namespace tarvo
