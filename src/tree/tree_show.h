// `tarvo-tree show`: the whole tree from the main menu down, as an indented
// outline for people or as JSON for scripts.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tree/tree_files.h"

namespace tarvo {

struct ShowOptions {
  bool passwords = false;  // show them as stored instead of ********
};

constexpr std::string_view kHiddenPassword = "********";

// The tree as shown; every text in UTF-8. state: "" when the file is as it
// should be, else "missing", "unreadable" or (a menu without choices) "empty".
struct ShownScript {
  std::string file, state;
  std::vector<std::string> lines;
};

struct ShownMenu;

struct ShownChoice {
  std::string letter, title;
  std::string kind;       // menu, program, script, undecided, or other (kind_code then holds it)
  std::string kind_code;
  std::string password;   // empty, ******** or as stored
  // Programs (and undecided or other kinds): all five; scripts: return_flag.
  std::string drive, directory, command, parameter, return_flag;
  std::unique_ptr<ShownMenu> menu;    // menu choices above the deepest level
  std::optional<ShownScript> script;  // script choices
};

struct ShownMenu {
  std::string file, state;
  std::vector<ShownChoice> choices;
};

ShownMenu ShownTree(const TreeSnapshot& tree, const ShowOptions& options);

std::string ShowTreeJson(const TreeSnapshot& tree, const ShowOptions& options);
std::string ShowTreeOutline(const TreeSnapshot& tree, const ShowOptions& options);

}  // namespace tarvo
