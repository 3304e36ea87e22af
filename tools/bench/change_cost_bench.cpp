/*
 * Times four edits of a small menu tree on real disk files: moving a choice, deleting one,
 * importing an exported text and merging an edited copy. Each run rebuilds the tree before the
 * move, the delete and the import, while the merge works on the tree the import left. Only the
 * edit itself runs inside the measured callback; building, exporting and checking stay outside. A
 * failed step throws out of the whole measurement, so no partial result is returned.
 */
#include "change_cost_bench.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "formats/menu_file.h"
#include "formats/setup_file.h"
#include "menuedit/subtree.h"
#include "platform/files/posix_file_system.h"
#include "stats.h"
#include "sync_count.h"
#include "tree/tree_tool.h"

namespace bench {
namespace {

using tarvo::MenuChoices;

void Require(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error("change costs: " + what);
}

// The syncs and the time of one piece of work.
ChangeCost Cost(const std::function<void()>& work) {
  // Taking the difference of two readings keeps syncs made earlier, such as those of building the
  // tree, out of the count.
  const long before = SyncsMade();
  const auto start = std::chrono::steady_clock::now();
  work();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return ChangeCost{SyncsMade() - before, ms};
}

MenuChoices SmallMain() {
  MenuChoices main;
  main[0].title = "Office";
  main[0].kind = "M";
  main[1].title = "Notes";
  main[1].kind = "P";
  main[1].return_flag = "0";
  main[1].drive = std::string(1, tarvo::kScriptMarker);
  return main;
}

// MAINMENU.VAR (A: a sub-menu, B: a script), A.VAR (A: a script), AA.SCR, B.SCR and the setup file.
void WriteSmallTree(const std::string& dir) {
  // Starting from an empty directory keeps a previous run's moved or deleted files from affecting
  // this one. The parent must already exist, since create_directory makes only the last level.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  tarvo::PosixFileSystem files(dir);
  MenuChoices office;
  office[0].title = "Letters";
  office[0].kind = "P";
  office[0].return_flag = "0";
  office[0].drive = std::string(1, tarvo::kScriptMarker);
  Require(tarvo::SaveMenuFile(files, tarvo::kMainMenuName, SmallMain()), "main menu not written");
  Require(tarvo::SaveMenuFile(files, "A", office), "A.VAR not written");
  Require(files.WriteAtomic("AA.SCR", "EDIT LETTERS.TXT\r\n") == tarvo::FileError::kNone, "AA.SCR not written");
  Require(files.WriteAtomic("B.SCR", "EDIT NOTES.TXT\r\n") == tarvo::FileError::kNone, "B.SCR not written");
  const std::string setup = tarvo::PackSetupRecord(tarvo::SetupProgramDefaults(), tarvo::DefaultColors(0));
  Require(files.WriteAtomic(tarvo::kSetupFileName, setup) == tarvo::FileError::kNone, "the setup file not written");
}

std::string Tool(const std::vector<std::string>& arguments) {
  std::istringstream in;
  std::ostringstream out, err;
  const int status = tarvo::RunTreeTool(arguments, in, out, err);
  // The message is built even on success, so callers must pass at least three arguments; with "-C"
  // and the directory first, the third is the command name.
  Require(status == 0, arguments[2] + " ended with " + std::to_string(status) + ": " + err.str().substr(0, 200));
  return out.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  Require(static_cast<bool>(out), "cannot write " + path);
}

// Choice `from` of the main menu moved to `to` (0: deleted), as F7 or F9 does it, made durable whole.
void ChangeMain(const std::string& dir, int from, int to) {
  tarvo::PosixFileSystem files(dir);
  const MenuChoices main = tarvo::ParseMenuFile(files.Read("MAINMENU.VAR").value_or(""));
  MenuChoices after = main;
  // Reads from the untouched copy and must come before the clearing below. Moving 1 to 3 copies
  // slot 0 into slot 2, then empties slot 0; equal from and to would lose the choice.
  if (to != 0) after[static_cast<size_t>(to - 1)] = main[static_cast<size_t>(from - 1)];
  after[static_cast<size_t>(from - 1)] = {};
  const std::string base(1, tarvo::ChoiceLetter(from));
  const tarvo::SubtreePlan plan =
      to != 0 ? tarvo::PlanMove(files, base, 0, tarvo::ChoiceLetter(to)) : tarvo::PlanDeletion(files, base);
  tarvo::TreeChange change = tarvo::MakeTreeChange(files, plan, "bench", "MAINMENU.VAR", tarvo::PackMenuFile(after));
  // The callback saves the same menu that was packed for the change above, so both must come from
  // `after`.
  Require(change.Commit([&](tarvo::WriteDurability durability) {
            return tarvo::SaveMenuFile(files, tarvo::kMainMenuName, after, durability);
          }),
          "change of " + base + " failed");
  change.Finish();
}

struct Samples {
  std::vector<double> ms;
  long syncs = 0;
  void Add(const ChangeCost& cost) {
    ms.push_back(cost.ms);
    // Keeps the count of the latest run only, whereas the times are collected for a median.
    syncs = cost.syncs;
  }
  ChangeCost Median() const { return ChangeCost{syncs, bench::Median(ms)}; }
};

}  // namespace

ChangeCosts MeasureChangeCosts(const std::string& work_root, int runs) {
  const std::string dir = work_root + "/small-tree", toml = work_root + "/small.toml";
  const std::string theirs = work_root + "/small-theirs.toml";
  Samples move, remove, import, merge;
  for (int run = 0; run < runs; ++run) {
    WriteSmallTree(dir);
    move.Add(Cost([&] { ChangeMain(dir, 1, 3); }));
    WriteSmallTree(dir);
    remove.Add(Cost([&] { ChangeMain(dir, 2, 0); }));
    WriteSmallTree(dir);
    const std::string text = Tool({"-C", dir, "export"});
    WriteAll(toml, text);
    import.Add(Cost([&] { Tool({"-C", dir, "import", "--force", toml}); }));
    // Finds the title and not the script text, which has LETTERS in capitals. The 7 below is the
    // length of "Letters".
    const size_t title = text.find("Letters");
    Require(title != std::string::npos, "the export names no choice Letters");
    WriteAll(theirs, std::string(text).replace(title, 7, "Replies"));
    // The tree still matches toml here, so the new title in theirs is the only difference to
    // merge.
    merge.Add(Cost([&] { Tool({"-C", dir, "merge", toml, theirs}); }));
    Require(Tool({"-C", dir, "export"}).find("Replies") != std::string::npos, "the merge did not retitle");
  }
  std::filesystem::remove_all(dir);
  std::filesystem::remove(toml);
  std::filesystem::remove(theirs);
  // Filled by position, so this order must match the fields of ChangeCosts.
  return ChangeCosts{move.Median(), remove.Median(), import.Median(), merge.Median()};
}

}  // namespace bench
