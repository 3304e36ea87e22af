// `tarvo-tree log`, `undo` and `redo`: the tree's history (changes/history.h)
// listed and shown, and its newest change taken back or put in again.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "changes/history.h"
#include "changes/tree_lock.h"
#include "platform/files/file_system.h"

namespace tarvo {

// One line an entry, newest first: number, time, user, program, what (a
// change taken back is marked so).
std::string HistoryListText(const std::vector<HistoryEntry>& entries);
std::string HistoryListJson(const std::vector<HistoryEntry>& entries);

// `log` with its options (--json; --off, --on, --keep=N, --keep-bytes=N set
// the history's settings) and at most one entry number: 0 shown, 1 no such
// entry, 2 trouble.
int RunLog(FileSystem& files, const std::vector<std::string>& options, const std::vector<std::string>& operands,
           std::ostream& out, std::ostream& err);
// `undo` or `redo`, the lock held and the tree settled: 0 done, 1 refused, 2 trouble.
int RunTakeBack(FileSystem& files, bool redo, std::ostream& out, std::ostream& err);

}  // namespace tarvo
