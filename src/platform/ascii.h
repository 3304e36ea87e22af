// The one upper-casing of the programs: ASCII a-z to A-Z, every other byte
// (CP437's accented letters among them) left as it is, whatever the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo {

constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr uint8_t UpperAscii(uint8_t c) {
  return static_cast<uint8_t>(UpperAscii(static_cast<char>(c)));
}
inline std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

}  // namespace tarvo
