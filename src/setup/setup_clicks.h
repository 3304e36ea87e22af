// Where a click on the setup screen leads: the field (a setting or a colour
// cell) whose label or value box covers the cell.
#pragma once

#include <optional>

#include "setup/setup_fields.h"

namespace tarvo {

// The field at row, column (from 1); none between the fields.
std::optional<SetupField> SetupFieldAt(int row, int column);

}  // namespace tarvo
