// Code page 437, the character set of every byte on the screen and on disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

// The glyph of a byte, including the pictures of the control codes 1-31 and 127,
// so that no control byte ever reaches a terminal. Byte 0 shows as a blank.
char32_t Cp437ToUnicode(uint8_t byte);
// The byte of a glyph; none for characters the code page does not have.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);

std::string Cp437ToUtf8(std::string_view bytes);
// Appends a character of the basic plane (all the code page's glyphs) as UTF-8.
void AppendUtf8(std::string& out, char32_t code_point);
// Characters without a CP437 byte become '?'.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace tarvo
