#include "platform/terminal/terminal_capabilities.h"

#include <term.h>

#include <algorithm>
#include <cctype>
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
#undef restore_cursor
#undef save_cursor

namespace tarvo {
namespace {

// Padding ($<5>, $<2/>) delays slow hardware terminals; output that is sent
// in one write goes without it.
std::string WithoutPadding(const char* value) {
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end != '\0' && *end != '>') ++end;
      if (*end == '>') {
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
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(value);
}

bool FlagCapability(const char* name) { return tigetflag(name) > 0; }

std::vector<KeySequence> KeySequences() {
  using K = TerminalKey;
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

// The description's strings, each copied into its member.
void ReadStrings(TerminalCapabilities& caps) {
  using C = TerminalCapabilities;
  const std::pair<std::string C::*, const char*> strings[] = {
      {&C::cursor_address, "cup"}, {&C::cursor_right, "cuf"}, {&C::cursor_left, "cub"},
      {&C::cursor_down, "cud"}, {&C::cursor_up, "cuu"}, {&C::cursor_right1, "cuf1"},
      {&C::cursor_left1, "cub1"}, {&C::erase_chars, "ech"}, {&C::column_address, "hpa"},
      {&C::row_address, "vpa"}, {&C::carriage_return, "cr"}, {&C::clear_screen, "clear"},
      {&C::scroll_region, "csr"}, {&C::attributes_off, "sgr0"}, {&C::bold, "bold"},
      {&C::blink, "blink"}, {&C::reverse, "rev"}, {&C::underline, "smul"},
      {&C::foreground, "setaf"}, {&C::background, "setab"}, {&C::original_pair, "op"},
      {&C::original_colors, "oc"}, {&C::line_drawing_on, "smacs"}, {&C::line_drawing_off, "rmacs"},
      {&C::line_drawing_init, "enacs"}, {&C::line_drawing_map, "acsc"}, {&C::cursor_invisible, "civis"},
      {&C::cursor_normal, "cnorm"}, {&C::cursor_shape_template, "Ss"}, {&C::reset_cursor_shape, "Se"},
      {&C::reset_cursor_color, "Cr"}, {&C::alternate_screen_on, "smcup"}, {&C::alternate_screen_off, "rmcup"},
      {&C::keypad_on, "smkx"}, {&C::keypad_off, "rmkx"}, {&C::wrap_off, "rmam"},
      {&C::wrap_on, "smam"}, {&C::insert_off, "rmir"}, {&C::paste_on, "BE"},
      {&C::paste_off, "BD"}, {&C::focus_off, "fd"}, {&C::save_cursor, "sc"},
      {&C::restore_cursor, "rc"},
  };
  for (const auto& [member, name] : strings) caps.*member = StringCapability(name);
  const std::string mouse_report = StringCapability("kmous");
  caps.has_mouse = !mouse_report.empty();
  caps.mouse_reports_sgr = mouse_report == "\x1b[<";
}

// Adds the modes of each ESC [ ? n ; m ... sequence in bytes that ends in h, l
// or a template's % (which picks h or l by its parameter).
void AddPrivateModes(const std::string& bytes, std::vector<int>& modes) {
  for (size_t at = bytes.find("\x1b[?"); at != std::string::npos; at = bytes.find("\x1b[?", at + 1)) {
    std::vector<int> found;
    size_t p = at + 3;
    while (p < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[p]))) {
      int mode = 0;
      while (p < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[p]))) mode = mode * 10 + (bytes[p++] - '0');
      found.push_back(mode);
      if (p < bytes.size() && bytes[p] == ';') ++p;
    }
    if (p < bytes.size() && (bytes[p] == 'h' || bytes[p] == 'l' || bytes[p] == '%'))
      modes.insert(modes.end(), found.begin(), found.end());
  }
}

// The modes named in the description's strings that set or reset modes (its
// resets and initialisations, the visible bell, the screens, the keypad, the
// margins, the mouse's and the paste's), as ESC [ ? n ; m h or l, or a template
// choosing h or l. Device attribute answers (ESC [ ? 6 c) are no modes.
std::vector<int> PrivateModesOfDescription() {
  const char* names[] = {"rs1",  "rs2",  "is1",  "is2",  "is3", "flash", "smcup", "rmcup", "civis", "cnorm",
                         "cvvis", "smkx", "rmkx", "smam", "rmam", "mgc",  "smglr", "BE",    "BD",    "XM",
                         "fe",   "fd"};
  std::vector<int> modes;
  for (const char* name : names) AddPrivateModes(StringCapability(name), modes);
  std::sort(modes.begin(), modes.end());
  modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
  return modes;
}

// Whether the description resets or initialises the terminal with the soft
// reset (ESC [ ! p), which xterm has: modes to their defaults, the cursor in place.
bool HasSoftReset() {
  for (const char* name : {"rs1", "rs2", "is1", "is2", "is3"}) {
    if (StringCapability(name).find("\x1b[!p") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

TerminalCapabilities ReadTerminalCapabilities(const char* term_name, int fd) {
  TerminalCapabilities caps;
  int error = 0;
  if (setupterm(term_name, fd, &error) != 0) return caps;
  caps.known = true;
  const char* name = term_name ? term_name : std::getenv("TERM");
  caps.name = name ? name : "";
  caps.colors = tigetnum("colors");
  if (caps.colors < 0) caps.colors = 0;
  caps.auto_margins = FlagCapability("am");
  caps.eats_newline = FlagCapability("xenl");
  caps.back_color_erase = FlagCapability("bce");
  ReadStrings(caps);
  caps.keys = KeySequences();
  caps.private_modes = PrivateModesOfDescription();
  caps.soft_reset = HasSoftReset();
  // Everything is copied out; the description is not needed again.
  del_curterm(cur_term);
  return caps;
}

std::string ExpandCapability(const std::string& capability, int p1, int p2) {
  if (capability.empty()) return {};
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
  caps.mouse_off = "\x1b[?1006l\x1b[?1000l";
  return true;
}

bool MouseHoldsEscape(const char* term, const char* screen_session, const char* tmux) {
  const std::string_view type = term ? term : "";
  if (type.starts_with("tmux")) return false;
  if (screen_session && *screen_session != '\0') return true;
  return type.starts_with("screen") && !(tmux && *tmux != '\0');
}

std::string TerminalCapabilities::EnterSequence() const {
  // Origin mode off on our own screen, where the cursor's move home costs
  // nothing (on the normal screen it would lose the place of the output).
  return alternate_screen_on + OriginModeReset(*this) + keypad_on + wrap_off + paste_on + mouse_on + line_drawing_init;
}

std::string TerminalCapabilities::LeaveSequence() const {
  // Plain attributes, visible cursor of the terminal's own shape, keypad and
  // paste and mouse mode off, wrapping on, the normal screen.
  return attributes_off + line_drawing_off + cursor_normal + reset_cursor_shape + keypad_off + paste_off +
         mouse_off + wrap_on + alternate_screen_off;
}

}  // namespace tarvo

// --- What a program may leave changed --------------------------------------------

namespace tarvo {
namespace {

bool Names(const TerminalCapabilities& caps, int mode) {
  return std::binary_search(caps.private_modes.begin(), caps.private_modes.end(), mode);
}

// Scroll margins in the VT100's form (ESC [ t ; b r): a terminal that has them
// has the VT100's origin and wrap modes too.
bool HasVt100Margins(const TerminalCapabilities& caps) {
  return caps.scroll_region.starts_with("\x1b[") && caps.scroll_region.ends_with("r");
}

// What shows a terminal to have a private mode, besides its description naming it.
enum class Evidence {
  kNamed,          // only the description naming it
  kMouse,          // the terminal reports the mouse (kmous, or XM names 1000)
  kMouseMotion,    // that, with xterm's later extensions: SGR reports (kmous ESC [ <) or bracketed paste
  kVt100Wrapping,  // those, and it wraps (am): wrapping is how the description has it
};

struct ModeReset {
  int mode;
  char final;  // h or l: the mode's state as the description has the terminal
  Evidence evidence;
};

// The private modes put back, in this order. The mouse's are its tracking modes
// and the SGR form, which the editors turn on wherever the terminal reports
// the mouse (UseMouse); the other encodings (1005, 1015, 1016) change nothing
// while no tracking is on. The linux console and screen have presses only.
constexpr ModeReset kModeResets[] = {
    {5, 'l', Evidence::kNamed},              // reverse video
    {7, 'h', Evidence::kVt100Wrapping},      // wrapping
    {69, 'l', Evidence::kNamed},             // left and right margins
    {1, 'l', Evidence::kNamed},              // cursor keys
    {66, 'l', Evidence::kNamed},             // numeric keypad
    {9, 'l', Evidence::kNamed},              // X10 mouse
    {1000, 'l', Evidence::kMouse},           // presses and the wheel
    {1001, 'l', Evidence::kNamed},           // highlight tracking
    {1002, 'l', Evidence::kMouseMotion},     // drags
    {1003, 'l', Evidence::kMouseMotion},     // all motion
    {1006, 'l', Evidence::kMouse},           // the SGR form
    {1004, 'l', Evidence::kNamed},           // focus reports
};

bool HasMode(const TerminalCapabilities& caps, const ModeReset& reset) {
  if (Names(caps, reset.mode)) return true;
  switch (reset.evidence) {
    case Evidence::kNamed: return false;
    case Evidence::kMouse: return caps.has_mouse || Names(caps, 1000);
    case Evidence::kMouseMotion:
      return (caps.has_mouse || Names(caps, 1000)) && (caps.mouse_reports_sgr || !caps.paste_on.empty());
    case Evidence::kVt100Wrapping: return HasVt100Margins(caps) && caps.auto_margins;
  }
  return false;
}

// The terminal's own strings: wrapping, insert mode, keypad, paste, cursor,
// colours, character set.
std::string ResetStrings(const TerminalCapabilities& caps) {
  std::string out = caps.wrap_on + caps.insert_off;
  out += caps.keypad_off + caps.paste_off + caps.cursor_normal + caps.reset_cursor_shape + caps.reset_cursor_color;
  out += caps.attributes_off + caps.original_pair + caps.original_colors;
  // rmacs is often sgr0's own tail (^O, ESC ( B): once is enough.
  if (out.find(caps.line_drawing_off) == std::string::npos) out += caps.line_drawing_off;
  // A terminal that designates character sets gets ASCII back as G0 (a
  // program may have left line drawing there), unless its strings did it.
  const auto designates = [](const std::string& s) { return s.find("\x1b(") != s.npos || s.find("\x1b)") != s.npos; };
  const bool uses_sets = designates(caps.attributes_off) || designates(caps.line_drawing_on) ||
                         designates(caps.line_drawing_off) || designates(caps.line_drawing_init);
  if (uses_sets && out.find("\x1b(B") == std::string::npos) out += "\x1b(B";
  return out;
}

}  // namespace

std::string ProgramModesReset(const TerminalCapabilities& caps) {
  const std::string strings = ResetStrings(caps);
  // Origin mode left on by a program would stay in the normal screen's saved
  // cursor (sc, smcup) and come back with it; the soft reset turns it off
  // without moving the cursor. The explicit resets after it still apply.
  std::string out = caps.soft_reset ? "\x1b[!p" : "";
  for (const ModeReset& reset : kModeResets) {
    if (!HasMode(caps, reset)) continue;
    const std::string bytes = "\x1b[?" + std::to_string(reset.mode) + reset.final;
    if (strings.find(bytes) == std::string::npos) out += bytes;
  }
  return out + strings;
}

std::string ProgramMarginsReset(const TerminalCapabilities& caps, int rows) {
  if (caps.scroll_region.empty() || rows <= 0) return {};
  // The region's reset sends the cursor home; the saved cursor brings it back
  // to where the command's output ended.
  return caps.save_cursor + ExpandCapability(caps.scroll_region, 0, rows - 1) + caps.restore_cursor;
}

std::string OriginModeReset(const TerminalCapabilities& caps) {
  return HasVt100Margins(caps) ? "\x1b[?6l" : "";
}

}  // namespace tarvo
