// `tarvo-tree diff`: what changed from one tree to another, a line per
// difference in tree order: a choice's field, a choice added, removed or moved
// to another letter with its sub-tree, a script's lines, a setup field.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formats/setup_file.h"
#include "tree/tree_lines.h"
#include "tree/tree_model.h"

namespace tarvo {

struct DiffOptions {
  bool passwords = false;  // show them as stored instead of ********
};

// The field a difference is in, besides a record's fields and the setup's.
inline constexpr std::string_view kLetterField = "letter";   // the choice moved to another letter
inline constexpr std::string_view kChoiceField = "choice";   // the choice was added or removed
inline constexpr std::string_view kScriptField = "script";   // the script's lines
inline constexpr std::string_view kSetupName = "setup";      // the setup as a whole (present or missing, its bytes)

struct TreeDifference {
  ChoicePath path;     // "" for the setup
  std::string choice;  // UTF-8: the choice as `show` names it, with its menus; tarvo.cfg for the setup
  std::string_view field;
  std::string before, after;  // code page 437; "" for none (a choice added or removed has no value on one side)
  bool texts = false;         // before and after are texts of the files (shown quoted)
  Lines script_diff;          // for the script: its unified diff
};

// One unit of the setup record a difference or a merge deals with: a field, or one colour cell.
struct SetupUnit {
  std::string name;  // "banner_title", "colors[3]"
  size_t offset, width;
  bool password;
};
const std::vector<SetupUnit>& SetupUnits();

// A choice whose record and sub-tree are the same under another letter of the
// same menu: moved there (from path -> to path).
using Moves = std::map<ChoicePath, ChoicePath>;
Moves FindMoves(const TreeModel& from, const TreeModel& to);
// The model with the moved choices and their sub-trees at their new letters.
// A choice that stood at a new letter goes; displaced lists them.
TreeModel WithMoves(const TreeModel& from, const Moves& moves, std::vector<ChoicePath>* displaced = nullptr);
// The record and sub-tree of path in a equal those of path_b in b.
bool SameSubtree(const TreeModel& a, const ChoicePath& path, const TreeModel& b, const ChoicePath& path_b);

// How a choice added or removed is named: "program", "menu D.VAR, with 3 choices below".
std::string ChoiceSummary(const TreeModel& model, const ChoicePath& path);
// A field's value as shown: a password as ******** unless asked for.
std::string ShownValue(std::string_view value, bool password, const DiffOptions& options);
// The kind of a choice as a difference shows it: its word, or the Kind byte itself.
std::string KindShown(const MenuChoice& choice, const MenuChoice& other);

std::vector<TreeDifference> DiffTrees(const TreeModel& before, const TreeModel& after, const DiffOptions& options);

// One line per difference ("D. Games / C. Chess: title "Chess" -> "Chess 2""),
// a script's diff indented under its line; all in UTF-8.
std::string DifferenceLine(const TreeDifference& difference);
std::string DiffText(const std::vector<TreeDifference>& differences);
std::string DiffJson(const std::vector<TreeDifference>& differences);

}  // namespace tarvo
