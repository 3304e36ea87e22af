// What the terminal description says, read before curses takes the terminal,
// so that a signal handler has the bytes that give the terminal back ready.
// Kept apart from the console because the terminfo header defines macros with
// everyday names (lines, columns, tab, ...).
#pragma once

#include <string>

namespace tarvo {

struct TerminalCapabilities {
  bool known = false;  // a description for $TERM was found
  int colors = 0;
  // Plain attributes, visible cursor, default cursor shape, keypad off, normal
  // screen: written by hand when the program dies of a signal.
  std::string restore;
  std::string cursor_shape_template;  // Ss (DECSCUSR); empty when the terminal lacks it
  std::string reset_cursor_shape;     // Se
};

TerminalCapabilities ReadTerminalCapabilities(int fd);

// The bytes that set the cursor shape (a DECSCUSR number) through the Ss template.
std::string CursorShapeSequence(const std::string& shape_template, int shape);

}  // namespace tarvo
