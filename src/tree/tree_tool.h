// The tarvo-tree command line: which command runs on which directory with
// which options, and what it writes and returns.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarvo {

constexpr std::string_view kTreeToolName = "tarvo-tree";

// Runs the command of the arguments (without the program name). Exit status:
// 0 done (check: no problem), 1 problems found or the work failed, 2 wrong usage
// or a directory that cannot be read.
int RunTreeTool(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err);

std::string TreeToolUsage();

}  // namespace tarvo
