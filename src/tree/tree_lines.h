// Script lines compared and merged a whole line at a time: which lines two
// versions share, a unified diff of them, and a three-way merge.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvo {

using Lines = std::vector<std::string>;

// The pairs (index in a, index in b) of a longest run of lines both share, in order.
std::vector<std::pair<size_t, size_t>> SharedLines(const Lines& a, const Lines& b);

// The hunks of a unified diff ("@@ -1,3 +1,3 @@", then " ", "-" and "+"
// lines) with up to context unchanged lines around each change; the lines as
// given (the caller makes them printable).
Lines UnifiedDiff(const Lines& a, const Lines& b, size_t context = 3);

// A line both sides changed differently since base.
struct LineConflict {
  size_t line;  // 1-based, in base (one past its end for lines added at the end)
  std::string base, mine, theirs;  // the lines there, joined by newlines
};

// Both sides' changes of base: a line removed on one side goes, lines added
// on one side come in where they were added. None, with every place both
// changed differently, when they collide.
std::optional<Lines> MergeLines(const Lines& base, const Lines& mine, const Lines& theirs,
                                std::vector<LineConflict>& conflicts);
// The same, every collision settled one way: the lines of mine there, or of
// theirs when take_theirs. The collisions are listed all the same.
Lines MergeLinesTaking(const Lines& base, const Lines& mine, const Lines& theirs, bool take_theirs,
                       std::vector<LineConflict>& conflicts);

}  // namespace tarvo
