#include "platform/dos_names.h"

namespace tarvo {

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

namespace {

bool HasWildcard(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

// Splits an 8.3 name into its blank-padded 8 + 3 form; false when it is not one.
bool SplitDosName(std::string_view name, std::string& base, std::string& ext) {
  size_t dot = name.find('.');
  std::string_view b = name.substr(0, dot);
  std::string_view e = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (e.find('.') != std::string_view::npos || b.size() > 8 || e.size() > 3) return false;
  base = UpperAscii(b);
  ext = UpperAscii(e);
  base.resize(8, ' ');
  ext.resize(3, ' ');
  return true;
}

// A pattern part with '*' widened into '?' up to the part's width; what follows a '*' is ignored.
std::string WidenPart(std::string_view part, size_t width) {
  std::string out;
  for (char c : part) {
    if (c == '*') {
      out.resize(width, '?');
      return out;
    }
    if (out.size() < width) out.push_back(c);
  }
  out.resize(width, ' ');
  return out;
}

bool PartMatches(const std::string& pattern, const std::string& name) {
  for (size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

}  // namespace

bool DosWildcardMatch(std::string_view pattern, std::string_view name) {
  if (!HasWildcard(pattern)) return UpperAscii(pattern) == UpperAscii(name);
  std::string base, ext;
  if (!SplitDosName(name, base, ext)) return false;
  size_t dot = pattern.find('.');
  std::string_view pb = pattern.substr(0, dot);
  std::string_view pe = dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1);
  return PartMatches(WidenPart(UpperAscii(pb), 8), base) && PartMatches(WidenPart(UpperAscii(pe), 3), ext);
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (char c : name) {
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
