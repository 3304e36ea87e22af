// What each kind of change of a small menu tree costs the disk: the syncs it
// asks for and its time, from the start of the change to its end (for a move
// or a delete, the part after the screen too).
#pragma once

#include <string>

namespace bench {

struct ChangeCost {
  long syncs = 0;     // fsync, fdatasync and syncfs calls of one change
  double ms = 0;      // median time of one change
};

struct ChangeCosts {
  ChangeCost move;      // a sub-menu choice (its menu and its script) to a free letter: nothing put aside
  ChangeCost remove;    // a script choice deleted: its script put aside and removed
  ChangeCost no_op_import;  // import --force of the tree's own export over it
  ChangeCost small_merge;   // merge of one retitled choice
};

// The small tree: a main menu, one sub-menu, two scripts and the setup file.
ChangeCosts MeasureChangeCosts(const std::string& work_root, int runs);

}  // namespace bench
