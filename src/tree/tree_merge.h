// `tarvo-tree merge`: every change another tree (theirs) made since a common
// base carried into this one (mine), this one's own changes kept. The unit of
// a change is a field of a choice, a choice's letter (a move, with its
// sub-tree), a whole script line and a setup field; a unit both changed to
// different values is a conflict.
#pragma once

#include <string>
#include <vector>

#include "tree/tree_diff.h"
#include "tree/tree_import.h"
#include "tree/tree_model.h"

namespace tarvo {

struct MergeConflict {
  ChoicePath path;     // where the choice is in mine (else in base or theirs); "" for the setup
  std::string choice;  // UTF-8, as `show` names it
  std::string field;
  std::string base, mine, theirs;  // code page 437, as a difference shows them
};

struct MergeOutcome {
  TreeModel tree;  // the merged tree, when there is no conflict
  std::vector<MergeConflict> conflicts;
  std::vector<MergeConflict> settled;  // when a side is taken: every conflict, each settled for it
};

// The side every conflict is settled for: none (they stay conflicts), mine or theirs.
enum class MergeSide { kNeither, kMine, kTheirs };

// With a side taken, each unit both changed gets that side's value: a field,
// a letter, a script line, a setup field; a choice removed on one side and
// changed on the other (or below it) stays or goes as that side has it; of two
// choices at one letter that side's stays; a choice left without its menu goes.
MergeOutcome MergeTrees(const TreeModel& base, const TreeModel& mine, const TreeModel& theirs,
                        const DiffOptions& options, MergeSide take = MergeSide::kNeither);

// "D. Games / C. Chess: title: base "Chess", mine "Chess 2", theirs "Chess 3"".
std::string ConflictLine(const MergeConflict& conflict);

// The files that make mine the merged tree: those to write (stored name,
// bytes, whether a file of that name is there now) and those to remove. A
// file whose contents stay is not written.
struct MergeFiles {
  std::vector<TreeFileWrite> writes;
  std::vector<std::string> removes;
};
MergeFiles FilesOfMerge(const TreeSnapshot& mine, const TreeModel& mine_model, const TreeModel& merged);

}  // namespace tarvo
