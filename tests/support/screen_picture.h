// The screen as a test reads it: a picture of rows, CP437 shown as the
// characters it draws, so that an expectation looks like what the user sees.
//
//   EXPECT_EQ(Picture(screen, 1, 3), Rows(R"(
//   ┌──────┐
//   │ text │
//   └──────┘
//   )"));
//
// Trailing blanks of each row are left off, so no picture hangs on spaces an
// editor might strip; a row that must be blank shows as an empty line.
// Colours are checked as an attribute picture, one letter per cell:
//
//   EXPECT_EQ(AttrPicture(screen, {{0x1F, 'm'}, {0x71, 'F'}}, 4, 4, 1, 30), Rows(R"(
//   mmmmFFFFFFFFFFFFFFFFFFFFFFFFFm
//   )"));
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_screen.h"

namespace tarvo::test {

// Rows top..bottom of columns left..right, as UTF-8, joined by "\n".
std::string Picture(const TextScreen& screen, int top = 1, int bottom = kScreenRows, int left = 1,
                    int right = kScreenColumns);

// Which letter stands for which attribute; an attribute missing from it shows as '?'.
using AttrLegend = std::map<int, char>;
// The attributes of the same region, one letter a cell, rows joined by "\n".
std::string AttrPicture(const TextScreen& screen, const AttrLegend& legend, int top, int bottom, int left = 1,
                        int right = kScreenColumns);

// A raw-string picture with the line break after R"( and the one before )" taken off.
std::string Rows(std::string_view raw);

// Every cell, row by row: for "the screen is back exactly as it was".
std::vector<Cell> Grid(const TextScreen& screen);
// Some row holds this CP437 text.
bool ScreenHolds(const TextScreen& screen, std::string_view cp437);

// Text blank-padded, or cut, to width: a record field, a column of a row.
std::string Pad(std::string_view text, size_t width);
// n blanks.
std::string Blanks(size_t n);
// A UTF-8 character (or any text) n times: "─" for a stretch of frame.
std::string Repeat(std::string_view text, size_t n);

}  // namespace tarvo::test
