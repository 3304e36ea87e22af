// Taking a change of the tree back (undo) and putting it in again (redo),
// from the tree's history (history.h), all or nothing through the engine: a
// TreeReplace writes the former bytes back and removes what the change made,
// under the tree's lock; files it makes anew get their owner, group and mode
// again. Each is itself an entry of the history.
//
// Which change: the history's entries, oldest first, say what is done and
// what is taken back (HistoryState): a change is done; an undo of it takes it
// back, a redo puts it in again; a new change leaves nothing to redo. Undo
// takes back the newest change done, redo puts in the newest taken back; each
// reverses the entry that last made the tree as it is (the change itself or
// its last redo; for a redo, the last undo), whose files must hold exactly
// what that entry left, or nothing is written.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "changes/history.h"
#include "platform/files/file_system.h"

namespace tarvo {

struct HistoryState {
  std::vector<long> done;    // changes in place, in the order they were made (or made again)
  std::vector<long> undone;  // changes taken back, the newest last
  std::map<long, long> last_doer, last_undoer;  // change -> the entry that last made it, or took it back
  bool dropped = false;  // the history has dropped older entries
};
HistoryState StateOf(const std::vector<HistoryEntry>& entries);

enum class TakeBackOutcome { kDone, kRefused, kTrouble };
struct TakeBackResult {
  TakeBackOutcome outcome = TakeBackOutcome::kTrouble;
  std::string line;  // what was done, or why not
};

// Undoes (redo false) or redoes the newest change, the caller holding the
// tree's TreeLock and the history settled.
TakeBackResult TakeBack(FileSystem& tree, std::string_view program, bool redo);

}  // namespace tarvo
