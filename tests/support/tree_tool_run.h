// Runs tarvo-tree in-process on a directory, its output kept.
#pragma once

#include <string>
#include <vector>

namespace tarvo::test {

struct ToolRun {
  int status;
  std::string out, err;
};

// tarvo-tree -C dir arguments..., with input as its standard input.
ToolRun Tool(const std::string& dir, std::vector<std::string> arguments, const std::string& input = "");

}  // namespace tarvo::test
