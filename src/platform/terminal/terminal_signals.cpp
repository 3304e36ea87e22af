#include "platform/terminal/terminal_signals.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace tarvo {
namespace {

struct SignalRestore {
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  volatile sig_atomic_t ticked = 0;  // the clock's second has come
  // In the key wait: from its check of what came meanwhile until its read has returned.
  volatile sig_atomic_t waiting = 0;
  // A handler in the key wait gave the terminal the modes of a read that
  // returns at once, so that the read cannot sleep past its signal.
  volatile sig_atomic_t woken = 0;
  // What came outside the key wait, done at its start: a stop, the raw modes
  // again after a continue.
  volatile sig_atomic_t stop_pending = 0;
  volatile sig_atomic_t modes_pending = 0;
  int fd = STDOUT_FILENO;
  int mode_fd = STDIN_FILENO;
  termios saved{}, raw{}, raw_no_wait{};
  char leave[512] = {};
  size_t leave_length = 0;
  char enter[256] = {};
  size_t enter_length = 0;
  sigset_t start_mask{};
  bool installed = false;
  struct sigaction start_alarm {};  // SIGALRM is not ours to reset: a child gets it as we did
  timer_t clock_timer{};
  bool clock_timer_made = false;
  bool clock_running = false;  // ticking each second
  bool one_tick = false;       // set for one tick (SetOneTick)
};

SignalRestore g_restore;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Taken at any time, their work left for the key wait (a stop, the modes after a continue) or
// only noted (a resize, the clock's second), so that none cuts a screen update or a file write
// short. The clock's second is SIGALRM of a timer of our own.
constexpr int kWaitSignals[] = {SIGTSTP, SIGCONT, SIGWINCH, SIGALRM};

void GiveTerminalBack() {
  WriteAll(g_restore.fd, g_restore.leave, g_restore.leave_length);
  tcsetattr(g_restore.mode_fd, TCSADRAIN, &g_restore.saved);
}

void RestoreAndReraise(int signal_number) {
  const int saved_errno = errno;
  if (g_restore.armed) {
    g_restore.armed = 0;
    GiveTerminalBack();
  }
  errno = saved_errno;
  // SA_RESETHAND has put the default action back; the signal is blocked while
  // this handler runs and takes effect as it returns.
  raise(signal_number);
}

// In the key wait, the read about to sleep (or sleeping) must return: a read
// of the terminal in these modes returns at once. Safe in a handler; the wait
// puts its own modes back when it sees woken.
void WakeKeyWait() {
  if (!g_restore.waiting || !g_restore.armed) return;
  g_restore.woken = 1;
  tcsetattr(g_restore.mode_fd, TCSANOW, &g_restore.raw_no_wait);
}

void InstallStopHandler();

void OnStop(int) {
  if (!g_restore.waiting) {
    g_restore.stop_pending = 1;
    return;
  }
  const int saved_errno = errno;
  const bool armed = g_restore.armed != 0;
  if (armed) GiveTerminalBack();
  // Stop as the default action would (a shell without job control keeps us running).
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  // Here again after SIGCONT.
  InstallStopHandler();
  if (armed && g_restore.armed) {
    tcsetattr(g_restore.mode_fd, TCSADRAIN, &g_restore.raw);
    WriteAll(g_restore.fd, g_restore.enter, g_restore.enter_length);
  }
  g_restore.continued = 1;
  WakeKeyWait();
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  // Stopped by SIGSTOP the terminal stayed ours, but the shell may have reset its modes.
  if (g_restore.armed) {
    if (g_restore.waiting) {
      tcsetattr(g_restore.mode_fd, TCSADRAIN, &g_restore.raw);
    } else {
      g_restore.modes_pending = 1;
    }
  }
  g_restore.continued = 1;
  WakeKeyWait();
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  g_restore.resized = 1;
  WakeKeyWait();
  errno = saved_errno;
}

void OnClockSecond(int) {
  const int saved_errno = errno;
  g_restore.ticked = 1;
  WakeKeyWait();
  errno = saved_errno;
}

timespec RealTimeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// The timer runs on the steady clock, once a second, started just after a
// second of the wall clock begins; kept in step at the ticks (SetClockTicks).
constexpr long kTickAfterSecondNs = 500'000;
constexpr long kTickLateNs = 5'000'000;

void StartClockTimer() {
  const timespec now = RealTimeNow();
  itimerspec period{};
  period.it_interval.tv_sec = 1;
  const long to_next = 1'000'000'000L - now.tv_nsec + kTickAfterSecondNs;
  period.it_value.tv_sec = to_next / 1'000'000'000L;
  period.it_value.tv_nsec = to_next % 1'000'000'000L;
  timer_settime(g_restore.clock_timer, 0, &period, nullptr);
}

void Install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  // One handler at a time: a second signal waits until the first has done its work.
  sigemptyset(&action.sa_mask);
  for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
  for (int s : kWaitSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

// The calls they come in the middle of go on as if nothing had come (the key
// wait is woken by its modes, not by an interrupted read).
void InstallStopHandler() { Install(SIGTSTP, OnStop, SA_RESTART); }

void CopyBytes(const std::string& from, char* to, size_t capacity, size_t& length) {
  length = std::min(from.size(), capacity);
  std::memcpy(to, from.data(), length);
}

}  // namespace

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

void PrepareTerminalRestore(int out_fd, int mode_fd, const termios& saved, const termios& raw,
                            const std::string& enter, const std::string& leave) {
  g_restore.armed = 0;
  g_restore.fd = out_fd;
  g_restore.mode_fd = mode_fd;
  g_restore.saved = saved;
  g_restore.raw = raw;
  g_restore.raw_no_wait = raw;
  g_restore.raw_no_wait.c_cc[VMIN] = 0;
  g_restore.raw_no_wait.c_cc[VTIME] = 0;
  CopyBytes(enter, g_restore.enter, sizeof g_restore.enter, g_restore.enter_length);
  CopyBytes(leave, g_restore.leave, sizeof g_restore.leave, g_restore.leave_length);
}

void ArmTerminalRestore() { g_restore.armed = 1; }
void DisarmTerminalRestore() { g_restore.armed = 0; }

void InstallTerminalSignalHandlers() {
  if (g_restore.installed) return;
  g_restore.installed = true;
  sigset_t taken;
  sigemptyset(&taken);
  for (int s : kWaitSignals) sigaddset(&taken, s);
  sigaction(SIGALRM, nullptr, &g_restore.start_alarm);
  for (int s : kEndingSignals) Install(s, RestoreAndReraise, SA_RESETHAND);
  InstallStopHandler();
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGWINCH, OnResize, SA_RESTART);
  Install(SIGALRM, OnClockSecond, SA_RESTART);
  sigprocmask(SIG_UNBLOCK, &taken, &g_restore.start_mask);
  sigevent tick{};
  tick.sigev_notify = SIGEV_SIGNAL;
  tick.sigev_signo = SIGALRM;
  g_restore.clock_timer_made = timer_create(CLOCK_MONOTONIC, &tick, &g_restore.clock_timer) == 0;
}

void SetOneTick(long milliseconds) {
  if (!g_restore.clock_timer_made) return;
  g_restore.clock_running = false;
  g_restore.one_tick = true;
  g_restore.ticked = 0;
  itimerspec once{};
  milliseconds = std::max(milliseconds, 1L);
  once.it_value.tv_sec = milliseconds / 1000;
  once.it_value.tv_nsec = milliseconds % 1000 * 1'000'000L;
  timer_settime(g_restore.clock_timer, 0, &once, nullptr);
}

void SetClockTicks(bool on) {
  if (!g_restore.clock_timer_made || (on == g_restore.clock_running && !g_restore.one_tick)) return;
  g_restore.clock_running = on;
  g_restore.one_tick = false;
  if (on) {
    StartClockTimer();
  } else {
    const itimerspec stop{};
    timer_settime(g_restore.clock_timer, 0, &stop, nullptr);
    g_restore.ticked = 0;
  }
}

KeyWaitStart BeginKeyWait() {
  g_restore.waiting = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (g_restore.modes_pending) {
    g_restore.modes_pending = 0;
    if (g_restore.armed) tcsetattr(g_restore.mode_fd, TCSADRAIN, &g_restore.raw);
  }
  if (g_restore.stop_pending) {
    g_restore.stop_pending = 0;
    // The handler, now in the wait, stops as it would have then.
    raise(SIGTSTP);
  }
  if (g_restore.resized || g_restore.continued) return KeyWaitStart::kSignal;
  if (g_restore.ticked) {
    g_restore.ticked = 0;
    // The steady clock and the wall clock drift apart, and the wall clock may be set.
    if (g_restore.clock_running && RealTimeNow().tv_nsec >= kTickLateNs) StartClockTimer();
    return KeyWaitStart::kClockSecond;
  }
  return KeyWaitStart::kRead;
}

bool EndKeyWait() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_restore.waiting = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!g_restore.woken) return false;
  g_restore.woken = 0;
  tcsetattr(g_restore.mode_fd, TCSANOW, &g_restore.raw);
  return true;
}

void RestoreStartSignalState() {
  // No tick may come once its handler is gone.
  SetClockTicks(false);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s : kEndingSignals) sigaction(s, &action, nullptr);
  for (int s : kWaitSignals) sigaction(s, s == SIGALRM && g_restore.installed ? &g_restore.start_alarm : &action, nullptr);
  sigaction(SIGPIPE, &action, nullptr);
  if (g_restore.installed) sigprocmask(SIG_SETMASK, &g_restore.start_mask, nullptr);
}

TerminalEvents TakeTerminalEvents() {
  TerminalEvents events;
  events.resized = g_restore.resized != 0;
  events.continued = g_restore.continued != 0;
  g_restore.resized = 0;
  g_restore.continued = 0;
  return events;
}

}  // namespace tarvo
