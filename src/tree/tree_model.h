// A menu tree as its choices, for comparing, merging and searching trees: every
// choice reached from the main menu by its path of letters, with its record
// and, for a script, its lines. A tree is read from a menu directory or from
// an export file alike.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/menu_file.h"
#include "tree/tree_files.h"

namespace tarvo {

// One choice with what its own files hold.
struct TreeNode {
  MenuChoice choice;
  // A script choice's lines (code page 437, without line ends); none when it
  // is no script or its file is missing or unreadable.
  std::optional<std::vector<std::string>> script;
  std::string script_bytes;  // the script file as stored, kept when the lines do not change
  bool operator==(const TreeNode& other) const { return choice == other.choice && script == other.script; }
};

// The letters of a choice's path from the main menu: "D" is choice D of the
// main menu, "DC" choice C of D.VAR, "DCA" choice A of DC.VAR. They are also
// the base name of the choice's sub-menu and script, and in byte order they
// list the tree as a walk from the main menu does.
using ChoicePath = std::string;

struct TreeModel {
  std::map<ChoicePath, TreeNode> nodes;
  std::optional<std::string> setup;  // tarvo.cfg's bytes, when the tree has one
  std::string setup_name;            // its stored name
};

// The choices reached from the main menu (a menu too large to read whole as
// the programs read it).
TreeModel ModelOfTree(const TreeSnapshot& tree);

// The menu path a choice is in: "" for the main menu.
inline ChoicePath ParentOf(const ChoicePath& path) { return path.substr(0, path.size() - 1); }
// The menu level of the choice's menu: 0 for the main menu's choices.
inline int LevelOf(const ChoicePath& path) { return static_cast<int>(path.size()) - 1; }
// below is path itself or lies in its sub-tree.
inline bool InSubtree(const ChoicePath& below, const ChoicePath& path) { return below.rfind(path, 0) == 0; }
// Where the sub-tree of path ends in the model's order.
std::map<ChoicePath, TreeNode>::const_iterator SubtreeEnd(const TreeModel& model, const ChoicePath& path);

// A choice as `show` names it, with the menus above it: "D. Games / C. Chess".
// The titles are taken from the first model that has each choice.
std::string ShownPath(const ChoicePath& path, const TreeModel& first, const TreeModel* second = nullptr);

// A tree from a menu directory, or from an export file when path is no
// directory. None, with the reason in why, when it cannot be read.
std::optional<TreeSnapshot> ReadTreeAt(const std::string& path, std::string& why);

}  // namespace tarvo
