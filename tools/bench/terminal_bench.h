// The terminal figures of one program: what it sends for a key, how fast it
// answers, what it costs while it waits, how fast it starts and how big it gets.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// A program to measure: how to start it in a fresh directory, and its keys.
struct TerminalProgram {
  std::string name;
  std::vector<std::string> argv;  // argv[0] a full path; run in the directory
  // Writes the files the program needs into the (empty) directory.
  std::function<void(const std::string& dir)> prepare;
  std::string move_key;  // one cursor move to the next field or row
  // The keys of the rounds in turns, each list cycled: moves (Down, Up) and
  // typing (a character, Backspace), after typing_start (vim's "i").
  std::vector<std::string> move_keys = {"\x1bOB", "\x1bOA"};
  std::string typing_start = "";
  std::vector<std::string> typing_keys = {"x", "\x7f"};
};

struct TerminalFigures {
  double start_ms = 0;          // start to first full screen (median)
  double move_bytes = 0;        // one move_key (median)
  double latency_ms = 0;        // key written to last byte of the answer (median)
  double latency_p90_ms = 0;
  double cpu_us_per_key = 0;    // the program's processor time over the latency run, per key
  double syscalls_per_key = 0;  // system calls over a run of Down keys (strace -c), per key; NAN without strace
  double idle_cpu_percent = 0;  // of one core, over the idle window
  double idle_wakeups_per_s = 0;
  double idle_bytes_per_s = 0;
  double idle_bursts_per_s = 0;
  double peak_rss_kib = 0;
  // The menu editor's own keys (absent for the peers).
  std::optional<double> type_bytes, help_open_bytes, help_close_bytes;
  // 200 characters (five lines with their Enters) sent at once into the script editor.
  std::optional<double> burst_bytes, burst_updates;
  std::optional<double> backspace_bytes, type_after_move_bytes;
};

// Start-up beside the same start in a directory that also holds many files
// that are not the program's, measured one after the other.
struct CrowdedStart {
  double plain_ms = 0, crowded_ms = 0;  // medians
  int other_files = 0;
};

// A key (Down) sent right after a delete of a main-menu choice with 421 files,
// on a synced tree, while the removal of what the delete put aside goes on.
struct KeyAfterDelete {
  double answer_ms = 0;  // the key written to the last byte of its answer (median)
  int runs = 0;
  int removing = 0;  // runs in which the removal was still going when the key was sent
};

struct TerminalBenchOptions {
  std::string work_root;  // fresh directories are made below it
  int starts = 15;
  int byte_repeats = 9;
  int latency_keys = 200;
  int idle_seconds = 10;
  std::string strace;  // path of strace; empty: system calls are not counted
  int syscall_keys = 50;
};

// The environment every program runs with: 80x25, TERM=xterm-256color, a UTF-8 locale.
std::vector<std::string> BenchEnvironment(const std::string& home);

TerminalFigures MeasureTerminalProgram(const TerminalProgram& program, const TerminalBenchOptions& options,
                                       bool menu_editor_keys);

// Processor time per Down key of each program, measured in turns (one
// session of each program per round, rounds times), so that the load of a
// shared machine falls on all alike: the median of each program's rounds.
// typing: the typing keys, otherwise the moves.
std::vector<double> PairedCpuPerKey(const std::vector<TerminalProgram>& programs, const TerminalBenchOptions& options,
                                    int rounds, int keys, bool typing);
// The same figures, every round's: [program][round].
std::vector<std::vector<double>> PairedCpuSamples(const std::vector<TerminalProgram>& programs,
                                                  const TerminalBenchOptions& options, int rounds, int keys,
                                                  bool typing);

CrowdedStart MeasureCrowdedStart(const TerminalProgram& program, const TerminalBenchOptions& options,
                                 int other_files);

KeyAfterDelete MeasureKeyAfterDelete(const std::string& tarvo3, const TerminalBenchOptions& options, int runs);

// The idle window of a program started by prepare (for the menu editor: its clock running).
void MeasureIdle(const TerminalProgram& program, const TerminalBenchOptions& options, TerminalFigures& figures);

// A burst of 200 typed characters into the script editor of a fresh tarvo3:
// the bytes of the answer and the updates it came in (output runs 50 ms apart).
void MeasureScriptBurst(const std::string& tarvo3, const TerminalBenchOptions& options, TerminalFigures& figures);

// Peers and the menu editor, each ready to measure.
TerminalProgram MenuEditorProgram(const std::string& tarvo3, bool clock_with_seconds);
// The program setup, started with its key; its clock and date off.
TerminalProgram SetupProgram(const std::string& tarvo2);
// The menu shell on the main menu of twenty programs, its clock and date off.
TerminalProgram ShellProgram(const std::string& tarvo);
// A menu of twenty items, the shell's peer (no typing).
TerminalProgram WhiptailMenuProgram(const std::string& whiptail);
TerminalProgram DialogFormProgram(const std::string& dialog);
TerminalProgram NanoProgram(const std::string& nano);
TerminalProgram VimProgram(const std::string& vim);
// The floor: a raw-mode program that reads a key and writes 100 bytes.
TerminalProgram FloorProgram(const std::string& floor);

}  // namespace bench
