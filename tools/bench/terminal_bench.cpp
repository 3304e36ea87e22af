/*
 * Measures full-screen programs from outside, through the terminal and /proc. A measurement fills
 * a directory, starts the program there in a PtySession, lets the first screen settle, then sends
 * keys or listens, and turns the bytes, times and counters into figures. MeasureTerminalProgram
 * takes its key figures one after another in a single session, so each starts from the screen the
 * one before left; the idle, burst, paired and delete measurements have sessions of their own. The
 * functions that build a TerminalProgram supply the command line, the files and the keys.
 */
#include "terminal_bench.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "formats/menu_file.h"
#include "full_tree.h"
#include "pty_session.h"
#include "stats.h"

namespace bench {
namespace {

// The quiet time decides when an answer is over and is not counted in it, as times are taken to
// the last byte. It must be longer than any pause within an answer.
const milliseconds kSettleQuiet(150);
// Between the keys of the latency run the answer of each key is long over by then.
const milliseconds kLatencyQuiet(40);

std::string MakeDirectory(const std::string& root, const std::string& name) {
  std::string pattern = root + "/" + name + "-XXXXXX";
  // mkdtemp writes the unique ending into the string in place, so pattern is the finished path
  // afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed under " + root);
  return pattern;
}

void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closed before the check, so that an error which shows only when the buffer is flushed is
  // caught as well.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
  // Sets the mode exactly, whatever the umask took away at creation; the TARVO.EXE scripts need
  // their execute bits.
  chmod(path.c_str(), mode);
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The 93-byte setup record, field by field: banner 35, exit command 13, two
// passwords 8 each, blanking 2, time format 1, date format 1, return 1, colours 24.
std::string SetupRecordBytes(char time_format, char date_format) {
  auto field = [](std::string text, size_t width) {
    // Pads a short text with spaces and cuts a long one, so a field has its width either way.
    text.resize(width, ' ');
    return text;
  };
  // The padded fields come to 35 + 13 + 8 + 8 + 2 = 66 bytes; the three single characters and the
  // 24 of colours make 93.
  std::string record = field("TARVO", 35) + field("", 13) + field("", 8) + field("", 8) + field("2", 2);
  record += time_format;
  record += date_format;
  record += '0';
  record += "155 157 154 152 151 152 ";
  if (record.size() != 93) throw std::logic_error("setup record is not 93 bytes");
  return record;
}

std::string TwentyProgramChoices() {
  tarvo::MenuChoices choices;
  for (int n = 1; n <= tarvo::kChoicesPerMenu; ++n) {
    tarvo::MenuChoice& c = choices[n - 1];
    c.title = std::string("Program ") + tarvo::ChoiceLetter(n);
    c.kind = "P";
    c.return_flag = "0";
    c.drive = "C";
    c.directory = "\\APPS";
    c.command = std::string("RUN") + tarvo::ChoiceLetter(n);
    c.parameter = "N";
  }
  return tarvo::PackMenuFile(choices);
}

// The menu editor's start as the shell gives it: start key, then the main menu's terminator.
void PrepareMenuEditor(const std::string& dir, bool clock_with_seconds) {
  WriteFile(dir + "/tarvo.kbd", std::string("3\xAF"));
  WriteFile(dir + "/MAINMENU.VAR", TwentyProgramChoices());
  // Time format 2 shows seconds; format 0 and date 0 keep the top line still.
  WriteFile(dir + "/tarvo.cfg", clock_with_seconds ? SetupRecordBytes('2', '1') : SetupRecordBytes('0', '0'));
  WriteFile(dir + "/TARVO.EXE", "#!/bin/sh\nexit 0\n", 0755);
}

// The program setup's start: its key alone.
void PrepareSetupProgram(const std::string& dir) {
  WriteFile(dir + "/tarvo.kbd", "2");
  WriteFile(dir + "/tarvo.cfg", SetupRecordBytes('0', '0'));
  WriteFile(dir + "/TARVO.EXE", "#!/bin/sh\nexit 0\n", 0755);
}

// The menu shell on the same main menu and setup record, clock and date off.
void PrepareShell(const std::string& dir) {
  WriteFile(dir + "/MAINMENU.VAR", TwentyProgramChoices());
  WriteFile(dir + "/tarvo.cfg", SetupRecordBytes('0', '0'));
}

Answer SendAndSettle(PtySession& session, const std::string& key, milliseconds quiet = kSettleQuiet) {
  // The quiet time runs from the sending, not from the first byte. A key without an answer thus
  // costs just quiet and gives zero bytes, but quiet must be longer than the program takes to
  // begin its answer, or that answer is counted with the next key.
  session.Send(key);
  return session.Settle(quiet);
}

double MedianBytesOf(PtySession& session, const std::string& key, int repeats) {
  std::vector<double> bytes;
  // A key with no answer goes in as zero here, while MeasureLatency leaves such keys out.
  for (int i = 0; i < repeats; ++i) bytes.push_back(static_cast<double>(SendAndSettle(session, key).bytes));
  return Median(bytes);
}

// From the start to the last byte of the first screen, in a prepared directory.
double StartMs(const TerminalProgram& program, const std::string& dir) {
  // The session's destructor ends and reaps the program, so on return the directory can be
  // prepared for another start.
  PtySession session(program.argv, dir, BenchEnvironment(dir));
  // Waits for the first byte for up to 10 seconds, so that a slow start is not taken for a
  // finished screen.
  const Answer first = session.Settle(kSettleQuiet, milliseconds(10000), true);
  if (first.bytes == 0) throw std::runtime_error(program.name + " showed nothing");
  return Milliseconds(first.last - session.started());
}

double MedianStartMs(const TerminalProgram& program, const TerminalBenchOptions& options) {
  std::vector<double> starts;
  for (int i = 0; i < options.starts; ++i) {
    const std::string dir = MakeDirectory(options.work_root, program.name + "-start");
    program.prepare(dir);
    starts.push_back(StartMs(program, dir));
  }
  return Median(starts);
}

// Latency runs from just before the key is sent to the last byte of its answer. Unanswered keys
// have no latency but still count in the divisor of the processor time, and if none is answered
// both latencies are NAN. keys must be above zero.
void MeasureLatency(PtySession& session, const TerminalProgram& program, int keys, TerminalFigures& figures) {
  std::vector<double> latencies;
  const ProcessCosts before = ReadProcessCosts(session.pid());
  for (int i = 0; i < keys; ++i) {
    const Clock::time_point sent = Clock::now();
    const Answer answer = SendAndSettle(session, program.move_key, kLatencyQuiet);
    if (answer.bytes > 0) latencies.push_back(Milliseconds(answer.last - sent));
  }
  figures.latency_ms = Median(latencies);
  figures.latency_p90_ms = Percentile(latencies, 0.9);
  // Nanoseconds to microseconds, then a key: 3,000,000 ns over 200 keys is 3,000 / 200 = 15.
  figures.cpu_us_per_key = static_cast<double>(ReadProcessCosts(session.pid()).cpu_ns - before.cpu_ns) / 1000.0 / keys;
}

// strace -c attached after the first screen: every system call of the program
// while it answers the keys (the waits included), divided by the keys.
double MeasureSyscalls(PtySession& session, const TerminalProgram& program, const TerminalBenchOptions& options) {
  // NAN stands for not measured, here and where strace leaves no total line; a zero would read as
  // a result.
  if (options.strace.empty()) return NAN;
  char summary[] = "/tmp/tarvo-bench-strace-XXXXXX";
  const int fd = mkstemp(summary);
  if (fd < 0) return NAN;
  // mkstemp was needed for the unique name; strace opens the file itself by its path.
  close(fd);
  const pid_t tracer = fork();
  if (tracer == 0) {
    const std::string pid = std::to_string(session.pid());
    execl(options.strace.c_str(), "strace", "-c", "-q", "-o", summary, "-p", pid.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // strace says nothing when it has attached; give it time, then check the keys are answered.
  std::this_thread::sleep_for(milliseconds(300));
  for (int i = 0; i < options.syscall_keys; ++i) SendAndSettle(session, program.move_key, kLatencyQuiet);
  // On SIGINT strace lets go of the program and writes its table. The wait after it makes sure
  // that the table is whole before it is read.
  kill(tracer, SIGINT);
  int status = 0;
  waitpid(tracer, &status, 0);
  std::ifstream in(summary);
  double calls = NAN;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    // The errors column is blank when no call failed, so the row has five or six words, with the
    // calls fourth in both. From "100.00 0.002 4 500 total" it takes 500, which over 100 keys is 5
    // a key.
    if (words.size() >= 5 && words.back() == "total") calls = std::atof(words[3].c_str());
  }
  unlink(summary);
  return calls / options.syscall_keys;
}

void MeasureMenuEditorKeys(PtySession& session, const TerminalBenchOptions& options, TerminalFigures& figures) {
  // A character after a move, and Backspace taking it away, in the title field.
  std::vector<double> after_move, backspace;
  for (int i = 0; i < options.byte_repeats; ++i) {
    // Down and Up take turns, so the cursor never strays more than one choice. The bytes of the
    // move itself are not kept.
    SendAndSettle(session, i % 2 ? "\x1bOA" : "\x1bOB");
    after_move.push_back(static_cast<double>(SendAndSettle(session, "x").bytes));
    // Takes the typed character away again, so the title has the same length in every round.
    backspace.push_back(static_cast<double>(SendAndSettle(session, "\x7f").bytes));
  }
  figures.type_after_move_bytes = Median(after_move);
  figures.backspace_bytes = Median(backspace);
  // These characters follow one another with no move between, and they stay in the title, so the
  // field grows by byte_repeats.
  figures.type_bytes = MedianBytesOf(session, "x", options.byte_repeats);
  std::vector<double> open, close;
  for (int i = 0; i < options.byte_repeats; ++i) {
    // F1 opens the help and the space closes it, so each round starts from the same screen.
    open.push_back(static_cast<double>(SendAndSettle(session, "\x1bOP").bytes));
    close.push_back(static_cast<double>(SendAndSettle(session, " ").bytes));
  }
  figures.help_open_bytes = Median(open);
  figures.help_close_bytes = Median(close);
}

}  // namespace

// The program gets these variables and no others, so the caller's terminal type and locale cannot
// change what is measured. HOME is the prepared directory, which keeps the user's own settings
// files out.
std::vector<std::string> BenchEnvironment(const std::string& home) {
  return {"TERM=xterm-256color", "LC_ALL=C.UTF-8", "HOME=" + home, "PATH=/usr/local/bin:/usr/bin:/bin"};
}

TerminalFigures MeasureTerminalProgram(const TerminalProgram& program, const TerminalBenchOptions& options,
                                       bool menu_editor_keys) {
  TerminalFigures figures;
  figures.start_ms = MedianStartMs(program, options);

  const std::string dir = MakeDirectory(options.work_root, program.name + "-keys");
  program.prepare(dir);
  PtySession session(program.argv, dir, BenchEnvironment(dir));
  // The first screen has to be read off here, or its bytes would be counted as the answer to the
  // first key.
  if (session.Settle(kSettleQuiet, milliseconds(10000), true).bytes == 0)
    throw std::runtime_error(program.name + " showed nothing");
  figures.move_bytes = MedianBytesOf(session, program.move_key, options.byte_repeats);
  MeasureLatency(session, program, options.latency_keys, figures);
  // Comes after the latency run, since tracing slows the program's system calls.
  figures.syscalls_per_key = MeasureSyscalls(session, program, options);
  if (menu_editor_keys) MeasureMenuEditorKeys(session, options, figures);
  // Read while the program still runs, as its /proc entry goes when it is reaped. If VmHWM is not
  // there the figure is -1, and the ru_maxrss that Finish gives takes its place.
  figures.peak_rss_kib = static_cast<double>(ReadProcessCosts(session.pid()).peak_rss_kib);
  const long maxrss = session.Finish();
  if (figures.peak_rss_kib <= 0) figures.peak_rss_kib = static_cast<double>(maxrss);
  return figures;
}

std::vector<double> PairedCpuPerKey(const std::vector<TerminalProgram>& programs, const TerminalBenchOptions& options,
                                    int rounds, int keys, bool typing) {
  std::vector<double> medians;
  for (const auto& s : PairedCpuSamples(programs, options, rounds, keys, typing)) medians.push_back(Median(s));
  return medians;
}

// Gives, for each program in the order passed, one sample a round in microseconds a key. The
// programs take turns within a round, so a slow change in the machine's load falls on all of them
// and samples of the same round can be compared. Each sample has a fresh directory and session.
std::vector<std::vector<double>> PairedCpuSamples(const std::vector<TerminalProgram>& programs,
                                                  const TerminalBenchOptions& options, int rounds, int keys,
                                                  bool typing) {
  std::vector<std::vector<double>> samples(programs.size());
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < programs.size(); ++i) {
      const std::string dir = MakeDirectory(options.work_root, programs[i].name + "-cpu");
      programs[i].prepare(dir);
      PtySession session(programs[i].argv, dir, BenchEnvironment(dir));
      session.Settle(kSettleQuiet, milliseconds(10000), true);
      // The cycle must not be empty, as its size is the divisor that picks the next key. A program
      // whose typing_keys are cleared therefore cannot be measured with typing.
      const std::vector<std::string>& cycle = typing ? programs[i].typing_keys : programs[i].move_keys;
      if (typing && !programs[i].typing_start.empty()) SendAndSettle(session, programs[i].typing_start);
      // Taken after typing_start is answered, so neither the start nor the change to typing is in
      // the sample.
      const ProcessCosts before = ReadProcessCosts(session.pid());
      for (int k = 0; k < keys; ++k)
        SendAndSettle(session, cycle[static_cast<size_t>(k) % cycle.size()], milliseconds(15));
      samples[i].push_back(static_cast<double>(ReadProcessCosts(session.pid()).cpu_ns - before.cpu_ns) / 1000.0 / keys);
      session.Finish();
    }
  }
  return samples;
}

void MeasureIdle(const TerminalProgram& program, const TerminalBenchOptions& options, TerminalFigures& figures) {
  const std::string dir = MakeDirectory(options.work_root, program.name + "-idle");
  program.prepare(dir);
  PtySession session(program.argv, dir, BenchEnvironment(dir));
  session.Settle(kSettleQuiet, milliseconds(10000), true);
  const ProcessCosts before = ReadProcessCosts(session.pid());
  const Clock::time_point from = Clock::now();
  const Listening heard = session.ListenFor(milliseconds(options.idle_seconds * 1000), milliseconds(50));
  const ProcessCosts after = ReadProcessCosts(session.pid());
  // The time that really passed between the two readings, not the one asked for, because listening
  // can end early or a little late.
  const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
  // 20 ms of processor time in 10 seconds is 100 * 20,000,000 / 10,000,000,000 = 0.2 percent.
  figures.idle_cpu_percent = 100.0 * static_cast<double>(after.cpu_ns - before.cpu_ns) / (seconds * 1e9);
  figures.idle_wakeups_per_s = static_cast<double>(after.wakeups - before.wakeups) / seconds;
  figures.idle_bytes_per_s = static_cast<double>(heard.bytes) / seconds;
  figures.idle_bursts_per_s = heard.bursts / seconds;
  session.Finish();
}

void MeasureScriptBurst(const std::string& tarvo3, const TerminalBenchOptions& options, TerminalFigures& figures) {
  const std::string dir = MakeDirectory(options.work_root, "tarvo3-burst");
  PrepareMenuEditor(dir, false);
  PtySession session({tarvo3}, dir, BenchEnvironment(dir));
  session.Settle(kSettleQuiet, milliseconds(10000), true);
  SendAndSettle(session, "\x1bOR");  // F3: the script editor of choice A, on its last line
  SendAndSettle(session, "\x1bOB");  // Down: the empty line after it
  std::string burst;
  for (int line = 1; line <= 5; ++line) {
    std::string text = "echo burst line " + std::to_string(line) + " of five typed at once";
    // With a one-digit number the text is 16 + 1 + 22 = 39 characters already. The resize holds it
    // there if the wording changes, and with the return five lines make 5 * 40 = 200.
    text.resize(39, '.');
    burst += text + "\r";
  }
  if (burst.size() != 200) throw std::logic_error("the burst is not 200 characters");
  // Sent in one piece with no wait between the keys, so the program is free to answer many of them
  // with one update. Output less than 50 ms apart counts as a single update.
  session.Send(burst);
  const Listening heard = session.ListenFor(milliseconds(1000), milliseconds(50));
  figures.burst_bytes = static_cast<double>(heard.bytes);
  figures.burst_updates = heard.bursts;
  session.Finish();
}

// The flag is captured by value because prepare runs after this function has returned. Members not
// listed here keep the defaults of TerminalProgram.
TerminalProgram MenuEditorProgram(const std::string& tarvo3, bool clock_with_seconds) {
  return TerminalProgram{"tarvo3",
                         {tarvo3},
                         [clock_with_seconds](const std::string& dir) { PrepareMenuEditor(dir, clock_with_seconds); },
                         "\x1bOB"};
}

TerminalProgram ShellProgram(const std::string& tarvo) {
  TerminalProgram program{"tarvo", {tarvo}, PrepareShell, "\x1bOB"};
  program.typing_keys.clear();  // nothing to type into
  return program;
}

TerminalProgram SetupProgram(const std::string& tarvo2) {
  return TerminalProgram{"tarvo2", {tarvo2}, PrepareSetupProgram, "\x1bOB"};
}

CrowdedStart MeasureCrowdedStart(const TerminalProgram& program, const TerminalBenchOptions& options,
                                 int other_files) {
  // Files of another program's kind, none of them a name the menu editor asks
  // after, made once and synced: what is timed is the start, not the making.
  const std::string empty_dir = MakeDirectory(options.work_root, program.name + "-start-plain");
  const std::string crowded_dir = MakeDirectory(options.work_root, program.name + "-start-crowded");
  // The files are empty because it is the number of directory entries that is varied.
  for (int n = 0; n < other_files; ++n) WriteFile(crowded_dir + "/photo" + std::to_string(n) + ".jpg", "");
  ::sync();
  CrowdedStart start;
  start.other_files = other_files;
  std::vector<double> plain, full;
  // One after the other, so that the machine's load falls on both alike; the
  // program's own files are written again before each start (it takes tarvo.kbd).
  for (int i = 0; i < options.starts; ++i) {
    program.prepare(empty_dir);
    plain.push_back(StartMs(program, empty_dir));
    program.prepare(crowded_dir);
    full.push_back(StartMs(program, crowded_dir));
  }
  start.plain_ms = Median(plain);
  start.crowded_ms = Median(full);
  return start;
}

namespace {

std::string FileText(const std::string& path) {
  // A file that cannot be opened gives an empty string and no error, so a caller comparing texts
  // takes a missing file for a changed one.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

void SyncFileSystemOf(const std::string& dir) {
  // syncfs works on the whole file system that holds the directory, so one call covers the
  // thousands of files just written and their write-back does not run on into the timing.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::syncfs(fd) != 0) throw std::runtime_error("cannot sync " + dir);
  ::close(fd);
}

// One run: the full tree, synced; tarvo3 on its main menu; Down twice to C, F9, "y"; once
// the main menu on disk is the new one and the screen has had its answer, one Down.
double KeyAfterDeleteMs(const std::string& tarvo3, const std::string& dir, bool& removing) {
  // Has to come first: it removes everything in dir, the setup files of the run before included.
  // That is also what lets the runs share one directory.
  WriteFullTree(dir);
  WriteFile(dir + "/tarvo.kbd", std::string("3\xAF"));
  WriteFile(dir + "/tarvo.cfg", SetupRecordBytes('0', '0'));
  WriteFile(dir + "/TARVO.EXE", "#!/bin/sh\nexit 0\n", 0755);
  SyncFileSystemOf(dir);
  const std::string menu_before = FileText(dir + "/MAINMENU.VAR");
  PtySession session({tarvo3}, dir, BenchEnvironment(dir));
  if (session.Settle(kSettleQuiet, milliseconds(10000), true).bytes == 0) throw std::runtime_error("tarvo3 showed nothing");
  SendAndSettle(session, "\x1bOB");
  SendAndSettle(session, "\x1bOB");
  SendAndSettle(session, "\x1b[20~");  // F9: the question
  // Only sent, not settled: 150 ms of quiet here could outlast the removal during which the next
  // key is meant to arrive.
  session.Send("y");
  const Clock::time_point limit = Clock::now() + milliseconds(5000);
  // A changed main menu on disk is the sign that the delete is made. If 5 seconds pass without one
  // the run goes on, and the check for C.VAR at the end tells whether the delete took place.
  while (FileText(dir + "/MAINMENU.VAR") == menu_before && Clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  // Reads off the screen's answer to the delete, so that it is not counted as the answer to the
  // next key. The quiet is a mere 3 ms to leave as much of the removal as possible still to come.
  session.Settle(milliseconds(3), milliseconds(1000));
  // The last file put aside goes last: while it is there, the removal goes on.
  removing = Exists(dir + "/.tarvo-aside-CTT.SCR");
  const Clock::time_point sent = Clock::now();
  const Answer answer = SendAndSettle(session, "\x1bOB", kLatencyQuiet);
  if (answer.bytes == 0)
    throw std::runtime_error("no answer to the key after the delete (the main menu " +
                             std::string(FileText(dir + "/MAINMENU.VAR") == menu_before ? "unchanged" : "changed") +
                             "); the screen's last bytes: " +
                             session.transcript().substr(session.transcript().size() > 300 ? session.transcript().size() - 300 : 0));
  // The removal ends by itself, with no key.
  for (const Clock::time_point until = Clock::now() + milliseconds(10000);
       Exists(dir + "/.tarvo-change") && Clock::now() < until;)
    std::this_thread::sleep_for(milliseconds(5));
  // A time counts only when the delete has run to its end, with both the change's own file and the
  // deleted menu gone.
  if (Exists(dir + "/.tarvo-change") || Exists(dir + "/C.VAR")) throw std::runtime_error("the delete did not end whole");
  session.Finish();
  return Milliseconds(answer.last - sent);
}

}  // namespace

KeyAfterDelete MeasureKeyAfterDelete(const std::string& tarvo3, const TerminalBenchOptions& options, int runs) {
  KeyAfterDelete figures;
  std::vector<double> answers;
  const std::string dir = MakeDirectory(options.work_root, "key-after-delete");
  for (int run = 0; run < runs; ++run) {
    bool removing = false;
    answers.push_back(KeyAfterDeleteMs(tarvo3, dir, removing));
    // Tells in how many runs the key came while files were still being removed; only those show
    // what the removal adds to the wait.
    figures.removing += removing ? 1 : 0;
  }
  figures.runs = runs;
  figures.answer_ms = Median(answers);
  return figures;
}

TerminalProgram DialogFormProgram(const std::string& dialog) {
  std::vector<std::string> argv = {dialog, "--form", "Six fields", "14", "60", "6"};
  const char* labels[] = {"Name:", "Street:", "City:", "Phone:", "Mail:", "Note:"};
  // dialog takes eight words a field: the label with its row and column, the first text with its
  // row and column, the field's width, and the input length, where 0 means the same as the width.
  // The second field is "Street:" 2 1 "" 2 10 40 0.
  for (int n = 0; n < 6; ++n) {
    const std::string y = std::to_string(n + 1);
    argv.insert(argv.end(), {labels[n], y, "1", n == 0 ? "Ada" : "", y, "10", "40", "0"});
  }
  return TerminalProgram{"dialog", argv, [](const std::string&) {}, "\x1bOB"};
}

// The file the text editors show: 200 lines.
static void WritePlainTextFile(const std::string& dir) {
  std::string text;
  for (int n = 1; n <= 200; ++n) text += "Line " + std::to_string(n) + " of a plain text file for the editor to show.\n";
  WriteFile(dir + "/notes.txt", text);
}

TerminalProgram NanoProgram(const std::string& nano) {
  // Without the rc files the figures do not depend on how nano is set up on the machine.
  return TerminalProgram{"nano",
                         {nano, "--ignorercfiles", "notes.txt"},
                         WritePlainTextFile,
                         "\x1bOB"};
}

TerminalProgram VimProgram(const std::string& vim) {
  // No vimrc and no viminfo are read, compatible mode is off, and there is no swap file whose
  // writing would add to the costs.
  TerminalProgram program{"vim",
                          {vim, "-u", "NONE", "-i", "NONE", "-N", "-n", "notes.txt"},
                          WritePlainTextFile,
                          "\x1bOB"};
  // Enters insert mode; without it the typing keys would be taken as commands.
  program.typing_start = "i";
  return program;
}

TerminalProgram WhiptailMenuProgram(const std::string& whiptail) {
  // The last number is the height of the list: 20 rows for 20 choices, so moving down does not
  // scroll it.
  std::vector<std::string> argv = {whiptail, "--menu", "Twenty programs", "25", "60", "20"};
  for (int n = 1; n <= 20; ++n) {
    const std::string letter(1, static_cast<char>('A' + n - 1));
    argv.insert(argv.end(), {letter, "Program " + letter});
  }
  TerminalProgram program{"whiptail", argv, [](const std::string&) {}, "\x1bOB"};
  // A menu has no field to type into, so this program can be measured for moves alone.
  program.typing_keys.clear();
  return program;
}

// Needs no files, so prepare does nothing. The program of raw_floor.cpp answers each read with one
// write of 100 bytes, so whatever its figures show beyond that comes from the terminal and the
// bench.
TerminalProgram FloorProgram(const std::string& floor) {
  return TerminalProgram{"floor", {floor}, [](const std::string&) {}, "\x1bOB"};
}

}  // namespace bench
