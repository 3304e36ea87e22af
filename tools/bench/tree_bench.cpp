#include "tree_bench.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "menuedit/menu_file.h"
#include "menuedit/subtree.h"
#include "platform/posix_file_system.h"
#include "full_tree.h"
#include "tree/tree_tool.h"
#include "stats.h"

namespace bench {
namespace {

using tarvo::MenuChoices;

constexpr int kChoices = tarvo::kChoicesPerMenu;

double TimeMs(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BuildTree(const std::string& dir, TreeFigures& figures) {
  const FullTreeCounts counts = WriteFullTree(dir);
  figures.menu_files = counts.menus;
  figures.script_files = counts.scripts;
}

void Require(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error("tree: " + what);
}

// Load and save of every menu of one tree: how long each took.
void TimeLoadsAndSaves(const std::string& dir, std::vector<double>& loads, std::vector<double>& saves) {
  tarvo::PosixFileSystem files(dir);
  for (const std::string& name : FullTreeMenuNames()) {
    MenuChoices choices;
    int count = 0;
    loads.push_back(TimeMs([&] {
      auto bytes = files.Read(tarvo::MenuFileName(name));
      choices = tarvo::ParseMenuFile(bytes.value_or(""), &count);
    }));
    Require(count == kChoices, "menu " + name + " did not load 20 choices");
    choices[0].title += "!";  // a real change, so that every save writes new bytes
    bool saved = false;
    saves.push_back(TimeMs([&] { saved = tarvo::SaveMenuFile(files, name, choices); }));
    Require(saved, "menu " + name + " was not saved");
  }
}

// A move or a delete as the editor makes it: the sub-tree's files and the menu
// changed together through the change record, then the files put aside removed.
bool ChangeTree(tarvo::PosixFileSystem& files, const tarvo::SubtreePlan& plan, const std::string& what,
                const MenuChoices& main_after) {
  const std::string menu = tarvo::MenuFileName(tarvo::kMainMenuName);
  tarvo::TreeChange change = tarvo::MakeTreeChange(files, plan, what, menu, tarvo::PackMenuFile(main_after));
  if (!change.Commit([&] { return tarvo::SaveMenuFile(files, tarvo::kMainMenuName, main_after); })) return false;
  change.Finish();
  return true;
}

MenuChoices Without(MenuChoices choices, int index) {
  choices[static_cast<size_t>(index)] = {};
  return choices;
}

// Choice C of the main menu, moved to T (made free first, outside the timing):
// what F7 does with the files, then the menu saved.
double TimeMove(const std::string& dir) {
  tarvo::PosixFileSystem files(dir);
  MenuChoices main = tarvo::ParseMenuFile(files.Read("MAINMENU.VAR").value_or(""));
  main = Without(main, 19);
  Require(ChangeTree(files, tarvo::PlanDeletion(files, "T"), "deletion of choice T", main),
          "could not free letter T");
  bool ok = false;
  const double ms = TimeMs([&] {
    MenuChoices moved = main;
    moved[19] = moved[2];
    moved[2] = {};
    ok = ChangeTree(files, tarvo::PlanMove(files, "C", 0, 'T'), "move of choice C to T", moved);
  });
  Require(ok, "move failed");
  const tarvo::SubtreeFiles moved = tarvo::ListSubtree(files, "T");
  Require(moved.menus.size() == 21 && moved.scripts.size() == 400, "move left the sub-tree incomplete");
  const tarvo::SubtreeFiles left = tarvo::ListSubtree(files, "C");
  Require(left.menus.empty() && left.scripts.empty(), "move left files of C behind");
  return ms;
}

double TimeDelete(const std::string& dir) {
  tarvo::PosixFileSystem files(dir);
  const MenuChoices main = tarvo::ParseMenuFile(files.Read("MAINMENU.VAR").value_or(""));
  bool ok = false;
  const double ms =
      TimeMs([&] { ok = ChangeTree(files, tarvo::PlanDeletion(files, "C"), "deletion of choice C", Without(main, 2)); });
  Require(ok, "delete failed");
  const tarvo::SubtreeFiles left = tarvo::ListSubtree(files, "C");
  Require(left.menus.empty() && left.scripts.empty(), "delete left files of C behind");
  return ms;
}

double TimeCount(const std::string& dir) {
  tarvo::PosixFileSystem files(dir);
  tarvo::SubtreeFiles tree;
  const double ms = TimeMs([&] { tree = tarvo::ListSubtree(files, "C"); });
  Require(tree.menus.size() == 21 && tree.scripts.size() == 400, "sub-tree of C not listed whole");
  return ms;
}

// One tarvo-tree command as the program runs it, its output kept in memory.
double TimeTool(const std::vector<std::string>& arguments, int expected_status, std::string* output = nullptr) {
  std::istringstream in;
  std::ostringstream out, err;
  int status = -1;
  const double ms = TimeMs([&] { status = tarvo::RunTreeTool(arguments, in, out, err); });
  Require(status == expected_status, "tarvo-tree " + arguments[2] + " ended with " + std::to_string(status) + ": " +
                                         err.str().substr(0, 200));
  if (output) *output = out.str();
  return ms;
}

void TimeTreeTool(const std::string& work_root, int runs, TreeFigures& figures) {
  const std::string dir = work_root + "/tool-tree", empty = work_root + "/tool-import";
  const std::string toml = work_root + "/tree.toml";
  WriteFullTree(dir);
  std::vector<double> shows, checks, exports, imports;
  std::string text;
  for (int run = 0; run < runs; ++run) {
    shows.push_back(TimeTool({"-C", dir, "show"}, 0));
    checks.push_back(TimeTool({"-C", dir, "check"}, 0));
    exports.push_back(TimeTool({"-C", dir, "export"}, 0, &text));
  }
  {
    std::ofstream out(toml, std::ios::binary);
    out << text;
  }
  figures.export_bytes = text.size();
  for (int run = 0; run < runs; ++run) {
    std::filesystem::remove_all(empty);
    std::filesystem::create_directory(empty);
    imports.push_back(TimeTool({"-C", empty, "import", toml}, 0));
    Require(std::distance(std::filesystem::directory_iterator(empty), std::filesystem::directory_iterator()) ==
                figures.menu_files + figures.script_files,
            "import did not write the whole tree");
  }
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(empty);
  std::filesystem::remove(toml);
  figures.show_ms = Median(shows);
  figures.check_ms = Median(checks);
  figures.export_ms = Median(exports);
  figures.import_ms = Median(imports);
  figures.import_max_ms = Percentile(imports, 1.0);
}

}  // namespace

TreeFigures MeasureTree(const std::string& work_root, int runs) {
  TreeFigures figures;
  const std::string dir = work_root + "/tree";
  std::vector<double> loads, saves, counts, moves, deletes;
  for (int run = 0; run < runs; ++run) {
    BuildTree(dir, figures);
    TimeLoadsAndSaves(dir, loads, saves);
    BuildTree(dir, figures);
    counts.push_back(TimeCount(dir));
    moves.push_back(TimeMove(dir));
    BuildTree(dir, figures);
    deletes.push_back(TimeDelete(dir));
  }
  std::filesystem::remove_all(dir);
  TimeTreeTool(work_root, runs, figures);
  figures.load_ms = Median(loads);
  figures.save_ms = Median(saves);
  figures.count_ms = Median(counts);
  figures.move_ms = Median(moves);
  figures.delete_ms = Median(deletes);
  figures.move_max_ms = Percentile(moves, 1.0);
  figures.delete_max_ms = Percentile(deletes, 1.0);
  return figures;
}

}  // namespace bench
