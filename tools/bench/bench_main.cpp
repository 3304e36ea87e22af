// tarvo_bench: the menu editor's terminal figures beside two peer programs,
// and the file work of the menu tree, printed as one table with the goals.
//
//   tarvo_bench --tarvo3 PATH --dialog PATH --nano PATH [--work DIR] [--tree-runs N]
//   tarvo_bench --tree-only [--work DIR] [--tree-runs N]
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "terminal_bench.h"
#include "tree_bench.h"

namespace bench {
namespace {

struct Arguments {
  std::string tarvo3, dialog, nano;
  std::string work = "/tmp";
  int tree_runs = 5;
  bool tree_only = false;
};

Arguments ParseArguments(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--tree-only") {
      args.tree_only = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) break;
    const std::string value = argv[i + 1];
    if (flag == "--tarvo3") args.tarvo3 = value;
    else if (flag == "--dialog") args.dialog = value;
    else if (flag == "--nano") args.nano = value;
    else if (flag == "--work") args.work = value;
    else if (flag == "--tree-runs") args.tree_runs = std::atoi(value.c_str());
  }
  for (std::string* path : {&args.tarvo3, &args.dialog, &args.nano})
    if (!path->empty()) *path = std::filesystem::absolute(*path).string();
  if (!args.tree_only && (args.tarvo3.empty() || args.dialog.empty() || args.nano.empty())) {
    std::fprintf(stderr,
                 "usage: tarvo_bench --tarvo3 PATH --dialog PATH --nano PATH [--work DIR] [--tree-runs N]\n"
                 "       tarvo_bench --tree-only [--work DIR] [--tree-runs N]\n");
    std::exit(2);
  }
  return args;
}

// Other work on the machine moves the timings; the table says how busy it was.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown";
}

// A goal is an upper bound: a fixed number, or the peer's own figure.
struct Goal {
  std::string text;
  std::optional<double> limit;
  bool strict = false;  // "under" rather than "at most"
};

struct Row {
  std::string figure;
  double tarvo3;
  std::optional<double> dialog, nano;
  Goal goal;
  int decimals = 1;
};

std::string Number(std::optional<double> value, int decimals) {
  if (!value || std::isnan(*value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, *value);
  return text;
}

std::string Ratio(double tarvo3, std::optional<double> peer) {
  if (!peer || *peer == 0 || std::isnan(*peer)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", tarvo3 / *peer);
  return text;
}

std::string Verdict(const Row& row) {
  if (!row.goal.limit) return "";
  const bool met = row.goal.strict ? row.tarvo3 < *row.goal.limit : row.tarvo3 <= *row.goal.limit;
  return met ? "met" : "missed";
}

void PrintTable(const std::vector<Row>& rows) {
  std::printf("| figure | tarvo3 | dialog | nano | tarvo3/dialog | tarvo3/nano | goal | |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---|---|\n");
  for (const Row& row : rows) {
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", row.figure.c_str(),
                Number(row.tarvo3, row.decimals).c_str(), Number(row.dialog, row.decimals).c_str(),
                Number(row.nano, row.decimals).c_str(), Ratio(row.tarvo3, row.dialog).c_str(),
                Ratio(row.tarvo3, row.nano).c_str(), row.goal.text.c_str(), Verdict(row).c_str());
  }
}

Goal AtMost(double limit, const std::string& unit) {
  char text[64];
  std::snprintf(text, sizeof text, "<= %g %s", limit, unit.c_str());
  return Goal{text, limit, false};
}

std::vector<Row> TerminalRows(const TerminalFigures& t, const TerminalFigures& clock, const TerminalFigures& d,
                              const TerminalFigures& n) {
  return {
      {"bytes for one move to the next field/row (Down), median", t.move_bytes, d.move_bytes, n.move_bytes,
       AtMost(85, "bytes"), 0},
      {"bytes for typing one character in a title, median", *t.type_bytes, {}, {}, {}, 0},
      {"bytes for opening help (F1), median", *t.help_open_bytes, {}, {}, {}, 0},
      {"bytes for closing help (a key), median", *t.help_close_bytes, {}, {}, {}, 0},
      {"idle bytes a second (tarvo3: clock with seconds)", clock.idle_bytes_per_s, d.idle_bytes_per_s,
       n.idle_bytes_per_s, AtMost(25, "bytes/s"), 1},
      {"idle output bursts a second", clock.idle_bursts_per_s, d.idle_bursts_per_s, n.idle_bursts_per_s, {}, 1},
      {"idle CPU, % of one core over the idle window", clock.idle_cpu_percent, d.idle_cpu_percent,
       n.idle_cpu_percent, AtMost(0.1, "%"), 4},
      {"idle wake-ups a second (voluntary context switches)", clock.idle_wakeups_per_s, d.idle_wakeups_per_s,
       n.idle_wakeups_per_s, {}, 1},
      {"start to first full screen, ms (median)", t.start_ms, d.start_ms, n.start_ms,
       Goal{"<= dialog's", d.start_ms, false}, 1},
      {"peak RSS, KiB (VmHWM)", t.peak_rss_kib, d.peak_rss_kib, n.peak_rss_kib,
       Goal{"<= dialog's", d.peak_rss_kib, false}, 0},
      {"key latency (Down), ms, median", t.latency_ms, d.latency_ms, n.latency_ms, AtMost(0.35, "ms"), 3},
      {"key latency (Down), ms, 90th percentile", t.latency_p90_ms, d.latency_p90_ms, n.latency_p90_ms, {}, 3},
      {"processor time per Down key, microseconds", t.cpu_us_per_key, d.cpu_us_per_key, n.cpu_us_per_key, {}, 1},
  };
}

void AddChangeRows(std::vector<Row>& rows, const char* what, const ChangeFigures& fresh, const ChangeFigures& synced) {
  for (const auto& [tree, f] : {std::pair{"fresh", fresh}, std::pair{"synced", synced}}) {
    const std::string on = std::string(", ") + tree + " tree";
    rows.push_back({std::string("tree: ") + what + " a main-menu choice (21 menus, 400 scripts), answer to screen" + on +
                        ", ms, median",
                    f.screen_ms, {}, {}, std::string(tree) == "synced" ? Goal{"< 20 ms", 20, true} : Goal{}, 2});
    rows.push_back({"tree:   the same, slowest run" + on + ", ms", f.screen_max_ms, {}, {}, {}, 2});
    rows.push_back({"tree:   of which listing the sub-tree" + on + ", ms", f.list_ms, {}, {}, {}, 2});
    rows.push_back({"tree:   of which the write-protection checks" + on + ", ms", f.check_ms, {}, {}, {}, 2});
    rows.push_back({"tree:   of which the journal, written and synced" + on + ", ms", f.journal_ms, {}, {}, {}, 2});
    rows.push_back({"tree:   of which the renames" + on + ", ms", f.rename_ms, {}, {}, {}, 2});
    rows.push_back({"tree:   of which the menu's synced save" + on + ", ms", f.save_ms, {}, {}, {}, 2});
    rows.push_back({"tree:   removing what was put aside, after the screen" + on + ", ms", f.finish_ms, {}, {}, {}, 2});
  }
}

std::vector<Row> TreeRows(const TreeFigures& f) {
  std::vector<Row> rows = {
      {"tree: load one menu (read + parse), ms, median", f.load_ms, {}, {}, {}, 3},
      {"tree: save one menu (atomic write), ms, median", f.save_ms, {}, {}, {}, 3},
      {"tree: list a choice's sub-tree (21 menus, 400 scripts), ms, median", f.count_ms, {}, {}, {}, 2},
  };
  AddChangeRows(rows, "move", f.move_fresh, f.move_synced);
  AddChangeRows(rows, "delete", f.delete_fresh, f.delete_synced);
  const std::vector<Row> tool = {
      {"tarvo-tree show of the full tree (421 menus, 8000 scripts), ms, median", f.show_ms, {}, {},
       Goal{"< 100 ms", 100, true}, 1},
      {"tarvo-tree check of the full tree, ms, median", f.check_ms, {}, {}, Goal{"< 100 ms", 100, true}, 1},
      {"tarvo-tree export of the full tree, ms, median", f.export_ms, {}, {}, Goal{"< 100 ms", 100, true}, 1},
      {"tarvo-tree import of it into an empty directory, synced, ms, median", f.import_ms, {}, {},
       Goal{"< 2000 ms", 2000, true}, 1},
      {"tarvo-tree import, slowest run, ms", f.import_max_ms, {}, {}, {}, 1},
  };
  rows.insert(rows.end(), tool.begin(), tool.end());
  return rows;
}

int Run(const Arguments& args) {
  std::string root = args.work + "/tarvo-bench-XXXXXX";
  if (!mkdtemp(root.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  std::printf("machine: %ld processors, %s; load average at start %s\n\n", sysconf(_SC_NPROCESSORS_ONLN),
              CpuModel().c_str(), LoadAverage().c_str());
  std::fflush(stdout);
  if (args.tree_only) {
    const TreeFigures tree = MeasureTree(root, args.tree_runs);
    std::filesystem::remove_all(root);
    PrintTable(TreeRows(tree));
    std::printf("\ntarvo-tree export of the full tree: %zu bytes.\n", tree.export_bytes);
    return 0;
  }
  TerminalBenchOptions options;
  options.work_root = root;

  std::fprintf(stderr, "measuring tarvo3...\n");
  TerminalFigures tarvo3 = MeasureTerminalProgram(MenuEditorProgram(args.tarvo3, false), options, true);
  TerminalFigures tarvo3_clock;
  MeasureIdle(MenuEditorProgram(args.tarvo3, true), options, tarvo3_clock);
  std::fprintf(stderr, "measuring dialog...\n");
  const TerminalProgram dialog_program = DialogFormProgram(args.dialog);
  TerminalFigures dialog = MeasureTerminalProgram(dialog_program, options, false);
  MeasureIdle(dialog_program, options, dialog);
  std::fprintf(stderr, "measuring nano...\n");
  const TerminalProgram nano_program = NanoProgram(args.nano);
  TerminalFigures nano = MeasureTerminalProgram(nano_program, options, false);
  MeasureIdle(nano_program, options, nano);
  std::fprintf(stderr, "measuring the menu tree...\n");
  const TreeFigures tree = MeasureTree(root, args.tree_runs);
  std::filesystem::remove_all(root);

  std::vector<Row> rows = TerminalRows(tarvo3, tarvo3_clock, dialog, nano);
  for (Row& row : TreeRows(tree)) rows.push_back(row);
  PrintTable(rows);
  std::printf("\ntree: %d menu files, %d script files; %d runs, each on a freshly built tree.\n", tree.menu_files,
              tree.script_files, args.tree_runs);
  std::printf("tarvo-tree export of the full tree: %zu bytes.\n", tree.export_bytes);
  std::printf("load average at the end: %s\n", LoadAverage().c_str());
  return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  try {
    return bench::Run(bench::ParseArguments(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarvo_bench: %s\n", e.what());
    return 1;
  }
}
