// The two-answer columns of a choice: Kind (Menu/Program), Parameter and Return,
// each edited in a small window beside the choice's row.
#pragma once

#include "menuedit/menu_session.h"

namespace tarvo {

// Edits column 3, 7 or 8 of the current choice; a function key the choice
// takes (ChoiceFunctionKeys) ends it like a field.
FieldResult EditSelectionField(MenuSession& session);

// What the current choice takes: F3 when it has a title, F9 when it holds
// anything, F7 besides only while the menu has a free letter to move it to;
// nothing while the tree is open to look only.
FunctionKeys ChoiceFunctionKeys(const MenuSession& session);

struct SelectionWindowGeometry {
  int top, left;
  bool below;  // below the row (with shadow) or above it (without)
};
SelectionWindowGeometry SelectionWindowFor(int column, int row);

}  // namespace tarvo
