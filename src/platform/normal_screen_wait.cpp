#include "platform/normal_screen_wait.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tarvo {
namespace {

constexpr int kRestOfSequenceMs = 30;  // the bytes of one escape sequence arrive together

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Moves to column 1 of a line that holds no output: a full row of blanks wraps
// to the next line only when the cursor was not at column 1 already, and the
// carriage return then stands at the start of whichever line that is.
void StartFreshLine(int out_fd) {
  winsize size{};
  if (::ioctl(out_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    WriteAll(out_fd, std::string(size.ws_col, ' ') + "\r");
  } else {
    WriteAll(out_fd, "\r\n");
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
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(in_fd, TCSANOW, &raw);
  ::tcflush(in_fd, TCIFLUSH);

  StartFreshLine(out_fd);
  WriteAll(out_fd, line);
  if (ReadByte(in_fd)) {
    pollfd more{in_fd, POLLIN, 0};
    while (::poll(&more, 1, kRestOfSequenceMs) > 0 && (more.revents & POLLIN) && ReadByte(in_fd)) {
    }
  }
  WriteAll(out_fd, "\r\n");
  ::tcsetattr(in_fd, TCSANOW, &saved);
}

}  // namespace tarvo
