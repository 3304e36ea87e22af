// The real terminal console in a child process on a pseudo-terminal: whatever
// signal ends it, the terminal is given back (normal screen, line editing and
// echo on); a stop gives it back and takes it again with a full repaint; the
// end of the terminal ends the program as a hang-up does; a terminal too small
// for the screen shows a notice, and the keys typed meanwhile are dropped.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/terminal/terminal_console.h"

namespace tarvo {
namespace {

constexpr std::string_view kMarker = "Signal test screen";
constexpr std::string_view kNormalScreen = "\x1b[?1049l";  // rmcup of xterm-256color
constexpr std::string_view kAlternateScreen = "\x1b[?1049h";

class ConsoleChild {
 public:
  explicit ConsoleChild(unsigned short rows = 25, unsigned short columns = 80, ConsoleOptions options = {}) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) RunConsole(options);
  }
  ~ConsoleChild() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Reads until the transcript holds text after offset `from`; false after two seconds.
  bool ReadUntil(std::string_view text, size_t from = 0) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (transcript_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > give_up || !ReadSome(100)) return false;
    }
    return true;
  }
  // The exit status once it ended, after reading all it wrote.
  int Wait() {
    while (ReadSome(100)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }
  termios Modes() const {
    termios modes{};
    tcgetattr(master_, &modes);
    return modes;
  }
  // The terminal window takes a new size; the child hears of it by SIGWINCH.
  void Resize(unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    ioctl(master_, TIOCSWINSZ, &size);
  }
  void Type(std::string_view keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
  void CloseTerminal() {
    close(master_);
    master_ = -1;
  }
  pid_t pid() const { return pid_; }
  const std::string& transcript() const { return transcript_; }

 private:
  [[noreturn]] static void RunConsole(ConsoleOptions options) {
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("ESCDELAY");
    auto console = CreateTerminalConsole("signal-test", options);
    console->StartScreen();
    console->Screen().PutText(3, 5, std::string(kMarker), 0x1F);
    // Every key that reaches the program shows on row 5.
    std::string keys = "keys:";
    for (;;) {
      console->WaitForInput();
      while (const std::optional<Key> key = console->PollKey()) {
        keys += static_cast<char>(key->code);
        console->Screen().PutText(5, 5, keys, 0x1F);
      }
    }
  }
  bool ReadSome(int timeout_ms) {
    if (master_ < 0) return false;
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) return false;
    char buffer[8192];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    transcript_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  std::string transcript_;
};

bool LineEditingOn(const termios& modes) { return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO); }

TEST(TerminalSignals, EveryEndingSignalGivesTheTerminalBackAndTakesItsDefaultAction) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(strsignal(signal_number));
    ConsoleChild child;
    ASSERT_GT(child.pid(), 0);
    ASSERT_TRUE(child.ReadUntil(kMarker)) << "the screen never showed";
    EXPECT_FALSE(LineEditingOn(child.Modes())) << "the console runs in raw mode";
    const size_t before = child.transcript().size();
    kill(child.pid(), signal_number);
    const int status = child.Wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_NE(child.transcript().find(kNormalScreen, before), std::string::npos);
    EXPECT_TRUE(LineEditingOn(child.Modes()));
  }
}

TEST(TerminalSignals, AStopGivesTheTerminalBackAndAContinueRepaintsIt) {
  ConsoleChild child;
  ASSERT_GT(child.pid(), 0);
  ASSERT_TRUE(child.ReadUntil(kMarker));
  const size_t before = child.transcript().size();
  // No shell with job control looks after this child, so the stop itself is
  // discarded by the system: it gives the terminal back and takes it again at once.
  kill(child.pid(), SIGTSTP);
  ASSERT_TRUE(child.ReadUntil(kNormalScreen, before)) << "the stop did not give the terminal back";
  const size_t left = child.transcript().find(kNormalScreen, before);
  ASSERT_TRUE(child.ReadUntil(kAlternateScreen, left));
  EXPECT_TRUE(child.ReadUntil(kMarker, left)) << "no full repaint after continuing";
  EXPECT_FALSE(LineEditingOn(child.Modes()));
  kill(child.pid(), SIGTERM);
  EXPECT_TRUE(WIFSIGNALED(child.Wait()));
}

TEST(TerminalSignals, TheEndOfTheTerminalEndsTheProgramAsAHangUpDoes) {
  ConsoleChild child;
  ASSERT_GT(child.pid(), 0);
  ASSERT_TRUE(child.ReadUntil(kMarker));
  child.CloseTerminal();
  const auto start = std::chrono::steady_clock::now();
  const int status = child.Wait();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

TEST(TerminalSize, ATooSmallTerminalShowsANoticeAndDropsTheKeysTypedMeanwhile) {
  ConsoleChild child(20, 60);
  ASSERT_GT(child.pid(), 0);
  ASSERT_TRUE(child.ReadUntil("Please make the terminal at least 80x25 (now 60x20)."));
  EXPECT_EQ(child.transcript().find(kMarker), std::string::npos) << "nothing of the screen while it cannot be seen";
  child.Type("ab");
  // The child waits on its terminal with nothing to show: it reads the keys at
  // once, well before the terminal grows.
  usleep(200000);
  const size_t before = child.transcript().size();
  child.Resize(25, 80);
  ASSERT_TRUE(child.ReadUntil(kMarker, before)) << "the screen is drawn once it fits";
  child.Type("z");
  ASSERT_TRUE(child.ReadUntil("keys:z", before));
  EXPECT_EQ(child.transcript().find("keys:a"), std::string::npos) << "a key typed unseen reached the program";
  kill(child.pid(), SIGTERM);
  EXPECT_TRUE(WIFSIGNALED(child.Wait()));
}

// The signal comes a random few microseconds after a key: while the key is
// worked on, while the screen is written, as the wait begins or while it
// sleeps. The screen-reader mode waits without a time limit, so a signal
// missed by the wait would show only with the next key, and the two seconds
// of ReadUntil would run out.
TEST(TerminalSignals, AResizeOrAStopAtAnyMomentAroundTheKeyWaitIsActedOnAtOnce) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_us(0, 400);
  struct Case {
    const char* name;
    bool screen_reader;
  };
  for (const Case& c : {Case{"screen reader: no time limit", true}, Case{"with the clock's second", false}}) {
    SCOPED_TRACE(c.name);
    ConsoleOptions options;
    options.screen_reader = c.screen_reader;
    ConsoleChild child(25, 80, options);
    ASSERT_GT(child.pid(), 0);
    ASSERT_TRUE(child.ReadUntil(kMarker));
    bool small = false;
    for (int round = 0; round < 150; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      // Too small the program drops keys; a key is only typed where the screen shows.
      if (!small) child.Type("k");
      usleep(static_cast<useconds_t>(delay_us(random)));
      const size_t before = child.transcript().size();
      if (round % 3 == 2 && !small) {
        kill(child.pid(), SIGTSTP);
        ASSERT_TRUE(child.ReadUntil(kNormalScreen, before)) << "the stop was not acted on";
        ASSERT_TRUE(child.ReadUntil(kMarker, child.transcript().find(kNormalScreen, before)))
            << "no repaint after the stop";
      } else {
        small = !small;
        child.Resize(small ? 20 : 25, small ? 60 : 80);
        ASSERT_TRUE(child.ReadUntil(small ? std::string_view("(now 60x20)") : kMarker, before))
            << "the resize was not acted on";
      }
    }
    EXPECT_FALSE(LineEditingOn(child.Modes()));
    kill(child.pid(), SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(child.Wait()));
    EXPECT_TRUE(LineEditingOn(child.Modes()));
  }
}

}  // namespace
}  // namespace tarvo
