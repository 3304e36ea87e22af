// DOS-style directories as the menu shell takes them: paths below the menu
// directory, whichever separator they use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

// "\\" and "/" both separate.
bool IsDosSeparator(char c);
bool IsDriveLetter(char c);

// A DOS-style directory as a path below the menu directory: components joined
// by "/", "" for the menu directory itself. Backslashes and slashes both
// separate; a drive ("C:") is dropped, since there is one file system; a leading
// separator starts at the menu directory, otherwise the path goes on from
// `from` (itself such a relative path). None when ".." would climb out of the
// menu directory.
std::optional<std::string> MapDirectory(std::string_view directory, std::string_view from = {});
// The menu directory joined with a path MapDirectory gave.
std::string JoinDirectory(std::string_view menu_directory, std::string_view relative);

}  // namespace tarvo
