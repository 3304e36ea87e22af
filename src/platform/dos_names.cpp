/*
 * Matches file names against DOS 8.3 patterns and checks whether a name is acceptable. A pattern
 * is split at its first dot and widened once into two fixed-width blank-padded arrays, so matching
 * a name is a position-by-position comparison. A pattern without wildcards skips those arrays and
 * is compared whole. The two name checks are independent of the matching and of each other.
 */
#include "platform/dos_names.h"

#include <array>

namespace tarvo {

namespace {

bool HasWildcard(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

// A pattern part with '*' widened into '?' up to the part's width, blank-padded;
// what follows a '*' is ignored.
template <size_t Width>
std::array<char, Width> WidenPart(std::string_view part) {
  std::array<char, Width> out;
  out.fill(' ');
  size_t n = 0;
  for (char c : part) {
    if (c == '*') {
      for (; n < Width; ++n) out[n] = '?';
      break;
    }
    if (n < Width) out[n++] = UpperAscii(c);
  }
  return out;
}

// The name part against its widened pattern, the name blank-padded to the width.
template <size_t Width>
bool PartMatches(const std::array<char, Width>& pattern, std::string_view part) {
  for (size_t i = 0; i < Width; ++i) {
    const char c = i < part.size() ? UpperAscii(part[i]) : ' ';
    // '?' also accepts the padding, so "A?" matches "A".
    if (pattern[i] != '?' && pattern[i] != c) return false;
  }
  return true;
}

}  // namespace

DosPattern::DosPattern(std::string_view pattern) : pattern_(pattern), wildcards_(HasWildcard(pattern)) {
  const size_t dot = pattern.find('.');
  base_ = WidenPart<8>(pattern.substr(0, dot));
  // Without a dot the extension is all blanks, so "*" matches only names with no extension.
  ext_ = WidenPart<3>(dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1));
}

bool DosPattern::Matches(std::string_view name) const {
  if (!wildcards_) return UpperAscii(pattern_) == UpperAscii(name);
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  // PartMatches looks no further than the width, so longer parts must be refused first.
  if (ext.find('.') != std::string_view::npos || base.size() > 8 || ext.size() > 3) return false;
  return PartMatches(base_, base) && PartMatches(ext_, ext);
}

bool DosWildcardMatch(std::string_view pattern, std::string_view name) { return DosPattern(pattern).Matches(name); }

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (char c : name) {
    // Where char is signed, bytes from 128 up would otherwise compare as below 32.
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

bool ValidFileName(std::string_view name) {
  if (name.empty()) return false;
  bool seen_dot = false;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const char prev = i > 0 ? name[i - 1] : '\0';
    if (c < 33) return false;
    if (std::string_view("\"/[]*?|<>+=;,").find(static_cast<char>(c)) != std::string_view::npos) return false;
    if (c == ':') {
      const bool letter = (prev >= 'A' && prev <= 'Z') || (prev >= 'a' && prev <= 'z');
      if (i != 1 || !letter) return false;
    }
    // seen_dot is never reset, so only the last path component may hold a dot: "C:\A.B\C" is
    // refused.
    if (c == '\\' && (prev == '\\' || seen_dot)) return false;
    if (c == '.') {
      if (seen_dot || i == 0 || prev == '\\' || prev == ':') return false;
      seen_dot = true;
    }
  }
  const char last = name.back();
  return last != ':' && last != '\\';
}

}  // namespace tarvo
