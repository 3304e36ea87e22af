/*
 * Loads the terminal's terminfo description and copies what it says into a plain
 * TerminalCapabilities value, then builds byte sequences from that copy. ReadTerminalCapabilities
 * has to come first: it loads the description, reads it through the small lookup helpers and frees
 * it again. A string the description lacks is stored as empty, so expanding it or joining it into
 * a longer sequence adds nothing. UseMouse fills in the mouse strings, and EnterSequence and
 * LeaveSequence include them only when it has run before.
 */
#include "platform/terminal_capabilities.h"

#include <term.h>

#include <cstdlib>
#include <string_view>
#include <utility>

// The description's own names for its strings are macros; ours are members.
#undef carriage_return
#undef clear_screen
#undef back_color_erase
#undef column_address
#undef cursor_address
#undef cursor_down
#undef cursor_invisible
#undef cursor_left
#undef cursor_normal
#undef cursor_right
#undef cursor_up
#undef erase_chars
#undef row_address

namespace tarvo {
namespace {

// Padding ($<5>, $<2/>) delays slow hardware terminals; output that is sent
// in one write goes without it.
std::string WithoutPadding(const char* value) {
  // "ab$<5>c" becomes "abc". A "$<" with no closing '>' is not padding and is kept byte for byte.
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end != '\0' && *end != '>') ++end;
      if (*end == '>') {
        // p now stands on the '>', and the loop's own ++p steps past it.
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

std::string StringCapability(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr has two failure results: null for a string the terminal lacks, and (char*)-1 for a
  // name that is not a string capability. Neither may be dereferenced, and both become empty here.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(value);
}

// tigetflag gives 0 for an absent flag and -1 for a name that is not a flag; both count as false.
bool FlagCapability(const char* name) { return tigetflag(name) > 0; }

std::vector<KeySequence> KeySequences() {
  using K = TerminalKey;
  // Several names may lead to one key, as khome, ka1 and kfnd do to kHome. The result keeps the
  // table's order, and two names with the same bytes give two entries.
  const std::pair<const char*, TerminalKey> names[] = {
      {"kcuu1", K::kUp},     {"kcud1", K::kDown},   {"kcub1", K::kLeft},    {"kcuf1", K::kRight},
      {"khome", K::kHome},   {"kend", K::kEnd},     {"ka1", K::kHome},      {"kc1", K::kEnd},
      // Find and Select sit where Home and End are on a VT220's keypad.
      {"kfnd", K::kHome},    {"kslt", K::kEnd},     {"kich1", K::kInsert},  {"kdch1", K::kDelete},
      {"kcbt", K::kBackTab}, {"kent", K::kEnter},   {"kbs", K::kBackspace}, {"kf1", K::kF1},
      {"kf2", K::kF2},       {"kf3", K::kF3},       {"kf4", K::kF4},        {"kf5", K::kF5},
      {"kf6", K::kF6},       {"kf7", K::kF7},       {"kf8", K::kF8},        {"kf9", K::kF9},
      {"kf10", K::kF10},     {"kf11", K::kOther},   {"kf12", K::kOther},    {"kpp", K::kOther},
      {"knp", K::kOther},    {"kb2", K::kOther},    {"ka3", K::kOther},     {"kc3", K::kOther},
  };
  std::vector<KeySequence> keys;
  for (const auto& [name, key] : names) {
    std::string bytes = StringCapability(name);
    if (!bytes.empty()) keys.push_back({std::move(bytes), key});
  }
  return keys;
}

}  // namespace

TerminalCapabilities ReadTerminalCapabilities(const char* term_name, int fd) {
  TerminalCapabilities caps;
  int error = 0;
  // With an error pointer setupterm returns on failure; given null instead, it would print a
  // message and end the program.
  if (setupterm(term_name, fd, &error) != 0) return caps;
  caps.known = true;
  // For a null name setupterm looks at TERM itself, so the same variable supplies the name
  // recorded here.
  const char* name = term_name ? term_name : std::getenv("TERM");
  caps.name = name ? name : "";
  caps.colors = tigetnum("colors");
  // tigetnum reports a missing number as a negative value; callers see 0 colors instead.
  if (caps.colors < 0) caps.colors = 0;
  caps.auto_margins = FlagCapability("am");
  caps.eats_newline = FlagCapability("xenl");
  caps.cursor_address = StringCapability("cup");
  caps.cursor_right = StringCapability("cuf");
  caps.cursor_left = StringCapability("cub");
  caps.cursor_down = StringCapability("cud");
  caps.cursor_up = StringCapability("cuu");
  caps.cursor_right1 = StringCapability("cuf1");
  caps.cursor_left1 = StringCapability("cub1");
  caps.erase_chars = StringCapability("ech");
  caps.back_color_erase = FlagCapability("bce");
  caps.column_address = StringCapability("hpa");
  caps.row_address = StringCapability("vpa");
  caps.carriage_return = StringCapability("cr");
  caps.clear_screen = StringCapability("clear");
  caps.attributes_off = StringCapability("sgr0");
  caps.bold = StringCapability("bold");
  caps.blink = StringCapability("blink");
  caps.reverse = StringCapability("rev");
  caps.underline = StringCapability("smul");
  caps.foreground = StringCapability("setaf");
  caps.background = StringCapability("setab");
  caps.line_drawing_on = StringCapability("smacs");
  caps.line_drawing_off = StringCapability("rmacs");
  caps.line_drawing_init = StringCapability("enacs");
  caps.line_drawing_map = StringCapability("acsc");
  caps.cursor_invisible = StringCapability("civis");
  caps.cursor_normal = StringCapability("cnorm");
  // Ss and Se, like BE and BD below, are extended names that many descriptions lack; they then
  // come back empty.
  caps.cursor_shape_template = StringCapability("Ss");
  caps.reset_cursor_shape = StringCapability("Se");
  caps.alternate_screen_on = StringCapability("smcup");
  caps.alternate_screen_off = StringCapability("rmcup");
  caps.keypad_on = StringCapability("smkx");
  caps.keypad_off = StringCapability("rmkx");
  caps.wrap_off = StringCapability("rmam");
  caps.wrap_on = StringCapability("smam");
  caps.paste_on = StringCapability("BE");
  caps.paste_off = StringCapability("BD");
  // Only the presence of kmous counts; its bytes are not kept.
  caps.has_mouse = !StringCapability("kmous").empty();
  caps.keys = KeySequences();
  // Everything is copied out; the description is not needed again.
  del_curterm(cur_term);
  return caps;
}

std::string ExpandCapability(const std::string& capability, int p1, int p2) {
  if (capability.empty()) return {};
  // With the common cup string ESC [ %i %p1%d ; %p2%d H, the parameters 4 and 9 give ESC [ 5 ; 10
  // H, since %i adds one to both. The result lies in the library's own buffer, so it is copied
  // before returning.
  const char* bytes = tiparm(capability.c_str(), p1, p2);
  return bytes ? std::string(bytes) : std::string();
}

std::string CursorShapeSequence(const std::string& shape_template, int shape) {
  return ExpandCapability(shape_template, shape);
}

bool UseMouse(TerminalCapabilities& caps) {
  // 1000: presses, releases and the wheel; 1006: reported as ESC [ < b ; x ; y M.
  if (!caps.has_mouse) return false;
  caps.mouse_on = "\x1b[?1000h\x1b[?1006h";
  // Switched off in the reverse order of switching on.
  caps.mouse_off = "\x1b[?1006l\x1b[?1000l";
  return true;
}

// The order of the tests matters: a tmux type in term wins even over a non-empty screen_session.
// The type "screen-256color" alone gives true, but with a non-empty tmux and no screen_session it
// gives false. Null and empty strings count the same.
bool MouseHoldsEscape(const char* term, const char* screen_session, const char* tmux) {
  const std::string_view type = term ? term : "";
  if (type.starts_with("tmux")) return false;
  if (screen_session && *screen_session != '\0') return true;
  return type.starts_with("screen") && !(tmux && *tmux != '\0');
}

std::string TerminalCapabilities::EnterSequence() const {
  return alternate_screen_on + keypad_on + wrap_off + paste_on + mouse_on + line_drawing_init;
}

// The switch to the normal screen stays last, after the modes set by EnterSequence are undone.
std::string TerminalCapabilities::LeaveSequence() const {
  // Plain attributes, visible cursor of the terminal's own shape, keypad and
  // paste and mouse mode off, wrapping on, the normal screen.
  return attributes_off + line_drawing_off + cursor_normal + reset_cursor_shape + keypad_off + paste_off +
         mouse_off + wrap_on + alternate_screen_off;
}

}  // namespace tarvo
