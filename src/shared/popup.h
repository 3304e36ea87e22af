// The framed window with a shadow that shows help and notices over the screen,
// waits for a key and puts the screen back exactly as it was.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shared/app_context.h"

namespace tarvo {

enum class WindowKind { kNone = 0, kHelp = 1, kError = 2 };

// What a window shows: its lines, of which the first `headings` and the last
// are centred where the program sets its other lines flush left (the menu
// editor's help); the program setup centres every line.
struct PopupText {
  std::vector<std::string> lines;
  int headings = 0;
};

// What survives between windows; owned by the caller.
struct PopupState {
  WindowKind kind = WindowKind::kHelp;
  PopupText text;
  // Waits for the closing key. Empty: the menu editor's wait (any key or a held
  // Shift, Ctrl or Alt, the clock running). The program setup plugs in its key wait.
  std::function<void()> wait_for_key;
  // Program setup: time of day (milliseconds) when the last window closed.
  std::optional<long> last_closed_ms;
};

struct PopupGeometry {
  int lines = 0, headings = 0;
  int width = 4;   // inner width
  int top = 0, left = 0;
  int height = 2;  // inner height; the box spans rows top..top+height, columns left..left+width+1
};

// The window's place and size for a popup text in the given program.
PopupGeometry PopupLayout(const PopupText& text, Program program);

// Shows popup.text as a window of popup.kind, waits for its closing key and
// puts back what it covered.
void PopupWindow(AppContext& app, PopupState& popup);

}  // namespace tarvo
