// Small pure rules on texts shared by both programs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// Blanks (character 32) removed at both ends, as fields are read back.
std::string Trim(std::string_view text);
// The same as a view into text: for a comparison or a copy into a string that
// already has room, with no string made between.
std::string_view TrimmedView(std::string_view text);
std::string TrimLeft(std::string_view text);
// Left-justified in width: padded with blanks or cut, as fields are written.
std::string FitWidth(std::string_view text, size_t width);
// The leading decimal number of a text after any blanks, rounded; 0 when there is none.
long NumberOfText(std::string_view text);
// x rounded to the nearest whole number, a half going to the even neighbour.
long RoundHalfEven(double x);
// Start column of a text centred on an 80-column row: (base - length) / 2 rounded,
// base 79 in the menu editor and 81 in the setup program.
int CenterColumn(int base, size_t length);
std::string Repeat(char c, size_t count);
// The text in lines of at most width characters, broken after blanks; a word
// longer than width is cut. Blanks at the breaks are dropped.
std::vector<std::string> WrapText(std::string_view text, size_t width);
// Nothing but blanks and NUL bytes: what a preallocated or zero-filled (crashed) file holds.
bool IsBlankOrNul(std::string_view text);
// A password as the screen shows it: one asterisk per character, never the characters.
std::string MaskedText(std::string_view password);

}  // namespace tarvo
