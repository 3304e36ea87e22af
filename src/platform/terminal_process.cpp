#include "platform/terminal_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/terminal_input.h"
#include "platform/terminal_signals.h"

namespace tarvo {

int RunShellCommand(const std::string& command, const std::string& directory) {
  std::fflush(nullptr);
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  int status = 127;
  const pid_t child = fork();
  if (child == 0) {
    RestoreStartSignalState();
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
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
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
  ::tcsetattr(in_fd, TCSANOW, &saved);
}

}  // namespace tarvo
