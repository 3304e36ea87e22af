#include "platform/terminal_capabilities.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace tarvo {
namespace {

std::string StringCapability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

}  // namespace

TerminalCapabilities ReadTerminalCapabilities(int fd) {
  TerminalCapabilities caps;
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK) return caps;
  caps.known = true;
  caps.colors = tigetnum("colors");
  if (caps.colors < 0) caps.colors = 0;
  caps.cursor_shape_template = StringCapability("Ss");
  caps.reset_cursor_shape = StringCapability("Se");
  caps.restore = StringCapability("sgr0") + StringCapability("cnorm") + caps.reset_cursor_shape +
                 StringCapability("rmkx") + StringCapability("rmcup");
  // curses reads the description again when it starts; this copy has done its job.
  del_curterm(cur_term);
  return caps;
}

std::string CursorShapeSequence(const std::string& shape_template, int shape) {
  if (shape_template.empty()) return {};
  const char* bytes = tiparm(shape_template.c_str(), shape);
  return bytes ? std::string(bytes) : std::string();
}

}  // namespace tarvo
