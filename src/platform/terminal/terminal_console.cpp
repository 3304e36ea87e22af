#include "platform/terminal/terminal_console.h"

#include <langinfo.h>
#include <sys/ioctl.h>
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
#include <optional>
#include <string>

#include "platform/key_decoder.h"
#include "platform/terminal/terminal_capabilities.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_process.h"
#include "platform/terminal/terminal_signals.h"

namespace tarvo {
namespace {

// --- Time --------------------------------------------------------------------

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

// --- What the terminal can do ----------------------------------------------------

// Why a full-screen program cannot run here; empty when it can.
std::string MissingTerminal(int in_fd, const TerminalCapabilities& caps) {
  if (!isatty(in_fd)) return "standard input is not a terminal";
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return "TERM is not set";
  if (!caps.known) return std::string("the terminal type \"") + term + "\" is unknown";
  if (caps.cursor_address.empty() || caps.clear_screen.empty())
    return std::string("the terminal type \"") + term + "\" cannot place the cursor";
  return {};
}

#ifdef TARVO_CRASH_KEY
constexpr uint8_t kCrashKey = 28;  // Ctrl+\, which raw mode delivers as a byte
#endif

// --- The console -------------------------------------------------------------------

class TerminalConsole : public Console {
 public:
  TerminalConsole(const char* program_name, ConsoleOptions options)
      : Console(options), program_name_(program_name ? program_name : "tarvo") {
    // Only the character set matters here (UTF-8 or not, character widths); numbers
    // and times are formatted by the programs themselves.
    std::setlocale(LC_CTYPE, "");
    out_fd_ = isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDIN_FILENO;
    caps_ = ReadTerminalCapabilities(nullptr, out_fd_);
    const bool held_escape = MouseHoldsEscape(std::getenv("TERM"), std::getenv("STY"), std::getenv("TMUX"));
    mouse_ = options.mouse && (options.mouse_asked || !held_escape) && UseMouse(caps_);
    missing_terminal_ = MissingTerminal(in_fd_, caps_);
  }
  ~TerminalConsole() override { LeaveScreen(); }

  TextScreen& Screen() override { return screen_; }
  void StartScreen() override;
  void Present() override;
  std::optional<InputEvent> PollInput() override;
  void DropTypeAhead() override {
    if (!reader_) return;
    reader_->Drop(false);
    drop_unread_ = true;
  }
  void CheckInput() override;
  LocalTime Now() override;
  long long NowMilliseconds() override;
  void WaitTicks(int count) override;
  void Beep() override;
  int DetectAdapter() override;
  [[noreturn]] void Exit(int status, std::string_view message) override;
  [[noreturn]] void Exec(const std::string& path) override;
  void DiscardTypedInput() override {
    tcflush(in_fd_, TCIFLUSH);
    if (reader_) reader_->Drop(false);
  }
  int RunCommand(const CommandRun& run) override;

 private:
  void SleepUntilInput(Wake wake, long limit_ms) override;
  bool TooSmall() const { return rows_ < kScreenRows || columns_ < kScreenColumns; }
  bool WaitKeepsClock() const;
  void TakeTerminal();
  void GiveTerminalBack();
  void LeaveScreen();
  void UpdateSize();
  void Flush();
  [[noreturn]] void EndAsHangUp();

  std::string program_name_;
  int in_fd_ = STDIN_FILENO;
  int out_fd_ = STDOUT_FILENO;
  TerminalCapabilities caps_;
  std::string missing_terminal_;
  termios saved_modes_{}, raw_modes_{};
  std::optional<TerminalOutput> output_;
  std::optional<TerminalReader> reader_;
  TextScreen screen_;
  bool started_ = false;
  bool ever_started_ = false;
  int rows_ = kScreenRows, columns_ = kScreenColumns;
  bool notice_shown_ = false;
  int adapter_kind_ = 0;
  bool mouse_ = false;
  bool drop_unread_ = false;  // a new screen is shown at the next present: what came before it is dropped
  std::string out_;  // the bytes of one update, sent with one write
  void TakeLocalSecond(time_t second);
  time_t local_second_ = -1;  // the second local_ was worked out for
  tm local_{};
};

void TerminalConsole::StartScreen() {
  if (started_) return;
  if (missing_terminal_.empty() && tcgetattr(in_fd_, &saved_modes_) != 0)
    missing_terminal_ = std::string("the terminal's modes cannot be read: ") + std::strerror(errno);
  if (!missing_terminal_.empty()) Exit(1, {});
  raw_modes_ = RawModesOf(saved_modes_);
  KeyDecoder decoder(caps_.keys, LocaleCharset());
  decoder.AcceptMouse(mouse_);
  reader_.emplace(in_fd_, std::move(decoder), EscapeDelayMs());
  output_.emplace(caps_, LocaleIsUtf8(), Options().screen_reader);
  // The handlers first: from the first raw byte on, every way out restores.
  PrepareTerminalRestore(out_fd_, in_fd_, saved_modes_, raw_modes_, caps_.EnterSequence(), caps_.LeaveSequence());
  InstallTerminalSignalHandlers();
  TakeTerminal();
  started_ = ever_started_ = true;
  UpdateSize();
}

void TerminalConsole::TakeTerminal() {
  tcsetattr(in_fd_, TCSANOW, &raw_modes_);
  const std::string enter = caps_.EnterSequence();
  WriteAll(out_fd_, enter.data(), enter.size());
  ArmTerminalRestore();
  output_->Invalidate();
  notice_shown_ = false;
}

void TerminalConsole::GiveTerminalBack() {
  Flush();
  // Nothing of ours runs until the terminal is ours again: no clock to wake for.
  SetClockTicks(false);
  DisarmTerminalRestore();
  const std::string leave = caps_.LeaveSequence();
  WriteAll(out_fd_, leave.data(), leave.size());
  tcsetattr(in_fd_, TCSADRAIN, &saved_modes_);
}

void TerminalConsole::LeaveScreen() {
  if (!started_) return;
  GiveTerminalBack();
  started_ = false;
}

void TerminalConsole::UpdateSize() {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  }
  // On a larger terminal the grid stands in the middle, as a window would.
  const int rows_above = std::max(0, (rows_ - kScreenRows) / 2);
  const int columns_left = std::max(0, (columns_ - kScreenColumns) / 2);
  if (output_) output_->SetOrigin(rows_above, columns_left);
  if (reader_) reader_->SetGridOrigin(rows_above, columns_left);
}

void TerminalConsole::Flush() {
  if (out_.empty()) return;
  WriteAll(out_fd_, out_.data(), out_.size());
  out_.clear();
}

// --- Screen ------------------------------------------------------------------------

void TerminalConsole::Present() {
  if (!started_) return;
  if (drop_unread_) {
    // Typed before this screen appeared: meant for the one before.
    reader_->DropUnread();
    drop_unread_ = false;
  }
  const TerminalEvents events = TakeTerminalEvents();
  if (events.resized || events.continued) {
    UpdateSize();
    output_->Invalidate();
    notice_shown_ = false;
  }
  if (TooSmall()) {
    if (!notice_shown_) {
      char notice[120];
      std::snprintf(notice, sizeof notice, "Please make the terminal at least %dx%d (now %dx%d).", kScreenColumns,
                    kScreenRows, columns_, rows_);
      output_->RenderNotice(std::string_view(notice).substr(0, static_cast<size_t>(columns_)), out_);
      notice_shown_ = true;
    }
  } else {
    if (notice_shown_) output_->Invalidate();
    notice_shown_ = false;
    // Writing the last cell of the last row scrolls a terminal that wraps at once.
    const bool bottom_right_safe =
        rows_ > kScreenRows || columns_ > kScreenColumns || !caps_.auto_margins || caps_.eats_newline || !caps_.wrap_off.empty();
    output_->Render(screen_, bottom_right_safe, out_);
  }
  Flush();
}

// --- Keyboard ----------------------------------------------------------------------

std::optional<InputEvent> TerminalConsole::PollInput() {
  // Reading happens in WaitForInput, which every key loop calls when this has
  // nothing: one read per burst, none per key.
  if (!started_) return std::nullopt;
  auto event = reader_->Next();
#ifdef TARVO_CRASH_KEY
  if (event && !event->mouse && event->key == Plain(kCrashKey)) raise(SIGSEGV);
#endif
  return event;
}

bool TerminalConsole::WaitKeepsClock() const {
  // Too small: nothing to show, so no clock to keep; wait for the resize. For
  // a screen reader the clock is brought up to date only with the next key.
  return !TooSmall() && !Options().screen_reader;
}

void TerminalConsole::SleepUntilInput(Wake wake, long limit_ms) {
  Present();
  if (!started_) {
    SleepFor(timespec{0, static_cast<long>(MillisecondsToNextSecond()) * 1'000'000});
    return;
  }
  if (reader_->HasKeys()) return;
  for (;;) {
    // What keeps no clock (a screen reader's) keeps no time limit either.
    const bool timed = WaitKeepsClock();
    const auto outcome = reader_->WaitForKey(wake == Wake::kKeyOrSecond && timed, timed ? limit_ms : -1);
    if (outcome == TerminalReader::Outcome::kEnd) EndAsHangUp();
    if (outcome == TerminalReader::Outcome::kInterrupted) Present();
    if (!TooSmall()) return;
    // Keys typed while the screen cannot be seen would act unseen.
    reader_->Drop(false);
  }
}

void TerminalConsole::CheckInput() {
  if (!started_ || reader_->HasKeys() || TooSmall()) return;
  const auto outcome = reader_->CheckForKey();
  if (outcome == TerminalReader::Outcome::kEnd) EndAsHangUp();
  if (outcome == TerminalReader::Outcome::kInterrupted) Present();
}

void TerminalConsole::EndAsHangUp() {
  // The terminal is gone (end of file, an error): end as a hang-up does, even
  // where hang-ups are ignored, rather than read nothing for ever.
  raise(SIGHUP);
  LeaveScreen();
  const std::string line = program_name_ + ": the terminal has gone\n";
  WriteAll(STDERR_FILENO, line.data(), line.size());
  std::exit(1);
}

// --- Time ---------------------------------------------------------------------------

// Asked on every pass of the key wait: the calendar is worked out once a second.
void TerminalConsole::TakeLocalSecond(time_t second) {
  if (second == local_second_) return;
  localtime_r(&second, &local_);
  local_second_ = second;
}

LocalTime TerminalConsole::Now() {
  const timespec now = RealTimeNow();
  TakeLocalSecond(now.tv_sec);
  return LocalTime{local_.tm_year + 1900, local_.tm_mon + 1, local_.tm_mday, local_.tm_hour,
                   local_.tm_min,         local_.tm_sec,     static_cast<int>(now.tv_nsec / 1'000'000)};
}

// The local calendar's seconds since its epoch are the system's plus the
// zone's offset: MillisecondsOf(Now()) without the calendar.
long long TerminalConsole::NowMilliseconds() {
  const timespec now = RealTimeNow();
  TakeLocalSecond(now.tv_sec);
  return (static_cast<long long>(now.tv_sec) + local_.tm_gmtoff) * 1000 + now.tv_nsec / 1'000'000;
}

void TerminalConsole::WaitTicks(int count) {
  if (count <= 0) return;
  Present();
  const long long nanoseconds = static_cast<long long>(count * 1e9 / 18.2);
  SleepFor(timespec{static_cast<time_t>(nanoseconds / 1'000'000'000),
                    static_cast<long>(nanoseconds % 1'000'000'000)});
}

void TerminalConsole::Beep() {
  out_ += '\a';
  if (!started_) {
    WriteAll(out_fd_, out_.data(), out_.size());
    out_.clear();
  }
}

int TerminalConsole::DetectAdapter() {
  if (adapter_kind_ == 0) adapter_kind_ = caps_.colors >= 8 && !caps_.foreground.empty() ? 7 : 1;
  return adapter_kind_;
}

// --- Process --------------------------------------------------------------------------

void TerminalConsole::Exit(int status, std::string_view message) {
  LeaveScreen();
  std::string line(message);
  // Without a terminal, a program that ends before its screen (a refused
  // start by hand, or the start of the screen itself) says why it cannot run
  // here, and fails.
  if (!missing_terminal_.empty() && !ever_started_) {
    line = program_name_ + ": cannot run without a terminal: " + missing_terminal_;
    if (status == 0) status = 1;
  }
  if (!line.empty()) {
    line.push_back('\n');
    WriteAll(STDERR_FILENO, line.data(), line.size());
  }
  std::exit(status);
}

void TerminalConsole::Exec(const std::string& path) {
  LeaveScreen();
  ExecInPlace(path);
  std::fprintf(stderr, "%s: cannot start %s: %s\n", program_name_.c_str(), path.c_str(), std::strerror(errno));
  std::exit(1);
}

int TerminalConsole::RunCommand(const CommandRun& run) {
  const bool was_started = started_;
  if (was_started) GiveTerminalBack();
  const int status = RunShellCommand(run, in_fd_);
  if (was_started) {
    const std::string modes = ProgramModesReset(caps_);
    WriteAll(out_fd_, modes.data(), modes.size());
    // The failure line goes where the command's output ended, then the scroll
    // region; origin mode goes with taking the terminal, on our own screen.
    if (status != 0 && run.failure_line) ShowLineAndWaitForKey(in_fd_, out_fd_, run.failure_line(status));
    UpdateSize();
    const std::string margins = ProgramMarginsReset(caps_, rows_);
    WriteAll(out_fd_, margins.data(), margins.size());
    // The command may have changed the terminal modes; take ours back and
    // redraw everything, as the command's output covers the screen.
    TakeTerminal();
    // What was typed for the command and not read by it must not act on the menu.
    DiscardTypedInput();
    Present();
  }
  return status;
}

}  // namespace

std::unique_ptr<Console> CreateTerminalConsole(const char* program_name, ConsoleOptions options) {
  return std::make_unique<TerminalConsole>(program_name, options);
}

}  // namespace tarvo
