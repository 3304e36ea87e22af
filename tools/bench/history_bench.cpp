#include "history_bench.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "changes/history.h"
#include "changes/tree_change.h"
#include "formats/menu_file.h"
#include "full_tree.h"
#include "menuedit/menu_history.h"
#include "menuedit/subtree.h"
#include "platform/files/posix_file_system.h"
#include "stats.h"
#include "tree/tree_tool.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using tarvo::MenuChoices;

double TimeMs(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Require(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error("history: " + what);
}

// A write as the editors make it: the entry begun (in the spare the idle
// step before made), the save, the entry sealed (with the history off, only
// the look at its settings).
bool Recorded(tarvo::FileSystem& files, tarvo::HistorySpare& spare, const std::string& name, const std::string& bytes) {
  tarvo::HistoryRecord record = tarvo::HistoryRecord::BeginForSave(files, &spare, "bench", "saved " + name, {name, bytes});
  const bool saved = record.Save(files, name, bytes);
  record.Seal();
  return saved;
}

// A move (to: a free letter) or delete of main-menu choice C as the menu editor commits it; the time to the screen.
double TimeChange(const std::string& dir, int to, double* seal_ms) {
  tarvo::PosixFileSystem files(dir);
  MenuChoices main = tarvo::ParseMenuFile(files.Read("MAINMENU.VAR").value_or(""));
  MenuChoices after = main;
  if (to) after[static_cast<size_t>(to - 1)] = main[2];
  after[2] = {};
  const std::string bytes = tarvo::PackMenuFile(after);
  std::optional<tarvo::TreeChange> change;
  tarvo::HistoryRecord record;
  const double screen = TimeMs([&] {
    const tarvo::SubtreePlan plan = to ? tarvo::PlanMove(files, "C", 0, tarvo::ChoiceLetter(to)) : tarvo::PlanDeletion(files, "C");
    change.emplace(tarvo::MakeTreeChange(files, plan, "bench", "MAINMENU.VAR", bytes));
    record = tarvo::HistoryRecord::Begin(files, "bench", "bench",
                                         tarvo::WithAsides(tarvo::PlannedChange(plan, "MAINMENU.VAR", bytes), *change));
    Require(change->Commit([&](tarvo::WriteDurability d) { return tarvo::SaveMenuFile(files, tarvo::kMainMenuName, after, d); }),
            "the change failed");
  });
  // The idle steps after it, as the menu editor takes them: the history keeps what the change put aside, the
  // change removes it, the entry is sealed; the longest step is how long a key may wait.
  double longest = 0;
  for (bool more = true; more;)
    longest = std::max(longest, TimeMs([&] { more = record.KeepAsidesStep(std::chrono::milliseconds(1)); }));
  for (bool more = true; more;)
    longest = std::max(longest, TimeMs([&] { more = change->FinishStep(std::chrono::milliseconds(1)); }));
  longest = std::max(longest, TimeMs([&] { record.Seal(); }));
  if (seal_ms) *seal_ms = longest;
  return screen;
}

// One fresh full tree, with the history on or off; the figures of each change.
void OneRun(const std::string& dir, bool on, std::vector<double>* samples, std::vector<double>& seals,
            std::vector<double>& spares) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  WriteFullTree(dir);
  tarvo::PosixFileSystem files(dir);
  // The history directory made beforehand (a tree's first change makes it once), with its setting.
  tarvo::WriteHistorySettings(files, tarvo::HistorySettings{on});
  const std::string menu = files.Read("A.VAR").value_or("");
  std::string edited = menu;
  edited[0] = edited[0] == 'X' ? 'Y' : 'X';
  tarvo::HistorySpare spare;
  const auto idle = [&] {
    const double ms = TimeMs([&] { spare.Prepare(files); });
    if (on) spares.push_back(ms);
  };
  idle();
  samples[0].push_back(TimeMs([&] { Require(Recorded(files, spare, "A.VAR", edited), "the menu save failed"); }));
  idle();
  samples[1].push_back(
      TimeMs([&] { Require(Recorded(files, spare, "AAA.SCR", "C:\r\ndir\r\n"), "the script save failed"); }));
  fs::remove_all(dir);
  fs::create_directories(dir);
  WriteFullTree(dir);
  // The history directory made beforehand (a tree's first change makes it once), with its setting.
  tarvo::WriteHistorySettings(files, tarvo::HistorySettings{on});
  double seal = 0;
  samples[2].push_back(TimeChange(dir, 0, &seal));
  if (on) seals.push_back(seal);
  fs::remove_all(dir);
  fs::create_directories(dir);
  WriteFullTree(dir);
  // The history directory made beforehand (a tree's first change makes it once), with its setting.
  tarvo::WriteHistorySettings(files, tarvo::HistorySettings{on});
  {
    tarvo::PosixFileSystem fresh(dir);
    MenuChoices main = tarvo::ParseMenuFile(fresh.Read("MAINMENU.VAR").value_or(""));
    main[19] = {};
    Require(tarvo::SaveMenuFile(fresh, tarvo::kMainMenuName, main), "T could not be made free");
  }
  samples[3].push_back(TimeChange(dir, 20, &seal));
  if (on) seals.push_back(seal);
}

unsigned long long DirectoryBytes(const std::string& dir) {
  unsigned long long bytes = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) bytes += e.file_size();
  return bytes;
}

// 1,000 saves of the main menu, then log timed on them.
void ThousandSaves(const std::string& dir, int runs, HistoryFigures& figures) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  WriteFullTree(dir);
  tarvo::PosixFileSystem files(dir);
  MenuChoices main = tarvo::ParseMenuFile(files.Read("MAINMENU.VAR").value_or(""));
  figures.saves = 1000;
  tarvo::HistorySpare spare;
  for (int i = 0; i < figures.saves; ++i) {
    main[0].title = "Save " + std::to_string(i);
    spare.Prepare(files);
    Require(Recorded(files, spare, "MAINMENU.VAR", tarvo::PackMenuFile(main)), "a save failed");
  }
  figures.bytes_after_saves = DirectoryBytes(tarvo::HistoryPath(files));
  std::vector<double> logs;
  for (int run = 0; run < runs; ++run) {
    std::ostringstream out, err;
    std::istringstream in;
    logs.push_back(TimeMs([&] { Require(tarvo::RunTreeTool({"-C", dir, "log"}, in, out, err) == 0, "log failed"); }));
  }
  figures.log_ms = Median(logs);
}

}  // namespace

HistoryFigures MeasureHistory(const std::string& work_root, int runs) {
  const std::string dir = work_root + "/history";
  std::vector<double> on[4], off[4], seals, spares;
  for (int run = 0; run < runs; ++run) {
    OneRun(dir, true, on, seals, spares);
    OneRun(dir, false, off, seals, spares);
  }
  HistoryFigures figures;
  figures.spare_ms = Median(spares);
  OnOff* kinds[] = {&figures.menu_save, &figures.script_save, &figures.remove, &figures.move};
  for (int i = 0; i < 4; ++i) *kinds[i] = {Median(on[i]), Median(off[i])};
  figures.seal_ms = Median(seals);
  ThousandSaves(dir, runs, figures);
  fs::remove_all(dir);
  return figures;
}

}  // namespace bench
