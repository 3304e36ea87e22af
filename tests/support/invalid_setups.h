// tarvo.cfg files that give no setup: the table the shell's refusal, the
// program setup's keeping and the reader's reasons are all tested against.
#pragma once

#include <string>
#include <vector>

#include "formats/setup_file.h"

namespace tarvo::test {

// A setup with both passwords, the one the invalid files are made from.
std::string GuardedSetupRecord();

struct InvalidSetup {
  const char* what;
  std::string fault;  // SetupFileFault's reason
  EntryKind kind;     // what holds the name
  std::string bytes;  // a regular file's content (the target's name for a link)
};
std::vector<InvalidSetup> InvalidSetups();

// Puts the case under the name tarvo.cfg in dir.
void MakeInvalidSetup(const std::string& dir, const InvalidSetup& setup);
// True when dir/name is what the case made: the same bytes, or the same kind of entry.
bool HoldsInvalidSetup(const std::string& dir, const std::string& name, const InvalidSetup& setup);

}  // namespace tarvo::test
