// The files below a choice: the menu files of its sub-tree and the scripts of
// their choices, all named after the letters of the choice's path.
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tarvo {

struct SubtreeFiles {
  std::vector<std::string> menus;    // as stored on disk
  std::vector<std::string> scripts;
};

// True when stem is base followed by letters A-T only, at most max_length long in all.
bool IsSubtreeStem(std::string_view stem, std::string_view base, size_t max_length);

// The files of the sub-tree whose base name is base (SubMenuName of the choice):
// base + nothing or letters A-T. Names are matched exactly, never by a wildcard
// alone, so that another menu's files (DATA.VAR beside D.VAR) are never caught.
// Menus are at most two letters deep, scripts three.
SubtreeFiles ListSubtree(FileSystem& files, std::string_view base);

// Renames every file of the sub-tree so that the letter at position (0-based)
// takes new_letter, deleting leftover files of the new names first. On failure
// the renames already made are undone and false is returned.
bool RenameSubtree(FileSystem& files, std::string_view base, size_t position, char new_letter);
// Undoes a successful RenameSubtree (when what follows it fails).
bool RenameSubtreeBack(FileSystem& files, std::string_view base, size_t position, char new_letter);
// Deletes every file of the sub-tree, menus first; stops at the first failure (false).
bool DeleteSubtree(FileSystem& files, std::string_view base);

}  // namespace tarvo
