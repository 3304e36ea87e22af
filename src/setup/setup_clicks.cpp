#include "setup/setup_clicks.h"

#include <algorithm>
#include <string_view>

namespace tarvo {

std::optional<SetupField> SetupFieldAt(int row, int column) {
  for (const SetupFieldRow& entry : SetupFieldTable()) {
    if (entry.row != row || column < entry.label_column) continue;
    // The label ends in the value's box; a choice's marker stands right of it.
    const int last = std::max(entry.label_column + static_cast<int>(std::string_view(entry.label).size()) - 1,
                              std::max(BoxEndColumn(entry), MarkerColumn(entry)));
    if (column <= last) return entry.field;
  }
  return std::nullopt;
}

}  // namespace tarvo
