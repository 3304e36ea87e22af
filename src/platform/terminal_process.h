// Other programs: a command run for the menu shell, and a program started in
// place of this one. The caller gives the terminal back around them.
#pragma once

#include <string>

namespace tarvo {

// Runs `/bin/sh -c command` in directory with the signal handling the program
// was started with, while this program ignores Ctrl+C and Ctrl+\. The result
// is the command's exit status; 127 when it could not start, 128 + n when
// signal n ended it.
int RunShellCommand(const std::string& command, const std::string& directory);

// execv(path) with the start signal state back; returns only when that failed.
void ExecInPlace(const std::string& path);

}  // namespace tarvo
