/*
 * Runs a program on a pseudo-terminal and times what it writes there. The constructor forks it,
 * Send types to it, and Settle and ListenFor both read through ReadOnce, which stamps each read
 * and adds it to the transcript. Output is taken in only during these calls and Finish, so bytes
 * left unread fall into the next call's count. ReadProcessCosts works from /proc instead, and has
 * to come before Finish, which reaps the process.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace bench {
namespace {

// The cast cuts to whole milliseconds, so one is added: 2.7 ms left gives 3. Without it the last
// part of a wait would be a run of polls with a zero timeout.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left) + 1;
}

// The pointers lead into the strings themselves, so the vector must outlive them unchanged. The
// null at the end is what execve needs.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The newline before the name keeps voluntary_ctxt_switches from matching inside
// nonvoluntary_ctxt_switches; the caller puts one in front of the text so that its first line can
// match too. A missing field gives -1.
long long StatusField(const std::string& status, const std::string& name) {
  const size_t at = status.find("\n" + name + ":");
  if (at == std::string::npos) return -1;
  return std::atoll(status.c_str() + at + name.size() + 2);
}

}  // namespace

ProcessCosts ReadProcessCosts(pid_t pid) {
  ProcessCosts costs;
  const std::string proc = "/proc/" + std::to_string(pid);
  // Fields 14 and 15 of stat, counted after the command name's closing parenthesis.
  const std::string stat = ReadWholeFile(proc + "/stat");
  // The command name may itself hold spaces and parentheses, so the last one is sought. The text
  // two places after it starts with field 3, which is why the count starts there.
  const size_t paren = stat.rfind(')');
  if (paren != std::string::npos) {
    std::istringstream fields(stat.substr(paren + 2));
    std::string field;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
      if (n == 14 || n == 15) costs.cpu_ticks += std::atoll(field.c_str());
    }
  }
  const std::string schedstat = ReadWholeFile(proc + "/schedstat");
  // The first number of schedstat is nanoseconds on a processor. Without that file ticks are
  // scaled: at 100 ticks a second, each counts as 10,000,000 ns.
  costs.cpu_ns = schedstat.empty() ? costs.cpu_ticks * (1'000'000'000LL / sysconf(_SC_CLK_TCK))
                                   : std::atoll(schedstat.c_str());
  const std::string status = "\n" + ReadWholeFile(proc + "/status");
  costs.wakeups = StatusField(status, "voluntary_ctxt_switches");
  costs.peak_rss_kib = StatusField(status, "VmHWM");
  return costs;
}

PtySession::PtySession(const std::vector<std::string>& argv, const std::string& dir,
                       const std::vector<std::string>& env) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  std::vector<std::string> args = argv, environment = env;
  // Made before the fork, so that the child has nothing to do but change directory and exec. If
  // either fails it exits with 126 or 127, which the parent sees as the terminal closing.
  std::vector<char*> arg_pointers = Pointers(args), env_pointers = Pointers(environment);
  started_ = Clock::now();
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    _exit(127);
  }
  // With a non-blocking master a read after poll cannot hang, and a full input buffer gives
  // EAGAIN, on which Send waits and tries again.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (!finished_) Finish();
}

void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      continue;
    }
    if (n <= 0) throw std::runtime_error("write to the terminal failed");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

long PtySession::ReadOnce(int timeout_ms, Clock::time_point* when) {
  pollfd fd{master_, POLLIN, 0};
  const int ready = poll(&fd, 1, timeout_ms);
  if (ready == 0) return 0;
  // A signal during the wait counts as a timeout; the callers check their deadlines and come back.
  if (ready < 0) return errno == EINTR ? 0 : -1;
  char buffer[65536];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  *when = Clock::now();
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  if (n <= 0) return -1;  // EIO: the program has closed the terminal
  transcript_.append(buffer, static_cast<size_t>(n));
  return n;
}

// Each read moves the end of the quiet time on, and limit caps the whole. With quiet at 150 ms and
// output at 10 and 90 ms, it returns at about 240 ms with last at 90, so the wait is not part of a
// time taken from last.
Answer PtySession::Settle(milliseconds quiet, milliseconds limit, bool wait_for_first) {
  Answer answer;
  const Clock::time_point give_up = Clock::now() + limit;
  Clock::time_point quiet_until = wait_for_first ? give_up : Clock::now() + quiet;
  while (Clock::now() < quiet_until && Clock::now() < give_up) {
    Clock::time_point when;
    const long n = ReadOnce(MillisecondsUntil(std::min(quiet_until, give_up)), &when);
    if (n < 0) {
      answer.ended = true;
      break;
    }
    if (n == 0) continue;
    if (answer.bytes == 0) answer.first = when;
    answer.bytes += static_cast<size_t>(n);
    answer.last = when;
    quiet_until = when + quiet;
  }
  return answer;
}

Listening PtySession::ListenFor(milliseconds duration, milliseconds burst_gap) {
  Listening heard;
  const Clock::time_point end = Clock::now() + duration;
  Clock::time_point last_byte{};
  while (Clock::now() < end) {
    Clock::time_point when;
    const long n = ReadOnce(MillisecondsUntil(end), &when);
    if (n < 0) break;
    if (n == 0) continue;
    // With a gap of 50 ms, reads at 0, 20 and 100 ms make two bursts: 20 ms joins the first, 80 ms
    // starts another.
    if (heard.bytes == 0 || when - last_byte > burst_gap) ++heard.bursts;
    heard.bytes += static_cast<size_t>(n);
    last_byte = when;
  }
  return heard;
}

long PtySession::Finish() {
  // Set first, so that the destructor does not signal a process that has been reaped.
  finished_ = true;
  kill(pid_, SIGTERM);
  rusage usage{};
  int status = 0;
  const Clock::time_point deadline = Clock::now() + milliseconds(2000);
  pid_t done = 0;
  while ((done = wait4(pid_, &status, WNOHANG, &usage)) == 0) {
    Clock::time_point when;
    // Output is still drained here, since a program blocked on a full terminal could not get to
    // its exit. Once the terminal is closed ReadOnce returns at once, and the sleep keeps the loop
    // from spinning.
    if (ReadOnce(10, &when) < 0) std::this_thread::sleep_for(milliseconds(5));
    if (Clock::now() > deadline) kill(pid_, SIGKILL);
  }
  close(master_);
  return done == pid_ ? usage.ru_maxrss : -1;
}

}  // namespace bench
