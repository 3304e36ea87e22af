// The two-answer columns of a choice: Kind (Menu/Program), Parameter and Return,
// each edited in a small window beside the choice's row.
#pragma once

#include "menuedit/menu_session.h"

namespace tarvo {

// EditSelectionField: edits column 3, 7 or 8 of the current choice.
FieldResult EditSelectionField(MenuSession& session);

struct SelectionWindowGeometry {
  int top, left;
  bool below;  // below the row (with shadow) or above it (without)
};
SelectionWindowGeometry SelectionWindowFor(int column, int row);

}  // namespace tarvo
