#include "instruction_count.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "pty_session.h"

namespace bench {
namespace {

struct Counts {
  double instructions = 0, allocations = 0;
};

// Runs callgrind_control with one option on the program; it waits for the dump.
void Control(const std::string& control, const std::string& option, pid_t pid) {
  const pid_t child = fork();
  if (child == 0) {
    const std::string target = std::to_string(pid);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execl(control.c_str(), "callgrind_control", option.c_str(), target.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("callgrind_control " + option + " failed");
}

// A dump written with uncompressed names: the "summary:" line holds the
// instructions; each call of an allocator is a "calls=" line after its "cfn=".
Counts ReadDump(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("no callgrind dump " + path);
  Counts counts;
  bool allocator = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("summary:", 0) == 0) counts.instructions = std::atof(line.c_str() + 8);
    if (line.rfind("cfn=", 0) == 0) {
      const std::string name = line.substr(line.find_last_of(' ') == std::string::npos ? 4 : line.find_last_of(' ') + 1);
      allocator = name == "malloc" || name == "calloc" || name == "realloc";
    }
    if (allocator && line.rfind("calls=", 0) == 0) counts.allocations += std::atof(line.c_str() + 6);
  }
  return counts;
}

// One session: the keys (none when keys is 0) in a window of at least
// window_ms; gives what callgrind counted in it and the window's length.
Counts CountSession(const TerminalProgram& program, const TerminalBenchOptions& options, const std::string& valgrind,
                    int keys, bool typing, double& window_ms) {
  std::string dir = options.work_root + "/" + program.name + "-instructions-XXXXXX";
  if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp failed under " + options.work_root);
  program.prepare(dir);
  // Beside the program's directory, not in it: the program may list its directory.
  const std::string out = dir + ".callgrind";
  std::vector<std::string> argv = {valgrind, "--tool=callgrind", "--callgrind-out-file=" + out,
                                   "--compress-strings=no", "--compress-pos=no"};
  argv.insert(argv.end(), program.argv.begin(), program.argv.end());
  PtySession session(argv, dir, BenchEnvironment(dir));
  session.Settle(milliseconds(500), milliseconds(60000), true);
  if (typing && !program.typing_start.empty()) {
    session.Send(program.typing_start);
    session.Settle(milliseconds(300), milliseconds(10000), true);
  }
  const std::string control = std::filesystem::path(valgrind).parent_path() / "callgrind_control";
  Control(control, "--zero", session.pid());
  const Clock::time_point from = Clock::now();
  const std::vector<std::string>& cycle = typing ? program.typing_keys : program.move_keys;
  for (int k = 0; k < keys; ++k) {
    session.Send(cycle[static_cast<size_t>(k) % cycle.size()]);
    session.Settle(milliseconds(60), milliseconds(3000), true);
  }
  const double spent = std::chrono::duration<double, std::milli>(Clock::now() - from).count();
  if (keys == 0) session.ListenFor(milliseconds(static_cast<long>(window_ms)), milliseconds(50));
  else window_ms = spent;
  Control(control, "--dump", session.pid());
  const Counts counts = ReadDump(out + ".1");
  session.Finish();
  // TARVO_BENCH_KEEP_DUMPS=1 keeps the dump of the keys' window, for callgrind_annotate.
  if (keys > 0 && std::getenv("TARVO_BENCH_KEEP_DUMPS")) {
    const std::string kept = "/tmp/callgrind." + program.name + (typing ? ".typing" : ".moves");
    std::filesystem::copy_file(out + ".1", kept, std::filesystem::copy_options::overwrite_existing);
    std::fprintf(stderr, "%s: %s\n", program.name.c_str(), kept.c_str());
  }
  std::filesystem::remove(out + ".1");
  std::filesystem::remove(out);
  return counts;
}

}  // namespace

KeyInstructions InstructionsPerKey(const TerminalProgram& program, const TerminalBenchOptions& options,
                                   const std::string& valgrind, int keys, bool typing) {
  double window_ms = 0;
  const Counts with_keys = CountSession(program, options, valgrind, keys, typing, window_ms);
  const Counts without = CountSession(program, options, valgrind, 0, typing, window_ms);
  return {(with_keys.instructions - without.instructions) / keys,
          (with_keys.allocations - without.allocations) / keys};
}

}  // namespace bench
