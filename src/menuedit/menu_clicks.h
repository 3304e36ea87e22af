// Where a click on the menu screen's table leads: a field of a choice (reached
// as the arrow keys would reach it), or a choice's row by its letter. Clicks
// anywhere else lead nowhere (the status line's labels are keys of the key wait).
#pragma once

#include "menuedit/menu_editor_state.h"

namespace tarvo {

enum class MenuClickKind {
  kNothing,
  kField,  // the field of choice and column
  kRow,    // the choice's letter: its row, in the column being edited
};

struct MenuClick {
  MenuClickKind kind = MenuClickKind::kNothing;
  int choice = 0, column = 0;
};

// A click at row, column (from 1) of the menu screen of m. Hidden columns
// and the columns a choice of its kind does not have (a sub-menu's, a
// script's program columns) are nothing, as the cursor never stands there.
MenuClick MenuClickAt(const MenuEditorState& m, int row, int column);

}  // namespace tarvo
