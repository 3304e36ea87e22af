// What the terminal backend writes, read back on a pseudo-terminal and played
// into a grid the way a terminal would: after any sequence of updates it must
// show exactly the program's grid, in as few bytes as the budgets allow.
#include "platform/terminal/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/terminal_capabilities.h"
#include "platform/terminal/terminal_cells.h"

namespace tarvo {
namespace {

// A pseudo-terminal in raw mode: what is written on one side is read on the other unchanged.
class Pty {
 public:
  Pty() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    termios modes{};
    tcgetattr(slave_, &modes);
    cfmakeraw(&modes);
    tcsetattr(slave_, TCSANOW, &modes);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  bool ok() const { return master_ >= 0; }
  // Writes the bytes in one write on the program's side and returns what arrives on the other.
  std::string Carry(const std::string& bytes) {
    std::string received;
    size_t written = 0;
    while (received.size() < bytes.size()) {
      if (written < bytes.size()) {
        const ssize_t n = write(slave_, bytes.data() + written, bytes.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
      }
      pollfd fd{master_, POLLIN, 0};
      poll(&fd, 1, 100);
      char buffer[65536];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) received.append(buffer, static_cast<size_t>(n));
      if (n < 0 && errno != EAGAIN) break;
    }
    return received;
  }

 private:
  int master_ = -1, slave_ = -1;
};

// A terminal of 25 x 80 cells that understands the sequences of the tested
// descriptions (ANSI cursor moves, backspace, erasing characters, SGR, DEC
// line drawing, SO/SI, UTF-8).
struct ShownCell {
  char32_t ch = U' ';
  CellStyle style;
  bool operator==(const ShownCell&) const = default;
};

class PlayedTerminal {
 public:
  // A terminal of rows by columns (80x25 unless larger).
  explicit PlayedTerminal(bool utf8, int rows = 25, int columns = 80)
      : utf8_(utf8), rows_(rows), columns_(columns),
        cells_(static_cast<size_t>(rows), std::vector<ShownCell>(static_cast<size_t>(columns))) {}
  void Play(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) i += Step(bytes, i);
  }
  ShownCell At(int row, int column) const { return Cell(row, column); }
  int row = 0, column = 0;
  bool cursor_visible = true;
  int cursor_shape = 0;
  int unknown_sequences = 0;

 private:
  size_t Step(std::string_view b, size_t i) {
    const unsigned char c = static_cast<unsigned char>(b[i]);
    if (c == 0x1b) return Escape(b, i);
    if (c == '\r') { column = 0; return 1; }
    if (c == '\n') { row = std::min(row + 1, rows_ - 1); return 1; }
    if (c == 0x0e) { shifted_ = true; return 1; }
    if (c == 0x0f) { shifted_ = false; return 1; }
    if (c == '\a') return 1;
    if (c == '\b') { column = std::max(column - 1, 0); return 1; }
    if (c < 0x20) { ++unknown_sequences; return 1; }
    char32_t ch = c;
    size_t length = 1;
    if (utf8_ && c >= 0x80) {
      length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      ch = c & (0xFF >> (length + 1));
      for (size_t k = 1; k < length; ++k) ch = (ch << 6) | (static_cast<unsigned char>(b[i + k]) & 0x3F);
    }
    if (shifted_ || g0_line_drawing_) ch = 0x10000 + ch;  // marks a character of the line-drawing set
    Cell(row, column) = ShownCell{ch, pen_};
    if (column < columns_ - 1) ++column;  // wrapping is off
    return length;
  }
  size_t Escape(std::string_view b, size_t i) {
    if (b.substr(i).starts_with("\x1b(B")) { g0_line_drawing_ = false; return 3; }
    if (b.substr(i).starts_with("\x1b(0")) { g0_line_drawing_ = true; return 3; }
    if (b.substr(i).starts_with("\x1b)0")) return 3;
    if (b.substr(i).starts_with("\x1b=") || b.substr(i).starts_with("\x1b>")) return 2;
    if (b.substr(i, 2) != "\x1b[") { ++unknown_sequences; return 1; }
    size_t j = i + 2;
    while (j < b.size() && (b[j] < 0x40 || b[j] > 0x7E)) ++j;
    Csi(b.substr(i + 2, j - i - 2), b[j]);
    return j - i + 1;
  }
  static std::vector<int> Numbers(std::string_view p) {
    std::vector<int> n{0};
    for (char c : p) {
      if (c == ';') n.push_back(0);
      else if (c >= '0' && c <= '9') n.back() = n.back() * 10 + (c - '0');
    }
    return n;
  }
  void Csi(std::string_view p, char final) {
    if (!p.empty() && p[0] == '?') {
      const std::vector<int> n = Numbers(p.substr(1));
      for (int mode : n)
        if (mode == 25) cursor_visible = final == 'h';
      return;
    }
    if (final == 'q' && p.ends_with(" ")) { cursor_shape = Numbers(p)[0]; return; }
    const std::vector<int> n = Numbers(p);
    const int n0 = std::max(1, n[0]);
    switch (final) {
      case 'H': row = std::max(1, n[0]) - 1; column = n.size() > 1 ? std::max(1, n[1]) - 1 : 0; break;
      case 'A': row -= n0; break;
      case 'B': row += n0; break;
      case 'C': column += n0; break;
      case 'D': column -= n0; break;
      case 'G': case '`': column = n0 - 1; break;
      case 'd': row = n0 - 1; break;
      case 'J': if (n[0] == 2) for (auto& r : cells_) for (auto& cell : r) cell = ShownCell{U' ', pen_}; break;
      // Erased cells take the pen's colours (bce); the cursor stays.
      case 'X': for (int k = column; k < std::min(columns_, column + n0); ++k) Cell(row, k) = ShownCell{U' ', pen_}; break;
      case 'm': Sgr(n); break;
      case 'h': case 'l': case 't': break;  // modes and window operations a terminal may ignore
      default: ++unknown_sequences;
    }
    row = std::clamp(row, 0, rows_ - 1);
    column = std::clamp(column, 0, columns_ - 1);
  }
  void Sgr(const std::vector<int>& n) {
    for (int code : n) {
      if (code == 0) pen_ = CellStyle{};
      else if (code == 1) pen_.bold = true;
      else if (code == 4) pen_.underline = true;
      else if (code == 5) pen_.blink = true;
      else if (code == 7) pen_.reverse = true;
      else if (code >= 30 && code <= 37) pen_.foreground = code - 30;
      else if (code >= 90 && code <= 97) pen_.foreground = code - 90 + 8;
      else if (code >= 40 && code <= 47) pen_.background = code - 40;
      else if (code == 39) pen_.foreground = 7;
      else if (code == 49) pen_.background = 0;
      else ++unknown_sequences;
    }
  }

  ShownCell& Cell(int r, int c) { return cells_[static_cast<size_t>(r)][static_cast<size_t>(c)]; }
  const ShownCell& Cell(int r, int c) const { return cells_[static_cast<size_t>(r)][static_cast<size_t>(c)]; }

  bool utf8_;
  int rows_, columns_;
  bool shifted_ = false, g0_line_drawing_ = false;
  CellStyle pen_;
  std::vector<std::vector<ShownCell>> cells_;
};

// What a cell of the grid must look like on that terminal.
ShownCell Expected(const TerminalCapabilities& caps, bool utf8, Cell cell) {
  ShownCell shown;
  shown.style = StyleOfAttribute(cell.attr, caps.colors);
  if (utf8) {
    shown.ch = Cp437ToUnicode(cell.ch);
  } else {
    const NarrowGlyph narrow = NarrowGlyphOf(cell.ch);
    shown.ch = static_cast<unsigned char>(narrow.ascii);
    if (narrow.line != LineGlyph::kNone) shown.ch = 0;  // checked as "some line-drawing character" below
  }
  return shown;
}

// The grid shown from row rows_above and column columns_left of the terminal (counted from 0).
void ExpectShows(const PlayedTerminal& term, const TerminalCapabilities& caps, bool utf8, const TextScreen& screen,
                 const std::string& when, int rows_above = 0, int columns_left = 0) {
  int wrong = 0;
  for (int r = 0; r < 25 && wrong < 3; ++r) {
    for (int c = 0; c < 80 && wrong < 3; ++c) {
      const ShownCell want = Expected(caps, utf8, screen.At(r + 1, c + 1));
      const ShownCell got = term.At(r + rows_above, c + columns_left);
      const bool same_char = want.ch == 0 ? got.ch >= 0x10000 || got.ch < 0x80 : want.ch == got.ch;
      if (!same_char || !(want.style == got.style)) {
        ++wrong;
        ADD_FAILURE() << when << ": cell " << r + 1 << "," << c + 1 << " shows U+" << std::hex << uint32_t(got.ch)
                      << " want U+" << uint32_t(want.ch) << std::dec << " fg " << got.style.foreground << "/"
                      << want.style.foreground << " bg " << got.style.background << "/" << want.style.background
                      << " bold " << got.style.bold << "/" << want.style.bold;
      }
    }
  }
  EXPECT_EQ(term.cursor_visible, screen.cursor.visible) << when;
  // Shown or hidden, the cursor ends where the focus is: a screen reader follows it.
  EXPECT_EQ(term.row - rows_above + 1, screen.cursor.row) << when;
  EXPECT_EQ(term.column - columns_left + 1, screen.cursor.column) << when;
  EXPECT_EQ(term.unknown_sequences, 0) << when;
}

struct TermSetup {
  const char* term;
  bool utf8;
};

// Random updates played on a terminal of rows by columns, the grid centred on it.
void PlayRandomUpdates(const TermSetup& setup, int rows, int columns) {
  SCOPED_TRACE(std::string(setup.term) + " " + std::to_string(columns) + "x" + std::to_string(rows));
  const TerminalCapabilities caps = ReadTerminalCapabilities(setup.term, -1);
  if (!caps.known) {
    std::printf("note: no terminfo entry for %s is installed: not tested\n", setup.term);
    return;
  }
  const int rows_above = (rows - 25) / 2, columns_left = (columns - 80) / 2;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TerminalOutput output(caps, setup.utf8);
  output.SetOrigin(rows_above, columns_left);
  PlayedTerminal term(setup.utf8, rows, columns);
  TextScreen screen;
  std::mt19937 random(12345);
  for (int update = 0; update < 60; ++update) {
    // A few rectangles, some text, cursor changes; now and then a full repaint.
    const int changes = 1 + static_cast<int>(random() % 6);
    for (int k = 0; k < changes; ++k) {
      const int top = 1 + static_cast<int>(random() % 25), left = 1 + static_cast<int>(random() % 80);
      const int bottom = std::min(25, top + static_cast<int>(random() % 4));
      const int right = std::min(80, left + static_cast<int>(random() % 30));
      if (random() % 2) {
        screen.FillRect(top, left, bottom, right, static_cast<int>(random() % 256));
      } else {
        std::string text;
        for (int n = 0; n <= right - left; ++n) text.push_back(static_cast<char>(random() % 256));
        screen.PutText(top, left, text, static_cast<int>(random() % 256));
      }
    }
    screen.cursor.visible = random() % 3 != 0;
    screen.cursor.row = 1 + static_cast<int>(random() % 25);
    screen.cursor.column = 1 + static_cast<int>(random() % 80);
    screen.cursor.first_line = random() % 2 ? 6 : 1;
    if (update % 20 == 19) output.Invalidate();
    std::string bytes;
    output.Render(screen, true, bytes);
    term.Play(pty.Carry(bytes));
    ExpectShows(term, caps, setup.utf8, screen, "update " + std::to_string(update), rows_above, columns_left);
    // Around the grid the terminal stays blank.
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        if (r >= rows_above && r < rows_above + 25 && c >= columns_left && c < columns_left + 80) continue;
        ASSERT_EQ(term.At(r, c).ch, U' ') << "update " << update << ": outside the grid at " << r << "," << c;
      }
    }
    if (testing::Test::HasFailure()) return;
  }
}

TEST(TerminalOutput, RandomUpdatesShowExactlyTheGrid) {
  const char* locale = std::setlocale(LC_CTYPE, "C.UTF-8");
  ASSERT_NE(locale, nullptr);
  for (const TermSetup setup : {TermSetup{"xterm-256color", true}, TermSetup{"tmux-256color", true}, TermSetup{"linux", true},
                            TermSetup{"screen-256color", false}, TermSetup{"xterm", false}}) {
    PlayRandomUpdates(setup, 25, 80);
    if (HasFailure()) return;
  }
}

// On a larger terminal the grid stands in its middle, every move made there.
TEST(TerminalOutput, RandomUpdatesShowTheGridCentredOnALargerTerminal) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (const TermSetup setup : {TermSetup{"xterm-256color", true}, TermSetup{"screen-256color", false},
                                TermSetup{"vt220", false}}) {
    PlayRandomUpdates(setup, 31, 101);
    PlayRandomUpdates(setup, 26, 81);
    if (HasFailure()) return;
  }
}

// A screen reader that counts bytes, not characters (yasr), follows the
// cursor all the same: past a character of several bytes every move is
// absolute. Played as a terminal that takes each byte for a character.
TEST(TerminalOutput, AReaderCountingBytesFindsTheCursor) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (const char* name : {"linux", "xterm-256color"}) {
    SCOPED_TRACE(name);
    const TerminalCapabilities caps = ReadTerminalCapabilities(name, -1);
    if (!caps.known) continue;
    TerminalOutput output(caps, true);
    PlayedTerminal reader(false);
    TextScreen screen;
    std::mt19937 random(777);
    for (int update = 0; update < 200; ++update) {
      const int row = 1 + static_cast<int>(random() % 25), column = 1 + static_cast<int>(random() % 70);
      // Box pieces, shades and arrows (several bytes each) among plain letters.
      std::string text;
      for (int n = 0; n < 1 + static_cast<int>(random() % 10); ++n)
        text.push_back(random() % 2 ? static_cast<char>("\xBA\xCD\xB1\x10\xC4"[random() % 5]) : 'a');
      screen.PutText(row, column, text, static_cast<int>(random() % 256));
      screen.cursor.row = 1 + static_cast<int>(random() % 25);
      screen.cursor.column = 1 + static_cast<int>(random() % 80);
      screen.cursor.visible = true;
      std::string bytes;
      output.Render(screen, true, bytes);
      reader.Play(bytes);
      ASSERT_EQ(reader.row + 1, screen.cursor.row) << "update " << update;
      ASSERT_EQ(reader.column + 1, screen.cursor.column) << "update " << update;
    }
  }
}

// The text a screen reader speaks last: where the focus moves, its span is
// written again after everything else of the update, even unchanged; the
// cursor's move back over it is no backspace (a reader takes one for deleting
// what it was about to say). The same focus again sends nothing.
TEST(TerminalOutput, TheFocusTextIsWrittenLastWhereTheFocusMoves) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const TerminalCapabilities caps = ReadTerminalCapabilities("linux", -1);
  if (!caps.known) GTEST_SKIP() << "no terminfo entry for linux";
  TerminalOutput output(caps, true);
  TextScreen screen;
  screen.Clear(0x1F);
  screen.PutText(5, 4, "Menu Banner Title....[TARVO]", 0x1F);
  screen.PutText(6, 4, "Exit command.........[ ]", 0x1F);
  screen.PutText(8, 30, "Menu    Program", 0x1F);
  screen.cursor = CursorState{5, 26, true, 6, 7};
  screen.focus = FocusSpan{5, 4, 31};
  std::string bytes;
  output.Render(screen, true, bytes);
  // Printable text after the last escape or control sequence: what a reader says last.
  auto last_text = [](const std::string& b) {
    std::string text, word;
    for (size_t i = 0; i < b.size(); ++i) {
      if (b[i] == '\x1b') {
        while (++i < b.size() && !(b[i] >= '@' && b[i] <= '~' && b[i] != '[')) {}
        if (!word.empty()) text = word;
        word.clear();
      } else if (static_cast<unsigned char>(b[i]) < 32) {
        if (!word.empty()) text = word;
        word.clear();
      } else {
        word += b[i];
      }
    }
    return word.empty() ? text : word;
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    std::string said_last;  // empty: nothing sent
  };
  const std::vector<Step> steps = {
      {"Down, nothing else changed", [&] {
         screen.cursor = CursorState{6, 26, true, 6, 7};
         screen.focus = FocusSpan{6, 4, 27};
       }, "Exit command.........[ ]"},
      {"the same focus again", [] {}, ""},
      {"a key typed in the field: only it", [&] { screen.PutText(6, 26, "x", 0x1F); screen.cursor.column = 27; }, "x"},
      {"the first of two answers current, both redrawn: it goes after the second", [&] {
         screen.SetRectAttr(8, 30, 8, 33, 0x70);
         screen.SetRectAttr(8, 38, 8, 44, 0x1E);
         screen.cursor = CursorState{8, 30, true, 6, 7};
         screen.focus = FocusSpan{8, 30, 33};
       }, "Menu"},
  };
  for (const Step& step : steps) {
    step.change();
    bytes.clear();
    output.Render(screen, true, bytes);
    if (step.said_last.empty()) {
      EXPECT_EQ(bytes, "") << step.what;
      continue;
    }
    EXPECT_EQ(last_text(bytes), step.said_last) << step.what << ": " << testing::PrintToString(bytes);
    EXPECT_EQ(bytes.find('\b'), std::string::npos) << step.what << ": " << testing::PrintToString(bytes);
  }
}

TEST(TerminalOutput, ByteBudgets) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const TerminalCapabilities caps = ReadTerminalCapabilities("xterm-256color", -1);
  ASSERT_TRUE(caps.known);
  TerminalOutput output(caps, true);
  TextScreen screen;
  screen.Clear(0x1F);
  // A menu of eight titled choices; the title field of the first is highlighted.
  for (int row = 4; row < 12; ++row) {
    screen.PutText(row, 2, std::string(1, static_cast<char>('A' + row - 4)) + ".", 0x1F);
    screen.PutText(row, 5, "Program " + std::string(1, static_cast<char>('A' + row - 4)) + std::string(16, ' '),
                   row == 4 ? 0x70 : 0x1F);
  }
  screen.cursor = CursorState{4, 5, true, 6, 7};
  std::string bytes;
  output.Render(screen, true, bytes);

  bytes.clear();
  output.Render(screen, true, bytes);
  EXPECT_EQ(bytes, "") << "an unchanged screen sends nothing";

  struct Step {
    const char* what;
    std::function<void()> change;
    size_t budget;
  };
  const std::vector<Step> steps = {
      {"a clock digit", [&] { screen.PutText(1, 70, "7", 0x1E); }, 19},
      {"the next second: the colour is still set", [&] { screen.PutText(1, 70, "8", 0x1E); }, 14},
      // Down: the highlight moves from the first title to the second, the cursor after its text.
      {"Down", [&] {
         screen.SetRectAttr(4, 5, 4, 29, 0x1F);
         screen.SetRectAttr(5, 5, 5, 29, 0x70);
         screen.cursor.row = 5;
         screen.cursor.column = 14;
       }, 47},
      {"a character typed after the move", [&] {
         screen.PutText(5, 14, "x", 0x70);
         screen.cursor.column = 15;
       }, 1},
      {"Backspace", [&] {
         screen.PutText(5, 14, " ", 0x70);
         screen.cursor.column = 14;
       }, 3},
      {"Up, the cursor's row above the other", [&] {
         screen.SetRectAttr(5, 5, 5, 29, 0x1F);
         screen.SetRectAttr(4, 5, 4, 29, 0x70);
         screen.cursor.row = 4;
       }, 54},
      {"a character typed after that move", [&] {
         screen.PutText(4, 14, "x", 0x70);
         screen.cursor.column = 15;
       }, 1},
  };
  for (const Step& step : steps) {
    step.change();
    bytes.clear();
    output.Render(screen, true, bytes);
    EXPECT_LE(bytes.size(), step.budget) << step.what << ": " << testing::PrintToString(bytes);
  }
}

// A stretch of changed blanks after a word is erased exactly where that is
// shorter than writing it: with xterm's ESC [ n X (4 bytes up to 9, 5 from
// 10), from 5 blanks at the end of what changed; before a changed cell the
// move past the erase (ESC [ n C) counts too, so 9 and 11 on, but not 10.
// Each from four columns, across the groups the presenter takes together.
TEST(TerminalOutput, BlanksAreErasedExactlyWhereTheEraseIsShorter) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const TerminalCapabilities caps = ReadTerminalCapabilities("xterm-256color", -1);
  ASSERT_TRUE(caps.known);
  struct Case {
    int blanks;
    bool erased_at_end, erased_before_a_letter;
  };
  const Case cases[] = {{1, false, false}, {2, false, false},  {3, false, false}, {4, false, false},
                        {5, true, false},  {8, true, false},   {9, true, true},   {10, true, false},
                        {11, true, true},  {14, true, true}};
  for (const Case& c : cases) {
    for (bool letter_after : {false, true}) {
      for (int column = 5; column < 9; ++column) {
        TerminalOutput output(caps, true);
        TextScreen screen;
        screen.FillRect(1, 1, 25, 80, 0x1F);
        screen.PutText(3, 1, std::string(80, 'x'), 0x1F);
        screen.cursor = CursorState{1, 1, true, 6, 7};
        std::string bytes;
        output.Render(screen, true, bytes);
        screen.PutText(3, column, "ab" + std::string(static_cast<size_t>(c.blanks), ' ') + (letter_after ? "c" : ""), 0x1F);
        bytes.clear();
        output.Render(screen, true, bytes);
        const bool erased = bytes.find("\x1b[" + std::to_string(c.blanks) + "X") != std::string::npos;
        EXPECT_EQ(erased, letter_after ? c.erased_before_a_letter : c.erased_at_end)
            << c.blanks << " blanks from column " << column + 2 << (letter_after ? ", a letter after: " : ": ")
            << testing::PrintToString(bytes);
      }
    }
  }
}

// For a screen reader: the cursor is shown wherever the grid's stands, even
// hidden, and blinking cells are sent steady.
TEST(TerminalOutput, ForAScreenReaderTheCursorIsShownAndNothingBlinks) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const TerminalCapabilities caps = ReadTerminalCapabilities("xterm-256color", -1);
  ASSERT_TRUE(caps.known);
  for (bool screen_reader : {false, true}) {
    SCOPED_TRACE(screen_reader ? "screen reader" : "plain");
    Pty pty;
    ASSERT_TRUE(pty.ok());
    TerminalOutput output(caps, true, screen_reader);
    PlayedTerminal term(true);
    TextScreen screen;
    screen.Clear(0x1F);
    screen.PutText(25, 60, "\xDB", 0x87);  // a blinking answer cell
    screen.cursor = CursorState{25, 60, false, 6, 7};
    std::string bytes;
    output.Render(screen, true, bytes);
    term.Play(pty.Carry(bytes));
    EXPECT_EQ(term.At(24, 59).style.blink, !screen_reader) << testing::PrintToString(bytes);
    EXPECT_EQ(term.cursor_visible, screen_reader);
    EXPECT_EQ(term.row + 1, 25);
    EXPECT_EQ(term.column + 1, 60);
  }
}

}  // namespace
}  // namespace tarvo
