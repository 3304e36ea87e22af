// The full menu tree: a main menu of twenty sub-menus, each of twenty
// sub-menus whose twenty choices run scripts: 421 menus and 8,000 scripts.
// The benchmarks measure on it and the tree tool's tests round-trip it.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct FullTreeCounts {
  int menus = 0, scripts = 0;
};

// Menu names of the tree: MAINMENU, A..T, AA..TT.
std::vector<std::string> FullTreeMenuNames();
// Writes the tree into dir, made afresh (anything in it is removed first).
FullTreeCounts WriteFullTree(const std::string& dir);

}  // namespace bench
