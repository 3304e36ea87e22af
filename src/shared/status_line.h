// Regions of a status line found from the labels they light: a hint's columns
// move with its label when the line's text changes.
#pragma once

#include <string_view>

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

}  // namespace tarvo
