// Runs tarvo-tree in-process on a directory, its output kept; edits a tree
// for a test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "formats/menu_file.h"
#include "support/headless.h"

namespace tarvo::test {

struct ToolRun {
  int status;
  std::string out, err;
};

// tarvo-tree -C dir arguments..., with input as its standard input.
ToolRun Tool(const std::string& dir, std::vector<std::string> arguments, const std::string& input = "");

// The sample tree's script C.SCR with its third line, "date", made line.
void SampleScriptLine3(const TempDir& dir, const std::string& line);
// What diff (and merge) print of that change to "date -u".
extern const char* const kSampleDateUtcLines;

// The menu file of the name in dir, read, edited and written again.
void EditMenu(const TempDir& dir, const std::string& name, const std::function<void(MenuChoices&)>& edit);

}  // namespace tarvo::test
