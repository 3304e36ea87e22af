// A program run under a pseudo-terminal of 80x25, with every byte it writes to
// the terminal counted and timed, and what the kernel knows of its costs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Output read until the terminal went quiet.
struct Answer {
  size_t bytes = 0;
  Clock::time_point first{}, last{};  // of the bytes read; unset when none came
  bool ended = false;                 // the program closed the terminal
};

// Output read over a fixed time.
struct Listening {
  size_t bytes = 0;
  int bursts = 0;  // runs of output separated by a gap
};

// What /proc tells about a running process.
struct ProcessCosts {
  long long cpu_ns = 0;       // time on a processor (schedstat), or ticks scaled when absent
  long long cpu_ticks = 0;    // utime + stime from stat, in clock ticks
  long long wakeups = 0;      // voluntary context switches: each sleep that ended
  long long peak_rss_kib = 0; // VmHWM
};
ProcessCosts ReadProcessCosts(pid_t pid);

class PtySession {
 public:
  // Starts argv[0] (a path) in dir with exactly env as its environment.
  PtySession(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }
  const std::string& transcript() const { return transcript_; }

  void Send(std::string_view bytes);
  // Reads until no byte has come for quiet (or limit has passed). With
  // wait_for_first, the quiet time counts only from the first byte.
  Answer Settle(milliseconds quiet, milliseconds limit = milliseconds(5000), bool wait_for_first = false);
  // Reads for the whole duration.
  Listening ListenFor(milliseconds duration, milliseconds burst_gap);
  // Ends the program (SIGTERM, then SIGKILL) and reaps it; gives ru_maxrss (KiB).
  long Finish();

 private:
  // One read of what is waiting, after waiting at most timeout; 0 on timeout, -1 at end.
  long ReadOnce(int timeout_ms, Clock::time_point* when);

  pid_t pid_ = -1;
  int master_ = -1;
  Clock::time_point started_;
  std::string transcript_;
  bool finished_ = false;
};

}  // namespace bench
