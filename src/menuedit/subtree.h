// The files below a choice: the menu files of its sub-tree and the scripts of
// their choices, all named after the letters of the choice's path.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "changes/tree_change.h"
#include "platform/files/file_system.h"

namespace tarvo {

struct SubtreeFiles {
  std::vector<std::string> menus;    // as stored on disk
  std::vector<std::string> scripts;
};

// The files of the sub-tree whose base name is base (SubMenuName of the choice):
// base + nothing or letters A-T. Names are matched exactly, never by a wildcard
// alone, so that another menu's files (DATA.VAR beside D.VAR) are never caught.
// Menus are at most two letters deep, scripts three.
SubtreeFiles ListSubtree(FileSystem& files, std::string_view base);

// What a move or a delete does with the files of a sub-tree.
struct SubtreePlan {
  std::vector<std::string> removed;                            // files that go
  std::vector<std::pair<std::string, std::string>> renamed;  // (name, new name)
  // Two files whose names differ only in letter case: the change is refused, so
  // that neither is merged into the other or lost.
  std::optional<std::pair<std::string, std::string>> case_pair;
};

// A delete: every file of the sub-tree goes, menus first.
SubtreePlan PlanDeletion(FileSystem& files, std::string_view base);
// A move: every file of the sub-tree takes new_letter at position (0-based),
// menus first; a leftover file of a new name (from an earlier choice at that
// letter) goes.
SubtreePlan PlanMove(FileSystem& files, std::string_view base, size_t position, char new_letter);

// The all-or-nothing change of the plan's files together with the menu file,
// which is to hold menu_after when saved.
TreeChange MakeTreeChange(FileSystem& files, const SubtreePlan& plan, std::string what, std::string menu_file,
                          std::string menu_after);

}  // namespace tarvo
