#include "platform/terminal/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>

#include <langinfo.h>

#include "platform/terminal/terminal_signals.h"

namespace tarvo {

termios RawModesOf(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // A read sleeps until a byte comes and returns all that is there: the key
  // wait is the read's.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Outside UTF-8 every byte is one character of the locale's set (or none).
Charset LocaleCharset() {
  Charset charset;
  charset.utf8 = LocaleIsUtf8();
  if (!charset.utf8) {
    for (int b = 0; b < 256; ++b) {
      const wint_t c = btowc(b);
      charset.single_byte[static_cast<size_t>(b)] = c == WEOF ? Charset::kNoCharacter : static_cast<char32_t>(c);
    }
  }
  return charset;
}

int EscapeDelayMs() {
  if (const char* text = std::getenv("ESCDELAY")) {
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && ms >= 0) return static_cast<int>(std::min(ms, 10000L));
  }
  return 25;
}

namespace {

int PollOnce(int fd, int timeout_ms, short& revents) {
  pollfd input{fd, POLLIN, 0};
  const int ready = poll(&input, 1, timeout_ms);
  revents = input.revents;
  return ready;
}

bool Readable(int fd) {
  pollfd input{fd, POLLIN, 0};
  return poll(&input, 1, 0) > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

}  // namespace

bool TerminalReader::ReadAvailable() {
  char buffer[4096];
  bool first = true;
  for (;;) {
    // A read sleeps when there is nothing: after a full buffer, look first.
    if (!first && !Readable(fd_)) return true;
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    // Nothing where poll said there was something: the terminal is gone.
    if (n < 0 || (n == 0 && first)) return false;
    if (n == 0) return true;
    first = false;
    decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)), keys_.Tail());
    if (static_cast<size_t>(n) < sizeof buffer) return true;
  }
}

bool TerminalReader::ReadRestOfSequence() {
  short revents = 0;
  // A lone Escape, or a sequence cut short: its rest follows within a few milliseconds.
  while (decoder_.Incomplete()) {
    const int more = PollOnce(fd_, escape_delay_ms_, revents);
    if (more > 0) {
      if (!ReadAvailable()) return false;
    } else if (more == 0 || errno != EINTR) {
      decoder_.Flush(keys_.Tail());
    }
  }
  return true;
}

TerminalReader::Outcome TerminalReader::Wait(int timeout_ms) {
  short revents = 0;
  const int ready = PollOnce(fd_, timeout_ms, revents);
  if (ready < 0) return errno == EINTR ? Outcome::kInterrupted : Outcome::kEnd;
  if (ready == 0) return Outcome::kTimeout;
  if ((revents & POLLNVAL) != 0) return Outcome::kEnd;
  if (!ReadAvailable() || !ReadRestOfSequence()) return Outcome::kEnd;
  return Outcome::kInput;
}

TerminalReader::Outcome TerminalReader::WaitForKey(bool clock, long limit_ms) {
  if (!clock && limit_ms >= 0) {
    SetOneTick(limit_ms);
  } else {
    SetClockTicks(clock);
  }
  const KeyWaitStart start = BeginKeyWait();
  if (start != KeyWaitStart::kRead) {
    EndKeyWait();
    return start == KeyWaitStart::kClockSecond ? Outcome::kTimeout : Outcome::kInterrupted;
  }
  char buffer[4096];
  const ssize_t n = read(fd_, buffer, sizeof buffer);
  const int read_errno = errno;
  const bool woken = EndKeyWait();
  if (n <= 0) {
    // Woken by a signal, with nothing read: the next wait says which.
    if (woken || (n < 0 && (read_errno == EINTR || read_errno == EAGAIN))) return Outcome::kInterrupted;
    return Outcome::kEnd;
  }
  decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)), keys_.Tail());
  if (static_cast<size_t>(n) == sizeof buffer && Readable(fd_) && !ReadAvailable()) return Outcome::kEnd;
  if (!ReadRestOfSequence()) return Outcome::kEnd;
  return Outcome::kInput;
}

TerminalReader::Outcome TerminalReader::CheckForKey() {
  // What a signal left for the wait is done here as well: long idle work must not hold back a stop or a resize.
  const KeyWaitStart start = BeginKeyWait();
  EndKeyWait();
  if (start == KeyWaitStart::kSignal) return Outcome::kInterrupted;
  return Wait(0);
}

void TerminalReader::Drop(bool keep_paste) {
  keys_.Drop(keep_paste);
  if (!keep_paste) decoder_.DropRestOfPaste();
}

void TerminalReader::DropUnread() {
  short revents = 0;
  // Read through the decoder all the same: a paste's start or a sequence cut
  // in two must still be known for what comes next.
  if (PollOnce(fd_, 0, revents) > 0 && (revents & POLLIN) != 0) ReadAvailable();
  Drop(false);
}

}  // namespace tarvo
