#include "formats/text.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarvo {

namespace {

bool EightBlanks(const char* p) {
  uint64_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  return bytes == 0x2020202020202020ull;
}

}  // namespace

std::string Trim(std::string_view text) { return std::string(TrimmedView(text)); }

std::string_view TrimmedView(std::string_view text) {
  // Runs of blanks eight at a time: a field's value, filled with blanks to
  // the field's width, is trimmed on every move.
  const char* first = text.data();
  const char* last = first + text.size();
  while (last - first >= 8 && EightBlanks(first)) first += 8;
  while (first != last && *first == ' ') ++first;
  while (last - first >= 8 && EightBlanks(last - 8)) last -= 8;
  while (last != first && last[-1] == ' ') --last;
  return std::string_view(first, static_cast<size_t>(last - first));
}

std::string TrimLeft(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string{} : std::string(text.substr(first));
}

std::string FitWidth(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

long NumberOfText(std::string_view text) {
  // Read on every key (the shell's blanking minutes): the blanks before the
  // number are passed over in place rather than by a search call.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return 0;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') {
    negative = text[i] == '-';
    ++i;
  }
  long whole = 0;
  bool digits = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    whole = whole * 10 + (text[i++] - '0');
    digits = true;
    if (whole > 1'000'000'000) break;  // far beyond any setting; keeps the result in range
  }
  // Settings are read on every key (the clock's formats): a whole number is
  // worked out without floating point or the rounding functions.
  if (i >= text.size() || text[i] != '.') return digits ? (negative ? -whole : whole) : 0;
  double value = static_cast<double>(whole), scale = 0.1;
  for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) {
    value += (text[i] - '0') * scale;
    digits = true;
  }
  if (!digits) return 0;
  return RoundHalfEven(negative ? -value : value);
}

long RoundHalfEven(double x) { return std::lrint(std::nearbyint(x)); }

int CenterColumn(int base, size_t length) {
  return static_cast<int>(RoundHalfEven((base - static_cast<double>(length)) / 2.0));
}

std::string Repeat(char c, size_t count) { return std::string(count, c); }

std::vector<std::string> WrapText(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  if (width == 0) return lines;
  while (!text.empty()) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty()) break;
    size_t cut = text.size();
    if (cut > width) {
      const size_t blank = text.substr(0, width + 1).rfind(' ');
      cut = blank == std::string_view::npos || blank == 0 ? width : blank;
    }
    std::string line(text.substr(0, cut));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(std::move(line));
    text.remove_prefix(cut);
  }
  return lines;
}

std::string MaskedText(std::string_view password) { return std::string(password.size(), '*'); }

bool IsBlankOrNul(std::string_view text) { return text.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos; }

}  // namespace tarvo
