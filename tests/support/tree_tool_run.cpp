/*
 * Runs the tree tool on string streams instead of the process's own, and rewrites script and menu
 * files in a test's directory.
 */
#include "support/tree_tool_run.h"

#include <sstream>

#include "tree/tree_tool.h"

namespace tarvo::test {

ToolRun Tool(const std::string& dir, std::vector<std::string> arguments, const std::string& input) {
  // The directory option goes ahead of the caller's arguments, and no program name stands before
  // it.
  arguments.insert(arguments.begin(), {"-C", dir});
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = RunTreeTool(arguments, in, out, err);
  return {status, out.str(), err.str()};
}

void SampleScriptLine3(const TempDir& dir, const std::string& line) {
  std::string script = dir.Read("C.SCR");
  // Four characters are replaced, so the line keeps its "\r\n"; a script without that line makes
  // replace throw std::out_of_range.
  script.replace(script.find("date\r\n"), 4, line);
  dir.Write("C.SCR", script);
}

const char* const kSampleDateUtcLines =
    "C. Date and files (script): script C.SCR\n"
    "    @@ -1,6 +1,6 @@\n"
    "     C:\n"
    "     cd \\WORK\n"
    "    -date\n"
    "    +date -u\n"
    "     ls -l\n"
    "     printf '\\nPress Enter to return to the menu. '\n"
    "     read answer\n";

void EditMenu(const TempDir& dir, const std::string& name, const std::function<void(MenuChoices&)>& edit) {
  MenuChoices choices = ParseMenuFile(dir.Read(MenuFileName(name)));
  // Works on the parsed copy, so an edit that throws leaves the file as it was.
  edit(choices);
  dir.Write(MenuFileName(name), PackMenuFile(choices));
}

}  // namespace tarvo::test
