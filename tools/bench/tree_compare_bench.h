// tarvo-tree diff and merge of the full menu tree against a copy with 100
// scattered changes.
#pragma once

#include <string>

namespace bench {

struct CompareFigures {
  int changes = 0;           // made in the other tree
  double diff_ms = 0;        // diff of the full tree against the changed copy (median)
  double merge_ms = 0;       // merge of the changes into a tree just written (median), its writes included
  double merge_synced_ms = 0;  // the same into a tree synced to disk before the timing
  double merge_max_ms = 0;   // the slowest merge of either kind
};

CompareFigures MeasureCompare(const std::string& work_root, int runs);

}  // namespace bench
