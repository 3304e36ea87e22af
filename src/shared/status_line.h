// Regions of a status line found from the labels they light: a hint's columns
// move with its label when the line's text changes.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/console.h"
#include "platform/text_screen.h"

namespace tarvo {

// The editors' status line of key hints.
inline constexpr int kStatusRow = 24;
// The row under it: the menu editor's questions, their answers and the move's prompt.
inline constexpr int kPromptRow = 25;

// A run of a status line's columns that is lit or dimmed as one.
struct StatusRegion {
  int first, last;
};

// The columns of part in line (its first occurrence after `after`). A part
// that is not there fails to compile where the region is a constant.
constexpr StatusRegion RegionOf(std::string_view line, std::string_view part, std::string_view after = {}) {
  const size_t from = after.empty() ? 0 : line.find(after) + after.size();
  const size_t at = line.find(part, from);
  if (at == std::string_view::npos) throw "not in the status line";
  return {static_cast<int>(at) + 1, static_cast<int>(at + part.size())};
}

// Paints a region of the status line in attr, keeping its characters.
inline void PaintStatusRegion(TextScreen& screen, StatusRegion region, int attr) {
  screen.SetRectAttr(kStatusRow, region.first, kStatusRow, region.last, attr);
}

// A key's label on a line of key hints: a click on it acts as that key.
struct KeyLabel {
  std::string_view text;
  Key key;
};

// The key whose label covers column, on a line of hints written from column
// first_column (the first occurrence of each label's text); none between labels.
constexpr std::optional<Key> KeyOfLabelAt(std::string_view line, std::span<const KeyLabel> labels, int column,
                                          int first_column = 1) {
  for (const KeyLabel& label : labels) {
    const size_t at = line.find(label.text);
    if (at == std::string_view::npos) continue;
    const int first = first_column + static_cast<int>(at);
    if (column >= first && column < first + static_cast<int>(label.text.size())) return label.key;
  }
  return std::nullopt;
}

}  // namespace tarvo
