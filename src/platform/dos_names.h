// Pure rules about DOS file names.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace tarvo {

// DOS 8.3 wildcard match ('*' fills the rest of the name or extension part,
// '?' one character), case-insensitive. A name that is not an 8.3 name never
// matches a pattern with wildcards; without wildcards the names are compared.
bool DosWildcardMatch(std::string_view pattern, std::string_view name);

// The same, with the pattern prepared once for matching many names.
class DosPattern {
 public:
  explicit DosPattern(std::string_view pattern);
  bool Matches(std::string_view name) const;

 private:
  std::string pattern_;
  bool wildcards_;
  std::array<char, 8> base_;
  std::array<char, 3> ext_;
};

// A plain name of a file in the current directory: not empty, no path
// separator, no drive, not "." or "..", no control byte.
bool IsPlainFileName(std::string_view name);

// The DOS rule for a name the programs build (drive, path and all).
bool ValidFileName(std::string_view name);

}  // namespace tarvo
