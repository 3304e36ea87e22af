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

void EditMenu(const TempDir& dir, const std::string& name, const std::function<void(MenuChoices&)>& edit) {
  MenuChoices choices = ParseMenuFile(dir.Read(MenuFileName(name)));
  edit(choices);
  dir.Write(MenuFileName(name), PackMenuFile(choices));
}

}  // namespace tarvo::test
