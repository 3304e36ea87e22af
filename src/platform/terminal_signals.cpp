/*
 * Gives the terminal back when a signal ends or stops the process and takes it again on
 * continuing, working from bytes and modes copied beforehand into g_restore.
 * PrepareTerminalRestore fills that state and leaves it disarmed; the handlers touch the terminal
 * only while it is armed. Continues and resizes reach ordinary code as flags, which
 * TakeTerminalEvents reads and clears. RestoreStartSignalState takes handlers and mask away again
 * ahead of an exec.
 */
#include "platform/terminal_signals.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarvo {
namespace {

struct SignalRestore {
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  int fd = STDOUT_FILENO;
  int mode_fd = STDIN_FILENO;
  termios saved{}, raw{};
  char leave[512] = {};
  size_t leave_length = 0;
  char enter[256] = {};
  size_t enter_length = 0;
  sigset_t start_mask{}, wait_mask{};
  bool installed = false;
};

SignalRestore g_restore;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kHeldSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

void GiveTerminalBack() {
  WriteAll(g_restore.fd, g_restore.leave, g_restore.leave_length);
  // TCSADRAIN lets the leave bytes drain before the modes change.
  tcsetattr(g_restore.mode_fd, TCSADRAIN, &g_restore.saved);
}

void RestoreAndReraise(int signal_number) {
  const int saved_errno = errno;
  if (g_restore.armed) {
    // Cleared first, so the terminal is given back at most once per arming.
    g_restore.armed = 0;
    GiveTerminalBack();
  }
  errno = saved_errno;
  // SA_RESETHAND has put the default action back; the signal is blocked while
  // this handler runs and takes effect as it returns.
  raise(signal_number);
}

void InstallStopHandler();

void OnStop(int) {
  const int saved_errno = errno;
  const bool armed = g_restore.armed != 0;
  if (armed) GiveTerminalBack();
  // Stop as the default action would (a shell without job control keeps us running).
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);
  // The handler's own mask blocks SIGTSTP, so the raise only leaves it pending; the process stops
  // here, as it is unblocked.
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  // Here again after SIGCONT.
  InstallStopHandler();
  if (armed && g_restore.armed) {
    tcsetattr(g_restore.mode_fd, TCSADRAIN, &g_restore.raw);
    WriteAll(g_restore.fd, g_restore.enter, g_restore.enter_length);
  }
  g_restore.continued = 1;
  errno = saved_errno;
}

void OnContinue(int) {
  // After a stop in OnStop, SIGCONT is held by that handler's mask, so this runs once OnStop has
  // returned.
  const int saved_errno = errno;
  // Stopped by SIGSTOP the terminal stayed ours, but the shell may have reset its modes.
  if (g_restore.armed) tcsetattr(g_restore.mode_fd, TCSADRAIN, &g_restore.raw);
  g_restore.continued = 1;
  errno = saved_errno;
}

void OnResize(int) { g_restore.resized = 1; }

void Install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  // One handler at a time: a second signal waits until the first has done its work.
  sigemptyset(&action.sa_mask);
  for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
  for (int s : kHeldSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

void InstallStopHandler() { Install(SIGTSTP, OnStop, 0); }

void CopyBytes(const std::string& from, char* to, size_t capacity, size_t& length) {
  // Bytes beyond capacity are dropped, and no terminator is stored: length alone tells how much is
  // valid.
  length = std::min(from.size(), capacity);
  std::memcpy(to, from.data(), length);
}

}  // namespace

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // A short write moves on by what was taken: 4 of 10 bytes leaves 6, starting at the fifth.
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
  CopyBytes(enter, g_restore.enter, sizeof g_restore.enter, g_restore.enter_length);
  CopyBytes(leave, g_restore.leave, sizeof g_restore.leave, g_restore.leave_length);
}

void ArmTerminalRestore() { g_restore.armed = 1; }
void DisarmTerminalRestore() { g_restore.armed = 0; }

void InstallTerminalSignalHandlers() {
  // A second call would record the held signals as part of start_mask, so it must do nothing.
  if (g_restore.installed) return;
  g_restore.installed = true;
  sigset_t held;
  sigemptyset(&held);
  for (int s : kHeldSignals) sigaddset(&held, s);
  sigprocmask(SIG_BLOCK, &held, &g_restore.start_mask);
  g_restore.wait_mask = g_restore.start_mask;
  // Removed even if the process was started with them blocked, so the wait for input can always be
  // interrupted by them.
  for (int s : kHeldSignals) sigdelset(&g_restore.wait_mask, s);
  for (int s : kEndingSignals) Install(s, RestoreAndReraise, SA_RESETHAND);
  InstallStopHandler();
  Install(SIGCONT, OnContinue, 0);
  Install(SIGWINCH, OnResize, 0);
}

const sigset_t& WaitMask() { return g_restore.wait_mask; }

void RestoreStartSignalState() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // Ignored signals stay ignored across exec, as SIGINT and SIGQUIT from RunShellCommand would, so
  // each is set to its default explicitly.
  for (int s : kEndingSignals) sigaction(s, &action, nullptr);
  for (int s : kHeldSignals) sigaction(s, &action, nullptr);
  sigaction(SIGPIPE, &action, nullptr);
  // Comes last: a held signal still pending is delivered on unblocking and must meet the default
  // action, not a handler.
  if (g_restore.installed) sigprocmask(SIG_SETMASK, &g_restore.start_mask, nullptr);
}

TerminalEvents TakeTerminalEvents() {
  TerminalEvents events;
  events.resized = g_restore.resized != 0;
  events.continued = g_restore.continued != 0;
  // Several resizes between two calls count as one.
  g_restore.resized = 0;
  g_restore.continued = 0;
  return events;
}

}  // namespace tarvo
