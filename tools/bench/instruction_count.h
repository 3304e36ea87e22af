// Instructions a key, counted by valgrind's callgrind: a count that the load
// of a shared machine does not move, unlike the processor time.
#pragma once

#include <string>

#include "terminal_bench.h"

namespace bench {

struct KeyInstructions {
  double instructions = 0;  // a key, the same window with no key taken away
  double allocations = 0;   // calls of malloc, calloc and realloc a key, counted alike
};

// The program under callgrind in a fresh session: the counters zeroed after
// the first screen (and typing_start), keys keys of the cycle (moves, or
// typing), each answered before the next, and the counters read; then a
// second session with the same window and no key. valgrind is its path
// (callgrind_control is taken from beside it).
KeyInstructions InstructionsPerKey(const TerminalProgram& program, const TerminalBenchOptions& options,
                                   const std::string& valgrind, int keys, bool typing);

}  // namespace bench
