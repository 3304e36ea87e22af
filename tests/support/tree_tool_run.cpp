#include "support/tree_tool_run.h"

#include <sstream>

#include "tree/tree_tool.h"

namespace tarvo::test {

ToolRun Tool(const std::string& dir, std::vector<std::string> arguments, const std::string& input) {
  arguments.insert(arguments.begin(), {"-C", dir});
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = RunTreeTool(arguments, in, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace tarvo::test
