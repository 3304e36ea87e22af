// A pause on the terminal's normal screen, between a command the shell ran and
// the shell taking the screen back: what the command printed stays readable
// until the user presses a key.
#pragma once

#include <string_view>

namespace tarvo {

// Writes line at the start of a fresh line of the normal screen (a command's
// last line without its line end is not overwritten), then waits for one key
// (a whole escape sequence counts as one) with the terminal's modes put back
// afterwards. Keys typed while the command ran are dropped first, so they do
// not dismiss the line unread. Returns at once when in_fd is not a terminal;
// end of input or an error ends the wait.
void ShowLineAndWaitForKey(int in_fd, int out_fd, std::string_view line);

}  // namespace tarvo
