// tarvo_bench: the menu editor's terminal figures beside three peer programs
// and a floor program, and the file work of the menu tree, printed as one
// table with the goals.
//
//   tarvo_bench --tarvo3 PATH --tarvo2 PATH --dialog PATH --nano PATH --vim PATH --floor PATH [--strace PATH]
//               [--work DIR] [--tree-runs N]
//   tarvo_bench --tree-only [--work DIR] [--tree-runs N]
//   tarvo_bench --costs-only [--work DIR] [--tree-runs N]
//   tarvo_bench --instructions-only --valgrind PATH [--tarvo3 PATH] [--tarvo2 PATH] [--tarvo PATH] [peers...]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "change_cost_bench.h"
#include "instruction_count.h"
#include "history_bench.h"
#include "stats.h"
#include "terminal_bench.h"
#include "tree_bench.h"
#include "tree_compare_bench.h"

namespace bench {
namespace {

// The settings of one run: ParseArguments fills them once and Run only reads them. An empty path
// means the program was not given, which leaves out its rows or, where a mode needs it, ends in
// the usage text. Several modes may be set together; Run tests them in a fixed order and does the
// first it finds, and with none set it measures everything but the history.
struct Arguments {
  std::string tarvo3, tarvo2, dialog, nano, vim, floor, strace;
  std::string shell, whiptail, valgrind;  // instructions a key: the menu shell, its peer, and the counter
  // Kept as lists because each flag may be repeated. Run names each of these builds by the
  // directory that holds it, so builds to be told apart need differently named directories.
  std::vector<std::string> base3, base2;  // --input-only: other builds' programs in the same turns
  int rounds = 7;                          // --input-only: rounds in turns
  std::string work = "/tmp";
  // Passed on as given to the full tree's measures, while the small tree's costs and the history
  // raise it to at least 5.
  int tree_runs = 5;
  bool tree_only = false;
  bool costs_only = false;  // the syncs and times of a small tree's changes alone
  bool history_only = false;  // the history's cost, on against off
  bool start_only = false;
  bool input_only = false;  // tarvo3 beside the floor: processor time per key in turns, the script burst
  bool instructions_only = false;  // instructions a key of each program given
};

// Reads the flags into Arguments and ends the process with the usage text when the chosen mode
// lacks its programs. The loop walks in pairs of flag and value, so a flag without a value has to
// be handled before the value is read and has to step the index back by one.
Arguments ParseArguments(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; i += 2) {
    const std::string flag = argv[i];
    // The conditional yields the member itself, not a copy, so the assignment in parentheses sets
    // the chosen flag.
    if (flag == "--costs-only" || flag == "--history-only") {
      (flag == "--costs-only" ? args.costs_only : args.history_only) = true;
      // Undoes half of the loop's step of two. With --costs-only at index 1, i falls to 0 and the
      // loop takes it to 2, the next flag; without this the next flag would be skipped and its
      // value read as a flag.
      --i;
      continue;
    }
    if (flag == "--instructions-only") {
      args.instructions_only = true;
      --i;
      continue;
    }
    if (flag == "--tree-only" || flag == "--start-only" || flag == "--input-only") {
      (flag == "--tree-only" ? args.tree_only : flag == "--start-only" ? args.start_only : args.input_only) = true;
      --i;
      continue;
    }
    // A last flag with no value after it ends the parsing, and its setting keeps the default.
    if (i + 1 >= argc) break;
    const std::string value = argv[i + 1];
    // The repeatable paths are made absolute here, as they are appended, because the loop below
    // covers only the single ones. The rounds are raised to at least 1, since atoi gives 0 for
    // text that is no number and a median needs a sample.
    if (flag == "--tarvo3") args.tarvo3 = value;
    else if (flag == "--tarvo2") args.tarvo2 = value;
    else if (flag == "--base3") args.base3.push_back(std::filesystem::absolute(value).string());
    else if (flag == "--base2") args.base2.push_back(std::filesystem::absolute(value).string());
    else if (flag == "--rounds") args.rounds = std::max(1, std::atoi(value.c_str()));
    else if (flag == "--dialog") args.dialog = value;
    else if (flag == "--tarvo") args.shell = value;
    else if (flag == "--whiptail") args.whiptail = value;
    else if (flag == "--valgrind") args.valgrind = value;
    else if (flag == "--nano") args.nano = value;
    else if (flag == "--vim") args.vim = value;
    else if (flag == "--floor") args.floor = value;
    else if (flag == "--strace") args.strace = value;
    else if (flag == "--work") args.work = value;
    else if (flag == "--tree-runs") args.tree_runs = std::atoi(value.c_str());
  }
  // Absolute paths keep their meaning whatever directory a program is later started in. An empty
  // path has to stay empty, because empty is how the rest of the code knows that a program was not
  // given. A new path member belongs in this list too.
  for (std::string* path : {&args.tarvo3, &args.tarvo2, &args.dialog, &args.nano, &args.vim, &args.floor, &args.strace,
                            &args.shell, &args.whiptail, &args.valgrind})
    if (!path->empty()) *path = std::filesystem::absolute(*path).string();
  // A mode that needs programs counts as ready only when they are there. With --input-only but no
  // --floor this is false, and the check below then also finds the floor missing, so the usage
  // text is printed instead of a run starting.
  const bool input_ready = args.input_only && !args.tarvo3.empty() && !args.floor.empty();
  const bool instructions_ready = args.instructions_only && !args.valgrind.empty();
  if (!args.tree_only && !args.costs_only && !args.history_only && !input_ready && !args.start_only && !instructions_ready &&
      (args.tarvo3.empty() || args.tarvo2.empty() || args.dialog.empty() || args.nano.empty() || args.vim.empty() || args.floor.empty())) {
    std::fprintf(stderr,
                 "usage: tarvo_bench --tarvo3 PATH --tarvo2 PATH --dialog PATH --nano PATH --vim PATH --floor PATH\n"
                 "                   [--strace PATH] [--tarvo PATH] [--whiptail PATH] [--valgrind PATH] [--work DIR] [--tree-runs N]\n"
                 "       tarvo_bench --tree-only [--tarvo3 PATH] [--work DIR] [--tree-runs N]\n"
                 "       tarvo_bench --costs-only [--work DIR] [--tree-runs N]\n"
                 "       tarvo_bench --history-only [--work DIR] [--tree-runs N]\n"
                 "       tarvo_bench --start-only --tarvo3 PATH [--work DIR]\n"
                 "       tarvo_bench --input-only --tarvo3 PATH --floor PATH [--tarvo2 PATH] [--base3 PATH]... [--base2 PATH]...\n"
                 "                   [--rounds N] [--work DIR]\n"
                 "       tarvo_bench --instructions-only --valgrind PATH [--tarvo3 PATH] [--tarvo2 PATH] [--tarvo PATH]\n"
                 "                   [--dialog PATH] [--whiptail PATH] [--nano PATH] [--vim PATH] [--floor PATH] [--work DIR]\n");
    // Status 2 marks wrong arguments; a run that fails ends with 1, from Run or from main.
    std::exit(2);
  }
  return args;
}

// Other work on the machine moves the timings; the table says how busy it was.
std::string LoadAverage() {
  // The first three fields are the averages over 1, 5 and 15 minutes. They are kept as text
  // because they are only printed, and if the file can't be read the result is just the two
  // spaces.
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Takes the name from the first processor listed. The rfind from position 0 is a test for the
// line's beginning, and the + 2 steps over the colon and the space after it. A system whose
// cpuinfo has no such line gets "unknown".
std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown";
}

// A goal is an upper bound: a fixed number, or the peer's own figure.
struct Goal {
  // Only shown, and not derived from the limit, so the two have to be changed together.
  std::string text;
  // Without a limit the row gets no verdict, even if it has a text, as with the goal of CpuGoal.
  std::optional<double> limit;
  bool strict = false;  // "under" rather than "at most"
};

// The programs beside tarvo3, in the order of the table's columns.
constexpr const char* kPeerNames[] = {"dialog", "nano", "vim", "floor"};
// Sizes each array that is indexed by peer. The names above, peer_programs in Run and the tail of
// its in_turns list have to keep the same order, or figures land in another program's column.
constexpr size_t kPeers = std::size(kPeerNames);
using PeerValues = std::array<std::optional<double>, kPeers>;

// One line of the table, built by position in braces, so the order of the members matters. The
// tarvo3 member holds the row's main figure even where that is tarvo2's or a tree timing, and
// empty braces for the peers leave all their cells as "-".
struct Row {
  std::string figure;
  double tarvo3;
  PeerValues peers;
  Goal goal;
  int decimals = 1;
};

// Both an absent value and NaN become "-", so a figure that could not be taken is not mistaken for
// 0. With one decimal 12.34 becomes "12.3".
std::string Number(std::optional<double> value, int decimals) {
  if (!value || std::isnan(*value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, *value);
  return text;
}

// Below 1 means tarvo3 has the lower figure: 3 against a peer's 12 gives "0.25". A peer at 0, such
// as one that writes nothing while idle, gives "-" because there is nothing to divide by.
std::string Ratio(double tarvo3, std::optional<double> peer) {
  if (!peer || *peer == 0 || std::isnan(*peer) || std::isnan(tarvo3)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", tarvo3 / *peer);
  return text;
}

// An empty result means that there was nothing to judge: no limit, or no figure. The strict flag
// matters only on a tie: a start of 4 ms against dialog's 4 ms is missed, while an equal peak RSS
// is met.
std::string Verdict(const Row& row) {
  if (!row.goal.limit || std::isnan(row.tarvo3)) return "";
  const bool met = row.goal.strict ? row.tarvo3 < *row.goal.limit : row.tarvo3 <= *row.goal.limit;
  return met ? "met" : "missed";
}

// Prints the rows as a Markdown table. The header, the separator line and each row must have the
// same number of cells, here 12: figure, tarvo3, four peers, four ratios, goal and verdict. The
// peer columns follow kPeers, so adding a peer widens all three parts together.
void PrintTable(const std::vector<Row>& rows) {
  std::printf("| figure | tarvo3 |");
  for (const char* peer : kPeerNames) std::printf(" %s |", peer);
  for (const char* peer : kPeerNames) std::printf(" tarvo3/%s |", peer);
  std::printf(" goal | |\n|---|---:|");
  for (size_t i = 0; i < 2 * kPeers; ++i) std::printf("---:|");
  std::printf("---|---|\n");
  for (const Row& row : rows) {
    std::printf("| %s | %s |", row.figure.c_str(), Number(row.tarvo3, row.decimals).c_str());
    for (const auto& peer : row.peers) std::printf(" %s |", Number(peer, row.decimals).c_str());
    for (const auto& peer : row.peers) std::printf(" %s |", Ratio(row.tarvo3, peer).c_str());
    std::printf(" %s | %s |\n", row.goal.text.c_str(), Verdict(row).c_str());
  }
}

// Builds text and limit from the same number so that they can't drift apart. The %g format drops
// needless zeros: 70 with "bytes" gives "<= 70 bytes", and 0.1 with "%" gives "<= 0.1 %". A figure
// equal to the limit meets the goal.
Goal AtMost(double limit, const std::string& unit) {
  char text[64];
  std::snprintf(text, sizeof text, "<= %g %s", limit, unit.c_str());
  return Goal{text, limit, false};
}

using Peers = std::array<const TerminalFigures*, kPeers>;

// Collects one figure from each peer; the pointer to member says which, so one function serves all
// the rows that compare with peers. A NaN in a peer's figures is passed on and becomes "-" when
// printed.
PeerValues Of(const Peers& peers, double TerminalFigures::*figure) {
  PeerValues values;
  for (size_t i = 0; i < kPeers; ++i) values[i] = peers[i]->*figure;
  return values;
}

// Processor time per key in turns, of each program (tarvo3, tarvo2, then the
// peers and the floor in the table's order), for the moves and for typing.
struct InTurns {
  // One value for each program, indexed by its place in the list that Run measures: 0 is tarvo3, 1
  // is tarvo2, and the peers start at kOwnPrograms.
  std::vector<double> moves, typing;
};
// The number of programs of its own that Run puts ahead of the peers in its in_turns list; PeersOf
// skips this many to reach the first peer.
constexpr size_t kOwnPrograms = 2;

// Processor time per key is shown beside the peers' and the floor's; it moves
// with the load of the machine by half between runs, so the goal a key is
// judged on is its count of instructions (PrintInstructionsPerKey).
Goal CpuGoal(const std::vector<double>&) { return Goal{"goal: instructions a key (below)", std::nullopt, false}; }

// Needs a value for each own program and each peer, six in all: index 2 is dialog's and index 5
// the floor's.
PeerValues PeersOf(const std::vector<double>& in_turns) {
  PeerValues values;
  for (size_t i = 0; i < kPeers; ++i) values[i] = in_turns[kOwnPrograms + i];
  return values;
}

// Makes two rows for each own program. For tarvo2 its figure stands in the tarvo3 column, so the
// ratio columns of those rows are tarvo2 against the peers, and the prefix in the row's name is
// what tells them apart.
std::vector<Row> InTurnsRows(const InTurns& t) {
  std::vector<Row> rows;
  for (size_t own = 0; own < kOwnPrograms; ++own) {
    const std::string who = own == 0 ? "" : "tarvo2: ";
    // The 7 rounds in this text are fixed and have to match the count that Run passes to
    // PairedCpuPerKey.
    rows.push_back({who + "processor time per key, Down/Up, microseconds (7 rounds in turns, median)", t.moves[own],
                    PeersOf(t.moves), CpuGoal(t.moves), 1});
    rows.push_back({who + "processor time per key, typing (a character, Backspace), microseconds (in turns, median)",
                    t.typing[own], PeersOf(t.typing), CpuGoal(t.typing), 1});
  }
  return rows;
}

// Draws on several measurements: t for keys, start and memory, clock for the idle rows of an
// editor showing seconds, and crowded for the two starts in turn. The typing, help and burst
// figures are optionals read without a check, so they must have been filled in first; Run does
// that with MeasureTerminalProgram and MeasureScriptBurst.
std::vector<Row> TerminalRows(const TerminalFigures& t, const TerminalFigures& clock, const CrowdedStart& crowded,
                              const Peers& p) {
  // Dialog is the first peer in kPeerNames, and its own figures are the limits for the start and
  // the peak memory. Those two goals therefore move with the machine instead of being fixed
  // numbers.
  const TerminalFigures& dialog = *p[0];
  const std::string other_files = std::to_string(crowded.other_files);
  return {
      {"bytes for one move to the next field/row (Down), median", t.move_bytes, Of(p, &TerminalFigures::move_bytes),
       AtMost(70, "bytes"), 0},
      {"bytes for typing one character in a title, median", *t.type_bytes, {}, AtMost(1, "byte"), 0},
      {"bytes for the first character typed after a move, median", *t.type_after_move_bytes, {}, AtMost(1, "byte"),
       0},
      {"bytes for Backspace in a title, median", *t.backspace_bytes, {}, AtMost(3, "bytes"), 0},
      {"bytes for opening help (F1), median", *t.help_open_bytes, {}, {}, 0},
      {"bytes for closing help (a key), median", *t.help_close_bytes, {}, {}, 0},
      {"bytes for 200 characters typed at once into the script editor", *t.burst_bytes, {}, {}, 0},
      {"updates those 200 characters are shown in", *t.burst_updates, {}, Goal{"1", 1, false}, 0},
      {"idle bytes a second (tarvo3: clock with seconds)", clock.idle_bytes_per_s,
       Of(p, &TerminalFigures::idle_bytes_per_s), AtMost(15, "bytes/s"), 1},
      {"idle output bursts a second", clock.idle_bursts_per_s, Of(p, &TerminalFigures::idle_bursts_per_s), {}, 1},
      {"idle CPU, % of one core over the idle window", clock.idle_cpu_percent,
       Of(p, &TerminalFigures::idle_cpu_percent), AtMost(0.1, "%"), 4},
      {"idle wake-ups a second (voluntary context switches)", clock.idle_wakeups_per_s,
       Of(p, &TerminalFigures::idle_wakeups_per_s), {}, 1},
      {"start to first full screen, ms (median)", t.start_ms, Of(p, &TerminalFigures::start_ms),
       Goal{"< dialog's", dialog.start_ms, true}, 2},
      {"start, one after the other with the next: an empty directory, ms (median)", crowded.plain_ms, {}, {}, 2},
      {"start in a directory with " + other_files + " other files, ms (median)", crowded.crowded_ms, {},
       Goal{"<= 1.2 x the empty one's", 1.2 * crowded.plain_ms, false}, 2},
      {"peak RSS, KiB (VmHWM)", t.peak_rss_kib, Of(p, &TerminalFigures::peak_rss_kib),
       Goal{"<= dialog's", dialog.peak_rss_kib, false}, 0},
      {"key latency (Down), ms, median", t.latency_ms, Of(p, &TerminalFigures::latency_ms), {}, 3},
      {"key latency (Down), ms, 90th percentile", t.latency_p90_ms, Of(p, &TerminalFigures::latency_p90_ms), {}, 3},
      {"processor time per Down key, microseconds (the latency run)", t.cpu_us_per_key,
       Of(p, &TerminalFigures::cpu_us_per_key), {}, 1},
      {"system calls per Down key (strace -c)", t.syscalls_per_key, Of(p, &TerminalFigures::syscalls_per_key),
       AtMost(4, "calls"), 1},
  };
}

// Adds nine rows for the fresh tree and then nine for the synced one. The indented rows split up
// the time to the screen, except the last, which covers the work left until after the screen and
// so is not part of it.
void AddChangeRows(std::vector<Row>& rows, const char* what, const ChangeFigures& fresh, const ChangeFigures& synced) {
  for (const auto& [tree, f] : {std::pair{"fresh", fresh}, std::pair{"synced", synced}}) {
    const std::string on = std::string(", ") + tree + " tree";
    // Only the synced tree is held to the 20 ms goal; the fresh one is shown for comparison. The
    // name is wrapped in a string because comparing two character pointers would compare
    // addresses, not text.
    rows.push_back({std::string("tree: ") + what + " a main-menu choice (21 menus, 400 scripts), answer to screen" + on +
                        ", ms, median",
                    f.screen_ms, {}, std::string(tree) == "synced" ? Goal{"< 20 ms", 20, true} : Goal{}, 2});
    rows.push_back({"tree:   the same, slowest run" + on + ", ms", f.screen_max_ms, {}, {}, 2});
    rows.push_back({"tree:   of which listing the sub-tree" + on + ", ms", f.list_ms, {}, {}, 2});
    rows.push_back({"tree:   of which the write-protection checks" + on + ", ms", f.check_ms, {}, {}, 2});
    rows.push_back({"tree:   of which the journal, written and synced" + on + ", ms", f.journal_ms, {}, {}, 2});
    rows.push_back({"tree:   of which the renames" + on + ", ms", f.rename_ms, {}, {}, 2});
    rows.push_back({"tree:   of which the menu's save (not waiting for the disk)" + on + ", ms", f.save_ms, {}, {}, 2});
    rows.push_back({"tree:   of which taking the tree's lock" + on + ", ms", f.lock_ms, {}, Goal{"< 1 ms", 1, true}, 3});
    rows.push_back({"tree:   after the screen: made durable, what was put aside removed (all its steps)" + on + ", ms",
                    f.finish_ms, {}, {}, 2});
  }
}

// The second row tells how much the first is worth: a key counts as sent during the removal only
// in the runs it reports. If that number is far below the number of runs, most answers were timed
// with the removal already over.
void AddKeyAfterDeleteRows(std::vector<Row>& rows, const KeyAfterDelete& k) {
  rows.push_back({"tree: a key (Down) right after a delete of a 421-file sub-tree, answered in, synced tree, ms, median of " +
                      std::to_string(k.runs),
                  k.answer_ms, {}, AtMost(5, "ms"), 2});
  rows.push_back({"tree:   runs in which the removal was still going when the key was sent", double(k.removing), {}, {}, 0});
}

// Gives the load, save and list rows first, then the changes, then the tarvo-tree commands.
std::vector<Row> TreeRows(const TreeFigures& f) {
  std::vector<Row> rows = {
      {"tree: load one menu (read + parse), ms, median", f.load_ms, {}, {}, 3},
      {"tree: save one menu (atomic write), ms, median", f.save_ms, {}, {}, 3},
      {"tree: list a choice's sub-tree (21 menus, 400 scripts), ms, median", f.count_ms, {}, {}, 2},
  };
  AddChangeRows(rows, "move", f.move_fresh, f.move_synced);
  AddChangeRows(rows, "delete", f.delete_fresh, f.delete_synced);
  // The limit comes from a floor timed in the same measurement, so a slow disk raises both: with a
  // floor of 2 ms the move may take 6 ms. The floor's own row follows so that the limit can be
  // checked by eye.
  rows.push_back({"tree: move of a one-file choice (a script), answer to screen, synced, ms, median", f.one_file_move_ms,
                  {}, Goal{"<= 3 x the floor", 3 * f.one_rename_floor_ms, false}, 3});
  rows.push_back({"tree:   the floor: a record synced, one rename, the directory's sync, ms, median", f.one_rename_floor_ms, {}, {}, 3});
  // The last of these rows is a ratio and not a time: 260 ms for the forced import against 200 ms
  // for the plain one gives 1.3, which still meets the goal.
  const std::vector<Row> tool = {
      {"tarvo-tree show of the full tree (421 menus, 8000 scripts), ms, median", f.show_ms, {},
       Goal{"< 100 ms", 100, true}, 1},
      {"tarvo-tree check of the full tree, ms, median", f.check_ms, {}, Goal{"< 100 ms", 100, true}, 1},
      {"tarvo-tree export of the full tree, ms, median", f.export_ms, {}, Goal{"< 100 ms", 100, true}, 1},
      {"tarvo-tree import of it into an empty directory, synced, ms, median", f.import_ms, {},
       Goal{"< 2000 ms", 2000, true}, 1},
      {"tarvo-tree import, slowest run, ms", f.import_max_ms, {}, {}, 1},
      {"tarvo-tree import --force of it over the full tree, synced, ms, median", f.force_import_ms, {}, {}, 1},
      {"tarvo-tree import --force, slowest run, ms", f.force_import_max_ms, {}, {}, 1},
      {"tarvo-tree import --force against the import into an empty directory, ratio of medians",
       f.force_import_ms / f.import_ms, {}, Goal{"<= 1.3", 1.3, false}, 2},
  };
  rows.insert(rows.end(), tool.begin(), tool.end());
  return rows;
}

// Prints two rows for each kind of change, the count of syncs and the time. The count is turned
// into a double only because a Row holds doubles, and it is printed without decimals.
void AddChangeCostRows(std::vector<Row>& rows, const ChangeCosts& c) {
  const std::pair<const char*, const ChangeCost*> kinds[] = {
      {"move of a sub-menu choice to a free letter (nothing put aside), made durable", &c.move},
      {"delete of a script choice, made durable", &c.remove},
      {"import --force of its own export (nothing changes)", &c.no_op_import},
      {"merge of one retitled choice", &c.small_merge},
  };
  for (const auto& [what, cost] : kinds) {
    rows.push_back({std::string("small tree (5 files): ") + what + ", syncs", double(cost->syncs), {}, {}, 0});
    rows.push_back({std::string("small tree:   the same, ms, median"), cost->ms, {}, {}, 2});
  }
}

// The merge has two goals because the state of the tree differs: 300 ms on the full tree, and 1500
// ms on one that was synced first.
std::vector<Row> CompareRows(const CompareFigures& f) {
  const std::string changes = std::to_string(f.changes);
  return {
      {"tarvo-tree diff of the full tree against a copy with " + changes + " scattered changes, ms, median",
       f.diff_ms, {}, Goal{"< 300 ms", 300, true}, 1},
      {"tarvo-tree merge of those changes into the full tree, writes included, ms, median", f.merge_ms, {},
       Goal{"< 300 ms", 300, true}, 1},
      {"tarvo-tree merge of them into a synced full tree, ms, median", f.merge_synced_ms, {},
       Goal{"< 1500 ms", 1500, true}, 1},
      {"tarvo-tree merge, slowest run, ms", f.merge_max_ms, {}, {}, 1},
  };
}

// Instructions a key under callgrind, for each program given: the own ones
// with their goals (at most so many instructions, and no heap allocation a
// key: fewer than one in ten keys), then the peers. Printed as a table of its own.
constexpr int kCountedKeys = 40;

// A program with no move goal is not judged at all. One with a move goal but no typing goal, like
// tarvo2 and the shell, is still held to the rule on allocations while typing.
struct CountedProgram {
  TerminalProgram program;
  double move_goal = NAN, typing_goal = NAN;  // NAN: no goal (a peer)
};

// Leaves out each program whose path is empty, so this mode runs with whatever was given. The
// peers are built without goals and keep the NAN defaults.
std::vector<CountedProgram> CountedPrograms(const Arguments& args) {
  std::vector<CountedProgram> programs;
  if (!args.tarvo3.empty()) programs.push_back({MenuEditorProgram(args.tarvo3, false), 4000, 1100});
  if (!args.tarvo2.empty()) programs.push_back({SetupProgram(args.tarvo2), 4000, NAN});
  if (!args.shell.empty()) programs.push_back({ShellProgram(args.shell), 5000, NAN});
  if (!args.dialog.empty()) programs.push_back({DialogFormProgram(args.dialog)});
  if (!args.whiptail.empty()) programs.push_back({WhiptailMenuProgram(args.whiptail)});
  if (!args.nano.empty()) programs.push_back({NanoProgram(args.nano)});
  if (!args.vim.empty()) programs.push_back({VimProgram(args.vim)});
  if (!args.floor.empty()) programs.push_back({FloorProgram(args.floor)});
  return programs;
}

// All the conditions have to hold together. Over 40 keys, 3 allocations are 0.075 a key and pass,
// while 4 are 0.1 and miss. A typing count is judged only if it was taken, and against a number
// only if the program has a typing goal.
std::string InstructionVerdict(const CountedProgram& c, const KeyInstructions& moves,
                               const std::optional<KeyInstructions>& typing) {
  if (std::isnan(c.move_goal)) return "";
  bool met = moves.instructions <= c.move_goal && moves.allocations < 0.1;
  // The test for NAN has to come first: any comparison with NAN is false, so without it a program
  // with no typing goal would read as missed.
  if (typing) met = met && typing->allocations < 0.1 && (std::isnan(c.typing_goal) || typing->instructions <= c.typing_goal);
  return met ? "met" : "missed";
}

// The move goal comes first and the typing goal after the slash: "<= 4000 / 1100, no allocation"
// for the editor, "<= 5000, no allocation" for the shell. A peer gets an empty cell, in step with
// its empty verdict.
std::string InstructionGoalText(const CountedProgram& c) {
  if (std::isnan(c.move_goal)) return "";
  std::string text = "<= " + Number(c.move_goal, 0);
  if (!std::isnan(c.typing_goal)) text += " / " + Number(c.typing_goal, 0);
  return text + ", no allocation";
}

// Counts and prints one program at a time. Moves and typing are counted in separate runs, so that
// the two kinds of key don't mix in one figure.
void PrintInstructionsPerKey(const Arguments& args, const TerminalBenchOptions& options) {
  std::printf("\ninstructions a key (callgrind; counters zeroed after the first screen, %d keys, minus the same window "
              "with no key):\n\n",
              kCountedKeys);
  std::printf("| program | instructions a key, Down/Up | typing (a character, Backspace) | heap allocations a key, "
              "Down/Up | typing | goal | |\n|---|---:|---:|---:|---:|---|---|\n");
  for (const CountedProgram& c : CountedPrograms(args)) {
    std::fprintf(stderr, "counting the instructions of %s...\n", c.program.name.c_str());
    const KeyInstructions moves = InstructionsPerKey(c.program, options, args.valgrind, kCountedKeys, false);
    std::optional<KeyInstructions> typing;
    // A program without typing keys is not run a second time; its two typing cells show "-" and
    // its verdict rests on the moves alone.
    if (!c.program.typing_keys.empty())
      typing = InstructionsPerKey(c.program, options, args.valgrind, kCountedKeys, true);
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", c.program.name.c_str(), Number(moves.instructions, 0).c_str(),
                Number(typing ? std::optional(typing->instructions) : std::nullopt, 0).c_str(),
                Number(moves.allocations, 1).c_str(),
                Number(typing ? std::optional(typing->allocations) : std::nullopt, 1).c_str(),
                InstructionGoalText(c).c_str(), InstructionVerdict(c, moves, typing).c_str());
    // Into a pipe or a file, output is held back in blocks; the flush lets each row appear as soon
    // as its program has been counted.
    std::fflush(stdout);
  }
}

// The shell with blanking set (two minutes) and no clock has nothing to do
// before the blanking: no wake-up in the idle window.
void PrintShellIdle(const std::string& shell, const TerminalBenchOptions& options) {
  // Progress goes to stderr here and in the other measures, so that stdout holds only the results
  // and can be saved as it is.
  std::fprintf(stderr, "measuring the shell's idle window...\n");
  TerminalFigures idle;
  MeasureIdle(ShellProgram(shell), options, idle);
  // The verdict uses the figure before rounding: a single wake-up in a window of 30 s is about
  // 0.03 a second, which prints as 0.0 and still reads missed.
  std::printf("\nthe shell tarvo, blanking set (2 minutes), clock off: idle wake-ups a second %.1f over %d s "
              "(goal: 0 until the blanking; %s)\n",
              idle.idle_wakeups_per_s, options.idle_seconds, idle.idle_wakeups_per_s == 0 ? "met" : "missed");
}

// Compares each action with the history on and off, then adds the work the history does in idle
// steps, the log and the size it grows to.
void AddHistoryRows(std::vector<Row>& rows, const HistoryFigures& h) {
  const std::pair<const char*, const OnOff*> kinds[] = {
      {"save of a menu", &h.menu_save}, {"save of a script", &h.script_save},
      {"delete of a choice with 21 menus and 400 scripts, to the screen", &h.remove},
      {"move of that choice, to the screen", &h.move}};
  for (size_t i = 0; i < 4; ++i) {
    const auto& [what, figures] = kinds[i];
    // The goal depends on the place in the list above: the first two kinds are saves and may take
    // 1.5 times as long, the delete and the move only 1.3 times. A new save has to go among the
    // first, and this bound and the loop's have to follow.
    const double goal = i < 2 ? 1.5 : 1.3;
    rows.push_back({std::string("history on: ") + what + ", ms, median", figures->on_ms, {}, {}, 2});
    rows.push_back({std::string("history off: the same, ms, median"), figures->off_ms, {}, {}, 2});
    // A save of 3 ms with the history on and 2 ms with it off gives 1.5, which just meets its
    // goal.
    rows.push_back({"  on / off", figures->on_ms / figures->off_ms, {},
                    Goal{i < 2 ? "<= 1.5" : "<= 1.3", goal, false}, 2});
  }
  rows.push_back({"history: the longest idle step after a move or delete (keeping what it put aside, sealing), ms, median", h.seal_ms, {},
                  Goal{"< 5 ms", 5, true}, 2});
  rows.push_back({"history: making the next save's entry ahead (the idle step after a save), ms, median", h.spare_ms,
                  {}, Goal{"< 5 ms", 5, true}, 2});
  rows.push_back({"tarvo-tree log of 1,000 entries, ms, median", h.log_ms, {}, Goal{"< 50 ms", 50, true}, 1});
  rows.push_back({"history after " + std::to_string(h.saves) + " saves of the main menu, KiB",
                  double(h.bytes_after_saves) / 1024, {}, {}, 0});
}

// Makes a fresh directory for the run, then does the first mode that is set, in the order costs,
// history, tree, start, instructions, input, or else the full measurement. Each of these paths
// removes the directory itself before it returns, and a new mode has to do the same.
int Run(const Arguments& args) {
  std::string root = args.work + "/tarvo-bench-XXXXXX";
  // mkdtemp replaces the six X in the string itself, so from here on root names the directory
  // made.
  if (!mkdtemp(root.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  std::printf("machine: %ld processors, %s; load average at start %s\n\n", sysconf(_SC_NPROCESSORS_ONLN),
              CpuModel().c_str(), LoadAverage().c_str());
  // The measurements take long, so the machine's line is sent out before they begin.
  std::fflush(stdout);
  if (args.costs_only) {
    std::vector<Row> rows;
    // At least five runs, so that a small --tree-runs, chosen to keep the big tree quick, doesn't
    // leave these medians resting on one or two samples.
    AddChangeCostRows(rows, MeasureChangeCosts(root, std::max(args.tree_runs, 5)));
    std::filesystem::remove_all(root);
    PrintTable(rows);
    return 0;
  }
  if (args.history_only) {
    std::vector<Row> rows;
    AddHistoryRows(rows, MeasureHistory(root, std::max(args.tree_runs, 5)));
    std::filesystem::remove_all(root);
    PrintTable(rows);
    return 0;
  }
  // The two full-tree measures use the number of runs as given. The editor itself is needed only
  // for the key after a delete, so that row appears only when --tarvo3 was given.
  if (args.tree_only) {
    const TreeFigures tree = MeasureTree(root, args.tree_runs);
    const CompareFigures compare = MeasureCompare(root, args.tree_runs);
    std::vector<Row> rows = TreeRows(tree);
    for (Row& row : CompareRows(compare)) rows.push_back(row);
    AddChangeCostRows(rows, MeasureChangeCosts(root, std::max(args.tree_runs, 5)));
    AddHistoryRows(rows, MeasureHistory(root, std::max(args.tree_runs, 5)));
    if (!args.tarvo3.empty()) {
      TerminalBenchOptions options;
      options.work_root = root;
      AddKeyAfterDeleteRows(rows, MeasureKeyAfterDelete(args.tarvo3, options, 20));
    }
    std::filesystem::remove_all(root);
    PrintTable(rows);
    std::printf("\ntarvo-tree export of the full tree: %zu bytes.\n", tree.export_bytes);
    return 0;
  }
  TerminalBenchOptions options;
  options.work_root = root;
  options.strace = args.strace;
  if (args.start_only) {
    const CrowdedStart crowded = MeasureCrowdedStart(MenuEditorProgram(args.tarvo3, false), options, 10000);
    std::filesystem::remove_all(root);
    // These two rows repeat the wording and the goal of the ones in TerminalRows; a change to
    // either has to be made in both places.
    PrintTable({{"start, one after the other with the next: an empty directory, ms (median)", crowded.plain_ms, {}, {}, 2},
                {"start in a directory with " + std::to_string(crowded.other_files) + " other files, ms (median)",
                 crowded.crowded_ms, {}, Goal{"<= 1.2 x the empty one's", 1.2 * crowded.plain_ms, false}, 2}});
    return 0;
  }
  if (args.instructions_only) {
    PrintInstructionsPerKey(args, options);
    if (!args.shell.empty()) PrintShellIdle(args.shell, options);
    std::filesystem::remove_all(root);
    return 0;
  }
  if (args.input_only) {
    TerminalFigures figures;
    // Fills in only the two burst figures, which are printed at the end of this mode.
    MeasureScriptBurst(args.tarvo3, options, figures);
    // Other builds (--base3, --base2) run in the same turns, so that a change
    // is judged against the same load; each is named by its directory.
    std::vector<TerminalProgram> programs = {MenuEditorProgram(args.tarvo3, false)};
    // Adds the directory's name to the program's: a build at /b/old/tarvo3 gets "-old" appended.
    // This relies on ParseArguments having made the path absolute, as a bare file name has no
    // parent directory to take the name from.
    auto add = [&programs](TerminalProgram program, const std::string& path) {
      program.name += "-" + std::filesystem::path(path).parent_path().filename().string();
      programs.push_back(std::move(program));
    };
    for (const std::string& path : args.base3) add(MenuEditorProgram(path, false), path);
    if (!args.tarvo2.empty()) programs.push_back(SetupProgram(args.tarvo2));
    for (const std::string& path : args.base2) add(SetupProgram(path), path);
    // The floor has to be added last and tarvo3 has to stay first, because the printing below
    // takes the last program as the floor and the first as the one for the round by round ratios.
    programs.push_back(FloorProgram(args.floor));
    // The samples are indexed by program and then by round. Round r of one program is set against
    // round r of another, which is what lets the ratios below cancel a load that both had to bear.
    const auto moves = PairedCpuSamples(programs, options, args.rounds, 150, false);
    const auto typing = PairedCpuSamples(programs, options, args.rounds, 150, true);
    std::filesystem::remove_all(root);
    // Beside each median, the median of the program's round by round ratio to
    // the first program's: less moved by the load than a ratio of medians.
    auto of_rounds = [](const std::vector<double>& mine, const std::vector<double>& first) {
      // With rounds of 12, 24 and 18 against 10, 20 and 18, the ratios are 1.2, 1.2 and 1.0 and
      // their median is 1.2, while the ratio of the medians, 18 to 18, would be 1.0. Both lists
      // must hold the same number of rounds.
      std::vector<double> ratios;
      for (size_t r = 0; r < mine.size(); ++r) ratios.push_back(mine[r] / first[r]);
      return Median(ratios);
    };
    std::printf("processor time per key, microseconds (%d rounds in turns, median), Down/Up and typing:\n", args.rounds);
    for (size_t i = 0; i < programs.size(); ++i) {
      const double move = Median(moves[i]), type = Median(typing[i]);
      // Each line compares a program with the floor by medians and with tarvo3 round by round, so
      // the floor's own line shows 1.00 for the former and the line of tarvo3 shows 1.000 for the
      // latter.
      std::printf("  %-20s %6.1f %6.1f   (%.2f and %.2f times the floor; round by round %.3f and %.3f times %s)\n",
                  programs[i].name.c_str(), move, type, move / Median(moves.back()), type / Median(typing.back()),
                  of_rounds(moves[i], moves[0]), of_rounds(typing[i], typing[0]), programs[0].name.c_str());
    }
    std::printf("200 characters at once into the script editor: %.0f bytes in %.0f update(s)\n", *figures.burst_bytes,
                *figures.burst_updates);
    return 0;
  }

  std::fprintf(stderr, "measuring tarvo3...\n");
  // The burst figures are added to the same struct afterwards. The idle figures of the editor with
  // its clock on go into a struct of their own, since they come from another setting of the
  // program.
  TerminalFigures tarvo3 = MeasureTerminalProgram(MenuEditorProgram(args.tarvo3, false), options, true);
  MeasureScriptBurst(args.tarvo3, options, tarvo3);
  TerminalFigures tarvo3_clock;
  MeasureIdle(MenuEditorProgram(args.tarvo3, true), options, tarvo3_clock);
  // In the order of kPeerNames, because the loop below, the Peers pointers and the in_turns list
  // all go by the index.
  const TerminalProgram peer_programs[kPeers] = {DialogFormProgram(args.dialog), NanoProgram(args.nano),
                                                  VimProgram(args.vim), FloorProgram(args.floor)};
  std::array<TerminalFigures, kPeers> peer_figures;
  for (size_t i = 0; i < kPeers; ++i) {
    std::fprintf(stderr, "measuring %s...\n", kPeerNames[i]);
    // The assignment replaces the whole struct, so the idle measurement has to come after it or
    // its figures would be lost.
    peer_figures[i] = MeasureTerminalProgram(peer_programs[i], options, false);
    MeasureIdle(peer_programs[i], options, peer_figures[i]);
  }
  std::fprintf(stderr, "measuring start-up among other files...\n");
  const CrowdedStart crowded = MeasureCrowdedStart(MenuEditorProgram(args.tarvo3, false), options, 10000);
  std::fprintf(stderr, "measuring processor time per key in turns...\n");
  // The two own programs come first and then the peers, which is the layout that kOwnPrograms and
  // PeersOf count on.
  std::vector<TerminalProgram> in_turns = {MenuEditorProgram(args.tarvo3, false), SetupProgram(args.tarvo2)};
  for (const TerminalProgram& peer : peer_programs) in_turns.push_back(peer);
  // The first list is for the moves and the second for typing, in the order of the members of
  // InTurns.
  const InTurns cpu{PairedCpuPerKey(in_turns, options, 7, 150, false), PairedCpuPerKey(in_turns, options, 7, 150, true)};
  std::fprintf(stderr, "measuring the menu tree...\n");
  const TreeFigures tree = MeasureTree(root, args.tree_runs);
  const CompareFigures compare = MeasureCompare(root, args.tree_runs);
  const KeyAfterDelete key_after_delete = MeasureKeyAfterDelete(args.tarvo3, options, 20);
  const ChangeCosts change_costs = MeasureChangeCosts(root, std::max(args.tree_runs, 5));
  std::filesystem::remove_all(root);

  Peers peers;
  // These pointers refer to peer_figures, which has to stay alive and in place until the rows are
  // built. The rows themselves hold copies.
  for (size_t i = 0; i < kPeers; ++i) peers[i] = &peer_figures[i];
  // The order of these calls is the order of the table. The rows on the history are not among
  // them; they come only with --history-only and --tree-only.
  std::vector<Row> rows = TerminalRows(tarvo3, tarvo3_clock, crowded, peers);
  for (Row& row : InTurnsRows(cpu)) rows.push_back(row);
  for (Row& row : TreeRows(tree)) rows.push_back(row);
  for (Row& row : CompareRows(compare)) rows.push_back(row);
  AddChangeCostRows(rows, change_costs);
  AddKeyAfterDeleteRows(rows, key_after_delete);
  PrintTable(rows);
  if (!args.valgrind.empty()) PrintInstructionsPerKey(args, options);
  if (!args.shell.empty()) PrintShellIdle(args.shell, options);
  std::printf("\ntree: %d menu files, %d script files; %d runs, each on a freshly built tree.\n", tree.menu_files,
              tree.script_files, args.tree_runs);
  std::printf("tarvo-tree export of the full tree: %zu bytes.\n", tree.export_bytes);
  std::printf("load average at the end: %s\n", LoadAverage().c_str());
  return 0;
}

}  // namespace
}  // namespace bench

// The parsing is inside the try as well, because making a path absolute can throw. Any standard
// exception ends in one line on stderr and status 1, while a usage error leaves through exit and
// doesn't pass this handler.
int main(int argc, char** argv) {
  try {
    return bench::Run(bench::ParseArguments(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarvo_bench: %s\n", e.what());
    return 1;
  }
}
