// `tarvo-tree move` and `copy`: a choice taken to a free letter of any menu of
// the tree, with every file below it renamed (or copied) after its new path.
// The editor's F7 moves a choice within its own menu; this moves it anywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"
#include "tree/tree_import.h"
#include "tree/tree_model.h"

namespace tarvo {

// A move leaves nothing at the choice's former path; a copy leaves it as it was.
enum class ChoiceTransfer { kMove, kCopy };

// "move" or "copy": the command, and the word of its lines.
std::string_view TransferName(ChoiceTransfer how);

// A choice's path as the command line gives it: one to three letters A-T, in
// either letter case ("ac" is AC). None for anything else.
std::optional<ChoicePath> ParseChoicePath(std::string_view text);

// The files that put the choice at from to at to: the menus with its record,
// every file below it under its new name, and (for a move) its former files
// gone. Files that an earlier choice at the target letter left at the names
// the choice needs go as well, so that its sub-tree there is its own.
struct TransferFiles {
  std::vector<TreeFileWrite> writes;
  std::vector<std::string> removes;
  size_t below = 0;  // how many files below the choice follow it
};

// What the tree tool plans: the files, or (none) the one line that says why
// the move is refused.
std::optional<TransferFiles> PlanTransfer(const TreeSnapshot& tree, const TreeModel& model, ChoiceTransfer how,
                                          const ChoicePath& from, const ChoicePath& to, std::string& refusal);

// Writes a planned move or copy as one change of the tree, all or nothing,
// under the tree's lock the caller holds: every move and copy of the tree tool
// is written here and nowhere else. False with the reason in why.
bool WriteTransfer(FileSystem& files, const TransferFiles& plan, ChoiceTransfer how, std::string& why);

}  // namespace tarvo
