/*
 * Turns DOS directories into "/"-joined paths below the menu directory by splitting at either
 * separator and resolving "." and ".." on a list of components. It works on the text alone and
 * never looks at the disk.
 */
#include "formats/dos_paths.h"

#include <vector>

namespace tarvo {
namespace {

std::vector<std::string> SplitComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (IsDosSeparator(c)) {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  // The last part is added even when empty; MapDirectory drops empty parts, so doubled or trailing
  // separators do no harm.
  parts.push_back(part);
  return parts;
}

std::string JoinComponents(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

}  // namespace

bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }
bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::optional<std::string> MapDirectory(std::string_view directory, std::string_view from) {
  std::string_view path = directory;
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') path.remove_prefix(2);
  std::vector<std::string> kept;
  // After the drive is dropped, "C:MENUS" still goes on from `from`, while "C:\MENUS" starts at
  // the top.
  if (path.empty() || !IsDosSeparator(path[0])) {
    for (std::string& part : SplitComponents(from))
      if (!part.empty()) kept.push_back(part);
  }
  for (std::string& part : SplitComponents(path)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // From "a/b", "..\c" gives "a/c", but "..\..\.." finds nothing left to remove and is
      // refused.
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  return JoinComponents(kept);
}

std::string JoinDirectory(std::string_view menu_directory, std::string_view relative) {
  if (relative.empty()) return std::string(menu_directory);
  return std::string(menu_directory) + "/" + std::string(relative);
}

}  // namespace tarvo
