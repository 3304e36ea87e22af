// The bytes sent after another program ran, checked against the descriptions
// of the terminals they go to: what each must put back, and what each
// terminal does not know (a complaint in st or kitty, or text a screen reader
// speaks on the linux console, in screen or on a VT100).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/terminal/terminal_capabilities.h"

namespace tarvo {
namespace {

struct ResetCase {
  const char* term;
  int rows;
  std::vector<std::string> has;    // each must be sent
  std::vector<std::string> lacks;  // none may be
};

// Sent to no terminal: the default colour OSCs (no description has them), the
// cursor shape 0, DECNKM, and the mouse encodings that change nothing while
// no tracking is on.
const std::vector<std::string> kNowhere = {"\x1b]110", "\x1b]111", "\x1b[0 q", "\x1b[?1005l", "\x1b[?1015l",
                                           "\x1b[?1016l"};

const ResetCase kCases[] = {
    {"xterm-256color", 25,
     {"\x1b[!p", "\x1b[?6l", "\x1b[1;25r", "\x1b[4l", "\x1b[?5l", "\x1b[?69l", "\x1b[?7h", "\x1b[?1l\x1b>", "\x1b[?1000l",
      "\x1b[?1002l", "\x1b[?1003l", "\x1b[?1006l", "\x1b[?2004l", "\x1b[?25h", "\x1b]104\a", "\x1b(B"},
     {"\x1b[?66l", "\x1b[?9l", "\x1b[?1001l"}},
    {"xterm-256color", 40, {"\x1b[1;40r"}, {"\x1b[1;25r"}},
    {"xterm", 25, {"\x1b[!p", "\x1b[?6l", "\x1b[1;25r", "\x1b[?7h", "\x1b(B"}, {"\x1b]104"}},
    {"tmux-256color", 25,
     {"\x1b[?6l", "\x1b[1;25r", "\x1b[4l", "\x1b[?7h", "\x1b[?1l\x1b>", "\x1b[?1000l", "\x1b[?1002l", "\x1b[?1006l",
      "\x1b[?2004l", "\x1b[?25h", "\x1b(B"},
     {"\x1b]104", "\x1b[?5l", "\x1b[?69l", "\x1b[?66l", "\x1b[?9l", "\x1b[!p"}},
    {"screen", 25,
     {"\x1b[?6l", "\x1b[1;25r", "\x1b[4l", "\x1b[?7h", "\x1b[?1000l", "\x1b[?25h", "\x0f"},
     {"\x1b]", " q", "\x1b[?2004", "\x1b[?5l", "\x1b[?66l", "\x1b[!p"}},
    {"linux", 25,
     {"\x1b[?6l", "\x1b[1;25r", "\x1b[4l", "\x1b[?7h", "\x1b[?5l", "\x1b[?1000l", "\x1b[?25h", "\x1b]R", "\x1b(B"},
     {"\x1b]1", " q", "\x1b[?2004", "\x1b[?1002", "\x1b[?1003", "\x1b[?66l", "\x1b[?9l", "\x1b>"}},
    {"st-256color", 25,
     {"\x1b[?6l", "\x1b[1;25r", "\x1b[4l", "\x1b[?5l", "\x1b[?7h", "\x1b[?1000l", "\x1b[?1006l", "\x1b[?2004l",
      "\x1b(B"},
     {"\x1b[?66l", "\x1b[?1001l", "\x1b[!p"}},
    {"xterm-kitty", 25,
     {"\x1b[?6l", "\x1b[1;25r", "\x1b[4l", "\x1b[?5l", "\x1b[?7h", "\x1b[?1l", "\x1b[?1000l", "\x1b[?1006l"},
     {"\x1b[?9l", "\x1b[?1001l", "\x1b[?66l"}},
    {"vt100", 25,
     {"\x1b[?6l", "\x1b[1;25r", "\x1b[?7h", "\x1b[?1l\x1b>", "\x0f"},
     {"\x1b[4l", "\x1b[?25", "\x1b[?1000", "\x1b[?2004", "\x1b]", " q"}},
};

std::string Visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      out += "\\E";
    } else if (c < 0x20) {
      out += '^';
      out += static_cast<char>(c + '@');
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

TEST(ProgramReset, SaysOnlyWhatEachTerminalKnowsAndPutsBackWhatSpoilsTheMenu) {
  for (const ResetCase& c : kCases) {
    SCOPED_TRACE(c.term);
    const TerminalCapabilities caps = ReadTerminalCapabilities(c.term, -1);
    if (!caps.known) {
      // xterm-kitty comes with kitty-terminfo, the others with ncurses-base and ncurses-term.
      std::printf("note: no terminfo entry for %s is installed: not tested\n", c.term);
      continue;
    }
    // After the command: the modes, (the failure line,) the margins, then the
    // program's own modes as it takes the terminal.
    const std::string modes = ProgramModesReset(caps), margins = ProgramMarginsReset(caps, c.rows);
    const std::string reset = modes + margins + caps.EnterSequence();
    std::printf("reset for %-15s %s\n", c.term, Visible(reset).c_str());
    for (const std::string& bytes : c.has) EXPECT_NE(reset.find(bytes), std::string::npos) << Visible(bytes);
    for (const std::string& bytes : c.lacks) EXPECT_EQ(reset.find(bytes), std::string::npos) << Visible(bytes);
    for (const std::string& bytes : kNowhere) EXPECT_EQ(reset.find(bytes), std::string::npos) << Visible(bytes);
    // On the normal screen the cursor stays where the command's output ended:
    // the region's reset is wrapped in the saved cursor, and origin mode
    // (which a saved cursor brings back) is turned off on the alternate screen,
    // and on the normal one only by the soft reset, which keeps the cursor in
    // place; that goes first, so the explicit resets after it have the last word.
    EXPECT_EQ(reset.find("\x1b[!p"), modes.starts_with("\x1b[!p") ? 0 : std::string::npos) << "soft reset first";
    EXPECT_EQ((modes + margins).find("\x1b[?6l"), std::string::npos) << "origin mode's reset moves the cursor";
    EXPECT_EQ(modes.find("\x1b[1;"), std::string::npos) << "the scroll region's reset moves the cursor";
    EXPECT_TRUE(margins.starts_with("\x1b" "7") && margins.ends_with("\x1b" "8")) << Visible(margins);
    EXPECT_GT(reset.find("\x1b[?6l"), reset.find(caps.alternate_screen_on)) << "origin mode off on our own screen";
  }
}

}  // namespace
}  // namespace tarvo
