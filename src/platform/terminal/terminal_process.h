// Other programs: a command run for the menu shell, and a program started in
// place of this one. The caller gives the terminal back around them. And the
// pause on the terminal's normal screen after a command that failed: what the
// command printed stays readable until the user presses a key.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"

namespace tarvo {

// Runs `/bin/sh -c command` in the run's directory with the signal handling
// the program was started with and the environment ChildEnvironment makes,
// while this program ignores Ctrl+C and Ctrl+\. When this program is the
// terminal's foreground (terminal_fd), the child runs as its own process
// group in the foreground and the terminal comes back afterwards; a child
// stopped by Ctrl+Z is continued, since there is no job to come back to. The
// result is the command's exit status; 127 when it could not start, 128 + n
// when signal n ended it.
int RunShellCommand(const CommandRun& run, int terminal_fd);

// execv(path) with the start signal state back; returns only when that failed.
void ExecInPlace(const std::string& path);

// Writes line at the start of a fresh line of the normal screen (a command's
// last line without its line end is not overwritten), then waits for one key
// (a whole escape sequence counts as one) with the terminal's modes put back
// afterwards. Keys typed while the command ran are dropped first, so they do
// not dismiss the line unread. Returns at once when in_fd is not a terminal;
// end of input or an error ends the wait.
void ShowLineAndWaitForKey(int in_fd, int out_fd, std::string_view line);

}  // namespace tarvo
