/*
 * Turns a click's row and column into a setup field or a key press. Fields are found by geometry,
 * from the columns and widths in the field table; keys are found by matching label texts against
 * what the key line shows at that moment.
 */
#include "setup/setup_clicks.h"

#include <algorithm>
#include <string_view>

#include "platform/keys.h"
#include "shared/status_line.h"

namespace tarvo {

FocusSpan SetupFieldSpan(const SetupFieldRow& entry) {
  // The label ends in the value's box.
  const int last = std::max(entry.label_column + static_cast<int>(entry.label.size()) - 1,
                            BoxEndColumn(entry));
  return {entry.row, entry.label_column, last};
}

std::optional<SetupField> SetupFieldAt(int row, int column) {
  for (const SetupFieldRow& entry : SetupFieldTable()) {
    // For typed fields MarkerColumn gives 0, so the larger of the two stays the box's end: the
    // exit command is hit from column 4 to 53.
    const FocusSpan span = SetupFieldSpan(entry);
    // A choice's marker, right of the box, is the field's too.
    if (span.row == row && column >= span.first && column <= std::max(span.last, MarkerColumn(entry)))
      return entry.field;
  }
  return std::nullopt;
}

std::optional<Key> SetupKeyLabelAt(const TextScreen& screen, const MouseEvent& click) {
  static constexpr KeyLabel kLabels[] = {
      {"Esc to Exit/Save", Plain(keys::kEscape)},
      {"F1 for Help", Extended(scan::kF1)},
      {"F10 to Restore Original Colors", Extended(scan::kF10)},
  };
  constexpr int kKeyLineRow = 22;
  if (click.row != kKeyLineRow) return std::nullopt;
  return KeyOfLabelAt(screen.ReadScreenText(kKeyLineRow, 1, kScreenColumns), kLabels, click.column);
}

}  // namespace tarvo
