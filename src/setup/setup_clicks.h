// Where a click on the setup screen leads: the field (a setting or a colour
// cell) whose label or value box covers the cell, or the key whose label on
// the key line was clicked.
#pragma once

#include <optional>

#include "platform/console.h"
#include "platform/text_screen.h"
#include "setup/setup_fields.h"

namespace tarvo {

// The field at row, column (from 1); none between the fields.
std::optional<SetupField> SetupFieldAt(int row, int column);
// The cells of a field's label and value box, which a click reaches (and the
// marker beside it) and a screen reader is given to speak when the field is reached.
FocusSpan SetupFieldSpan(const SetupFieldRow& entry);

// The key whose label on the key line (row 22, as the screen shows it) covers
// the click: "Esc to Exit/Save", "F1 for Help", "F10 to Restore Original Colors".
std::optional<Key> SetupKeyLabelAt(const TextScreen& screen, const MouseEvent& click);

}  // namespace tarvo
