#include "platform/terminal_console.h"

#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/normal_screen_wait.h"
#include "platform/terminal_capabilities.h"
#include "platform/terminal_cells.h"

namespace tarvo {
namespace {

// ---------------------------------------------------------------------------
// Giving the terminal back when a signal ends the program
//
// A signal handler cannot be handed an object, so this is the one piece of
// file-wide state: filled in before the handlers are installed, only read by
// them. endwin() is not async-signal-safe; the handler writes the restoring
// bytes itself and puts the saved terminal modes back.

struct SignalRestore {
  volatile sig_atomic_t armed = 0;
  int fd = STDOUT_FILENO;
  termios saved_modes{};
  bool have_modes = false;
  char bytes[512] = {};
  size_t length = 0;
};

SignalRestore g_signal_restore;

constexpr int kRestoringSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                     SIGBUS,  SIGFPE, SIGILL, SIGABRT};

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

void RestoreTerminalAndReraise(int signal_number) {
  const int saved_errno = errno;
  if (g_signal_restore.armed) {
    g_signal_restore.armed = 0;
    WriteAll(g_signal_restore.fd, g_signal_restore.bytes, g_signal_restore.length);
    if (g_signal_restore.have_modes) tcsetattr(g_signal_restore.fd, TCSAFLUSH, &g_signal_restore.saved_modes);
  }
  errno = saved_errno;
  // SA_RESETHAND has put the default action back; the signal is blocked while
  // this handler runs and takes effect as it returns.
  raise(signal_number);
}

void PrepareSignalRestore(int fd, const TerminalCapabilities& caps) {
  g_signal_restore.fd = fd;
  g_signal_restore.have_modes = tcgetattr(fd, &g_signal_restore.saved_modes) == 0;
  g_signal_restore.length = std::min(caps.restore.size(), sizeof g_signal_restore.bytes);
  std::memcpy(g_signal_restore.bytes, caps.restore.data(), g_signal_restore.length);
}

void InstallRestoringHandlers() {
  struct sigaction action {};
  action.sa_handler = RestoreTerminalAndReraise;
  // One restore at a time: a second signal waits until the first has done its work.
  sigemptyset(&action.sa_mask);
  for (int s : kRestoringSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESETHAND;
  for (int s : kRestoringSignals) sigaction(s, &action, nullptr);
  g_signal_restore.armed = 1;
}

void DefaultSignalDispositions() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s : kRestoringSignals) sigaction(s, &action, nullptr);
  sigaction(SIGWINCH, &action, nullptr);
  sigaction(SIGTSTP, &action, nullptr);
  sigaction(SIGPIPE, &action, nullptr);
}

// ---------------------------------------------------------------------------
// curses key codes -> the decoder's own names

TerminalInput TranslateCursesKey(int code) {
  using K = TerminalKey;
  if (code >= KEY_F(1) && code <= KEY_F(10)) {
    return NamedKey(static_cast<K>(static_cast<int>(K::kF1) + code - KEY_F(1)));
  }
  switch (code) {
    case KEY_HOME: case KEY_A1: case KEY_FIND: return NamedKey(K::kHome);
    case KEY_END: case KEY_C1: case KEY_SELECT: return NamedKey(K::kEnd);
    case KEY_UP: return NamedKey(K::kUp);
    case KEY_DOWN: return NamedKey(K::kDown);
    case KEY_LEFT: return NamedKey(K::kLeft);
    case KEY_RIGHT: return NamedKey(K::kRight);
    case KEY_IC: return NamedKey(K::kInsert);
    case KEY_DC: return NamedKey(K::kDelete);
    case KEY_BTAB: return NamedKey(K::kBackTab);
    case KEY_ENTER: return NamedKey(K::kEnter);
    case KEY_BACKSPACE: return NamedKey(K::kBackspace);
    default: return NamedKey(K::kOther);
  }
}

// ---------------------------------------------------------------------------
// Time

timespec RealTimeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

int MillisecondsToNextSecond() {
  const long into_second_ms = RealTimeNow().tv_nsec / 1'000'000;
  return static_cast<int>(1000 - into_second_ms);
}

void SleepFor(timespec duration) {
  while (nanosleep(&duration, &duration) != 0 && errno == EINTR) {
  }
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

#ifdef TARVO_CRASH_KEY
constexpr wint_t kCrashKey = 28;  // Ctrl+\, which raw mode delivers as a byte
#endif

// ---------------------------------------------------------------------------
// The console

class TerminalConsole : public Console {
 public:
  explicit TerminalConsole(const char* program_name) : program_name_(program_name ? program_name : "tarvo") {
    std::setlocale(LC_ALL, "");
    fd_ = isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDIN_FILENO;
    caps_ = ReadTerminalCapabilities(fd_);
  }

  TextScreen& Screen() override { return screen_; }
  void StartScreen() override;
  void Present() override;
  std::optional<Key> PollKey() override;
  void DropTypeAhead() override;
  void WaitForInput() override;
  LocalTime Now() override;
  void WaitTicks(int count) override;
  void Beep() override;
  int DetectAdapter() override;
  [[noreturn]] void Exit(int status, std::string_view message) override;
  [[noreturn]] void Exec(const std::string& path) override;
  int RunCommand(const std::string& command, const std::string& directory, std::string_view failure_line) override;

 private:
  bool TerminalLargeEnough() const { return LINES >= kScreenRows && COLS >= kScreenColumns; }
  void ShowTooSmallNotice();
  void RepaintEverything();
  void PresentChangedCells();
  void PresentCursor();
  cchar_t CellToCursesChar(Cell cell);
  attr_t AttributesOf(const CellStyle& style);
  short ColorPairOf(const CellStyle& style);
  // Reads everything waiting (after waiting up to wait_ms for the first input,
  // -1: forever) into pending_keys_.
  void ReadBurst(int wait_ms);
  void EndIfTerminalGone();
  void HandleResize();
  void LeaveScreen();
  void WriteToTerminal(const std::string& bytes) { WriteAll(fd_, bytes.data(), bytes.size()); }

  std::string program_name_;
  int fd_ = STDOUT_FILENO;
  TerminalCapabilities caps_;
  TextScreen screen_;
  bool started_ = false;
  bool utf8_ = true;
  int colors_ = 0;
  int adapter_kind_ = 0;

  // What the terminal shows now, so that only changed cells are sent.
  Cell shown_[kScreenRows][kScreenColumns];
  bool shown_valid_ = false;
  bool too_small_shown_ = false;
  int shown_cursor_visibility_ = -1;
  int shown_cursor_shape_ = -1;
  bool cursor_shape_set_ = false;  // the terminal's own shape must be put back

  short pair_of_[16][8] = {};  // 0: not yet allocated (pair 0 is the terminal's own)
  short next_pair_ = 1;

  std::deque<Key> pending_keys_;
};

void TerminalConsole::StartScreen() {
  if (started_) return;
  utf8_ = LocaleIsUtf8();
  PrepareSignalRestore(fd_, caps_);
  InstallRestoringHandlers();
  // Escape must not lag; a user who set ESCDELAY keeps it (curses reads it).
  const bool user_escape_delay = std::getenv("ESCDELAY") != nullptr;
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    g_signal_restore.armed = 0;
    std::fprintf(stderr, "%s: this terminal (TERM=%s) cannot be used\n", program_name_.c_str(),
                 std::getenv("TERM") ? std::getenv("TERM") : "");
    std::exit(1);
  }
  started_ = true;
  if (!user_escape_delay) set_escdelay(25);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    // ncurses puts the terminal back to pair 0 after every update; as the
    // terminal's own default colours that reset is the shortest it can be.
    // Every colour the grid shows has a pair of its own, so none is drawn in pair 0.
    use_default_colors();
    colors_ = COLORS;
  }
  RepaintEverything();
}

// --- Screen ----------------------------------------------------------------

void TerminalConsole::RepaintEverything() {
  shown_valid_ = false;
  shown_cursor_visibility_ = -1;
  shown_cursor_shape_ = -1;
  too_small_shown_ = false;
  werase(stdscr);
  clearok(curscr, TRUE);
}

void TerminalConsole::ShowTooSmallNotice() {
  if (too_small_shown_) return;
  werase(stdscr);
  char notice[120];
  std::snprintf(notice, sizeof notice, "Please make the terminal at least %dx%d (now %dx%d).",
                kScreenColumns, kScreenRows, COLS, LINES);
  mvaddnstr(0, 0, notice, COLS);
  curs_set(0);
  shown_cursor_visibility_ = -1;
  refresh();
  too_small_shown_ = true;
  shown_valid_ = false;
}

short TerminalConsole::ColorPairOf(const CellStyle& style) {
  short& pair = pair_of_[style.foreground & 15][style.background & 7];
  if (pair == 0 && next_pair_ < COLOR_PAIRS) {
    if (init_pair(next_pair_, static_cast<short>(style.foreground), static_cast<short>(style.background)) == OK) {
      pair = next_pair_++;
    }
  }
  return pair;
}

attr_t TerminalConsole::AttributesOf(const CellStyle& style) {
  attr_t attrs = A_NORMAL;
  if (style.bold) attrs |= A_BOLD;
  if (style.blink) attrs |= A_BLINK;
  if (style.reverse) attrs |= A_REVERSE;
  if (style.underline) attrs |= A_UNDERLINE;
  return attrs;
}

chtype LineDrawingChar(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::kHorizontal: return ACS_HLINE;
    case LineGlyph::kVertical: return ACS_VLINE;
    case LineGlyph::kTopLeft: return ACS_ULCORNER;
    case LineGlyph::kTopRight: return ACS_URCORNER;
    case LineGlyph::kBottomLeft: return ACS_LLCORNER;
    case LineGlyph::kBottomRight: return ACS_LRCORNER;
    case LineGlyph::kTeeRight: return ACS_LTEE;
    case LineGlyph::kTeeLeft: return ACS_RTEE;
    case LineGlyph::kTeeDown: return ACS_TTEE;
    case LineGlyph::kTeeUp: return ACS_BTEE;
    case LineGlyph::kCross: return ACS_PLUS;
    case LineGlyph::kBlock: return ACS_BLOCK;
    case LineGlyph::kShade: return ACS_CKBOARD;
    case LineGlyph::kBullet: return ACS_BULLET;
    case LineGlyph::kDegree: return ACS_DEGREE;
    case LineGlyph::kPlusMinus: return ACS_PLMINUS;
    case LineGlyph::kArrowUp: return ACS_UARROW;
    case LineGlyph::kArrowDown: return ACS_DARROW;
    case LineGlyph::kArrowLeft: return ACS_LARROW;
    case LineGlyph::kArrowRight: return ACS_RARROW;
    case LineGlyph::kDiamond: return ACS_DIAMOND;
    case LineGlyph::kPi: return ACS_PI;
    case LineGlyph::kLessEqual: return ACS_LEQUAL;
    case LineGlyph::kGreaterEqual: return ACS_GEQUAL;
    case LineGlyph::kSterling: return ACS_STERLING;
    case LineGlyph::kNone: break;
  }
  return 0;
}

cchar_t TerminalConsole::CellToCursesChar(Cell cell) {
  const CellStyle style = StyleOfAttribute(cell.attr, colors_);
  attr_t attrs = AttributesOf(style);
  const short pair = colors_ > 0 ? ColorPairOf(style) : 0;
  wchar_t text[2] = {L' ', L'\0'};
  const char32_t glyph = Cp437ToUnicode(cell.ch);
  if (utf8_ && wcwidth(static_cast<wchar_t>(glyph)) == 1) {
    text[0] = static_cast<wchar_t>(glyph);
  } else {
    // No Unicode here (or a glyph the terminal would draw wide): the
    // line-drawing set where it has the shape, else plain ASCII.
    const NarrowGlyph narrow = NarrowGlyphOf(cell.ch);
    const chtype line = LineDrawingChar(narrow.line);
    if (line != 0 && (line & A_CHARTEXT) != 0) {
      text[0] = static_cast<wchar_t>(line & A_CHARTEXT);
      attrs |= line & A_ATTRIBUTES;
    } else {
      text[0] = static_cast<wchar_t>(static_cast<unsigned char>(narrow.ascii));
    }
  }
  cchar_t result{};
  setcchar(&result, text, attrs, pair, nullptr);
  return result;
}

void TerminalConsole::PresentChangedCells() {
  for (int row = 0; row < kScreenRows; ++row) {
    int column = 0;
    while (column < kScreenColumns) {
      const Cell cell = screen_.At(row + 1, column + 1);
      if (shown_valid_ && shown_[row][column] == cell) {
        ++column;
        continue;
      }
      // One run of changed cells, written without moving the cursor or wrapping
      // (which keeps the bottom right cell safe from scrolling).
      cchar_t run[kScreenColumns];
      const int start = column;
      int length = 0;
      while (column < kScreenColumns) {
        const Cell next = screen_.At(row + 1, column + 1);
        if (shown_valid_ && shown_[row][column] == next) break;
        run[length++] = CellToCursesChar(next);
        shown_[row][column] = next;
        ++column;
      }
      mvwadd_wchnstr(stdscr, row, start, run, length);
    }
  }
  shown_valid_ = true;
}

void TerminalConsole::PresentCursor() {
  const CursorState& cursor = screen_.cursor;
  const bool on_grid = cursor.row >= 1 && cursor.row <= kScreenRows && cursor.column >= 1 &&
                       cursor.column <= kScreenColumns;
  const int visibility = cursor.visible && on_grid ? 1 : 0;
  if (visibility != shown_cursor_visibility_) {
    curs_set(visibility);
    shown_cursor_visibility_ = visibility;
  }
  if (on_grid) wmove(stdscr, cursor.row - 1, cursor.column - 1);
}

void TerminalConsole::Present() {
  if (!started_) return;
  if (!TerminalLargeEnough()) {
    ShowTooSmallNotice();
    return;
  }
  if (too_small_shown_) RepaintEverything();
  PresentChangedCells();
  PresentCursor();
  wnoutrefresh(stdscr);
  doupdate();
  // The shape goes straight to the terminal, after curses has flushed its own output.
  if (screen_.cursor.visible && !caps_.cursor_shape_template.empty()) {
    const int shape = CursorShapeOf(screen_.cursor.first_line, screen_.cursor.last_line);
    if (shape != shown_cursor_shape_) {
      WriteToTerminal(CursorShapeSequence(caps_.cursor_shape_template, shape));
      shown_cursor_shape_ = shape;
      cursor_shape_set_ = true;
    }
  }
}

// --- Keyboard --------------------------------------------------------------

void TerminalConsole::HandleResize() {
  RepaintEverything();
  Present();
}

void TerminalConsole::ReadBurst(int wait_ms) {
  std::vector<TerminalInput> burst;
  wtimeout(stdscr, wait_ms);
  for (;;) {
    wint_t code = 0;
    const int kind = wget_wch(stdscr, &code);
    if (kind == ERR) break;
    if (kind == KEY_CODE_YES && code == KEY_RESIZE) {
      HandleResize();
    } else if (kind == KEY_CODE_YES) {
      burst.push_back(TranslateCursesKey(static_cast<int>(code)));
    } else {
#ifdef TARVO_CRASH_KEY
      if (code == kCrashKey) raise(SIGSEGV);
#endif
      burst.push_back(Character(static_cast<char32_t>(code)));
    }
    wtimeout(stdscr, 0);  // the rest of the burst: only what is already waiting
  }
  // Keys typed while the terminal is too small to show the screen would act unseen.
  if (!TerminalLargeEnough()) return;
  for (const Key& key : DecodeTerminalInput(burst)) pending_keys_.push_back(key);
}

std::optional<Key> TerminalConsole::PollKey() {
  if (!started_) return std::nullopt;
  if (pending_keys_.empty()) ReadBurst(0);
  if (pending_keys_.empty()) return std::nullopt;
  Key key = pending_keys_.front();
  pending_keys_.pop_front();
  return key;
}

void TerminalConsole::DropTypeAhead() {
  if (!started_) return;
  pending_keys_.clear();
  flushinp();
}

void TerminalConsole::WaitForInput() {
  Present();
  if (!started_) {
    SleepFor(timespec{0, static_cast<long>(MillisecondsToNextSecond()) * 1'000'000});
    return;
  }
  if (!pending_keys_.empty()) return;
  // Too small: nothing to show, so no clock to keep; wait for the resize.
  while (!TerminalLargeEnough()) {
    ReadBurst(-1);
    EndIfTerminalGone();
  }
  ReadBurst(MillisecondsToNextSecond());
  if (pending_keys_.empty()) EndIfTerminalGone();
}

void TerminalConsole::EndIfTerminalGone() {
  // A terminal that went away without a SIGHUP (its window closed under a tracer,
  // say) makes every read return at once: end as a hang-up would, not spin.
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, 0) == 1 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) raise(SIGHUP);
}

// --- Time ------------------------------------------------------------------

LocalTime TerminalConsole::Now() {
  const timespec now = RealTimeNow();
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_nsec / 1'000'000)};
}

void TerminalConsole::WaitTicks(int count) {
  if (count <= 0) return;
  Present();
  const long long nanoseconds = static_cast<long long>(count * 1e9 / 18.2);
  SleepFor(timespec{static_cast<time_t>(nanoseconds / 1'000'000'000),
                    static_cast<long>(nanoseconds % 1'000'000'000)});
}

void TerminalConsole::Beep() {
  if (started_) {
    beep();
  } else {
    WriteAll(fd_, "\a", 1);
  }
}

int TerminalConsole::DetectAdapter() {
  if (adapter_kind_ == 0) {
    const bool colour = started_ ? has_colors() : caps_.colors >= 8;
    adapter_kind_ = colour ? 7 : 1;
  }
  return adapter_kind_;
}

// --- Process ---------------------------------------------------------------

void TerminalConsole::LeaveScreen() {
  if (!started_) return;
  if (cursor_shape_set_) WriteToTerminal(caps_.reset_cursor_shape);
  endwin();
  g_signal_restore.armed = 0;
  started_ = false;
}

void TerminalConsole::Exit(int status, std::string_view message) {
  LeaveScreen();
  if (!message.empty()) {
    std::string line(message);
    line.push_back('\n');
    WriteAll(STDERR_FILENO, line.data(), line.size());
  }
  std::exit(status);
}

void TerminalConsole::Exec(const std::string& path) {
  LeaveScreen();
  std::fflush(nullptr);
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  execv(path.c_str(), argv);
  std::fprintf(stderr, "%s: cannot start %s: %s\n", program_name_.c_str(), path.c_str(), std::strerror(errno));
  std::exit(1);
}

int TerminalConsole::RunCommand(const std::string& command, const std::string& directory,
                                std::string_view failure_line) {
  const bool was_started = started_;
  if (was_started) {
    def_prog_mode();
    if (cursor_shape_set_) WriteToTerminal(caps_.reset_cursor_shape);
    endwin();
  }
  std::fflush(nullptr);

  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  int status = 127;
  const pid_t child = fork();
  if (child == 0) {
    DefaultSignalDispositions();
    if (chdir(directory.c_str()) != 0) _exit(127);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child > 0) {
    int wait_status = 0;
    pid_t done;
    while ((done = waitpid(child, &wait_status, 0)) < 0 && errno == EINTR) {
    }
    if (done == child) {
      if (WIFEXITED(wait_status)) status = WEXITSTATUS(wait_status);
      else if (WIFSIGNALED(wait_status)) status = 128 + WTERMSIG(wait_status);
    }
  }
  if (status != 0 && was_started && !failure_line.empty()) ShowLineAndWaitForKey(STDIN_FILENO, fd_, failure_line);

  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  if (was_started) {
    // The command may have changed the terminal modes; take ours back and
    // redraw everything, as the command's output covers the screen.
    reset_prog_mode();
    RepaintEverything();
    Present();
  }
  return status;
}

}  // namespace

std::unique_ptr<Console> CreateTerminalConsole(const char* program_name) {
  return std::make_unique<TerminalConsole>(program_name);
}

}  // namespace tarvo
