#include "platform/terminal/terminal_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/child_environment.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_signals.h"

namespace tarvo {

namespace {

// Waits for the child to end; a stop is answered by continuing it.
int WaitForChild(pid_t child, bool own_group) {
  for (;;) {
    int wait_status = 0;
    const pid_t done = waitpid(child, &wait_status, WUNTRACED);
    if (done < 0 && errno == EINTR) continue;
    if (done != child) return 127;
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    if (WIFSTOPPED(wait_status)) kill(own_group ? -child : child, SIGCONT);
  }
}

}  // namespace

int RunShellCommand(const CommandRun& run, int terminal_fd) {
  std::fflush(nullptr);
  std::vector<std::string> environment = ChildEnvironment(CurrentEnvironment(), run.own_shell);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  struct sigaction ignore {}, old_int {}, old_quit {}, old_ttou {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  // Handing the terminal over and taking it back is done from outside its
  // foreground group, which SIGTTOU would otherwise stop.
  sigaction(SIGTTOU, &ignore, &old_ttou);
  const bool own_group = ::isatty(terminal_fd) && ::tcgetpgrp(terminal_fd) == ::getpgrp();

  int status = 127;
  const pid_t child = fork();
  if (child == 0) {
    if (own_group) {
      // Both sides set it, so the child never reads the terminal before it is in front.
      setpgid(0, 0);
      ::tcsetpgrp(terminal_fd, getpid());
    }
    sigaction(SIGTTOU, &old_ttou, nullptr);
    RestoreStartSignalState();
    if (chdir(run.directory.c_str()) != 0) _exit(127);
    char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(run.command.c_str()),
                          nullptr};
    execve("/bin/sh", argv, envp.data());
    _exit(127);
  }
  if (child > 0) {
    if (own_group) {
      setpgid(child, child);
      ::tcsetpgrp(terminal_fd, child);
    }
    status = WaitForChild(child, own_group);
    if (own_group) ::tcsetpgrp(terminal_fd, ::getpgrp());
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  sigaction(SIGTTOU, &old_ttou, nullptr);
  return status;
}

void ExecInPlace(const std::string& path) {
  std::fflush(nullptr);
  RestoreStartSignalState();
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  execv(path.c_str(), argv);
}

namespace {

constexpr int kRestOfSequenceMs = 30;  // the bytes of one escape sequence arrive together

void WriteText(int fd, std::string_view text) { WriteAll(fd, text.data(), text.size()); }

// Moves to column 1 of a line that holds no output: a full row of blanks wraps
// to the next line only when the cursor was not at column 1 already, and the
// carriage return then stands at the start of whichever line that is.
void StartFreshLine(int out_fd) {
  winsize size{};
  if (::ioctl(out_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    WriteText(out_fd, std::string(size.ws_col, ' ') + "\r");
  } else {
    WriteText(out_fd, "\r\n");
  }
}

// True when a byte was read; false at end of input or on an error.
bool ReadByte(int fd) {
  for (;;) {
    char byte = 0;
    const ssize_t n = ::read(fd, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace

void ShowLineAndWaitForKey(int in_fd, int out_fd, std::string_view line) {
  termios saved{};
  if (!::isatty(in_fd) || ::tcgetattr(in_fd, &saved) != 0) return;
  // The program's own raw modes, but a read that blocks: the wait is the read's.
  termios raw = RawModesOf(saved);
  raw.c_cc[VMIN] = 1;
  ::tcsetattr(in_fd, TCSANOW, &raw);
  ::tcflush(in_fd, TCIFLUSH);

  StartFreshLine(out_fd);
  WriteText(out_fd, line);
  if (ReadByte(in_fd)) {
    pollfd more{in_fd, POLLIN, 0};
    while (::poll(&more, 1, kRestOfSequenceMs) > 0 && (more.revents & POLLIN) && ReadByte(in_fd)) {
    }
  }
  WriteText(out_fd, "\r\n");
  ::tcflush(in_fd, TCIFLUSH);
  ::tcsetattr(in_fd, TCSANOW, &saved);
}

}  // namespace tarvo
