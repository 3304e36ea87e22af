// `tarvo-tree show`: the whole tree from the main menu down, as an indented
// outline for people or as JSON for scripts.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tree/tree_files.h"

namespace tarvo {

struct ShowOptions {
  bool passwords = false;  // show them as stored instead of ********
};

constexpr std::string_view kHiddenPassword = "********";

// The tree as data: the main menu with its choices, each menu choice holding
// its sub-menu and each script choice its script. Texts are UTF-8.
nlohmann::ordered_json TreeModel(const TreeSnapshot& tree, const ShowOptions& options);

std::string ShowTreeJson(const TreeSnapshot& tree, const ShowOptions& options);
std::string ShowTreeOutline(const TreeSnapshot& tree, const ShowOptions& options);

}  // namespace tarvo
