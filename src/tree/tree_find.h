// `tarvo-tree find`: the choices whose title, command, directory or script
// lines hold a text, letter case aside, with code page 437 read as Unicode.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tree/tree_model.h"

namespace tarvo {

struct FoundChoice {
  ChoicePath path;
  std::string choice;  // UTF-8, as `show` names it
  std::string where;   // "title", "command", "directory", "script line 3"
  std::string text;    // code page 437: the field or line that holds it
};

// text is UTF-8. Each choice once, at the first place that holds the text, in tree order.
std::vector<FoundChoice> FindInTree(const TreeModel& tree, std::string_view text);

// "D. Games / C. Chess: script line 3 "cd \CHESS"".
std::string FoundLine(const FoundChoice& found);

}  // namespace tarvo
