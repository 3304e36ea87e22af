#include "tree_bench.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include "menuedit/menu_file.h"
#include "menuedit/subtree.h"
#include "platform/posix_file_system.h"
#include "stats.h"

namespace bench {
namespace {

using tarvo::ChoiceLetter;
using tarvo::MenuChoices;

constexpr int kChoices = tarvo::kChoicesPerMenu;

double TimeMs(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Every menu of the tree has 20 titled choices: menus above the last level open
// sub-menus, the last level's choices run scripts.
MenuChoices MenuOfChoices(bool sub_menus) {
  MenuChoices choices;
  for (int n = 1; n <= kChoices; ++n) {
    tarvo::MenuChoice& c = choices[n - 1];
    c.title = std::string(sub_menus ? "Menu " : "Script ") + ChoiceLetter(n);
    c.kind = sub_menus ? "M" : "P";
    if (!sub_menus) {
      c.return_flag = "0";
      c.drive = std::string(1, tarvo::kScriptMarker);
    }
  }
  return choices;
}

std::string ScriptBytes(const std::string& name) {
  return "C:\r\ncd \\APPS\\" + name + "\r\nRUN " + name + "\r\ncd \\\r\n";
}

// Plain writes: building the tree is not what is measured, and an fsync per file would make it slow.
void WritePlain(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("cannot write " + path);
  ::close(fd);
}

// Menu names of the tree: MAINMENU, A..T, AA..TT.
std::vector<std::string> MenuNames() {
  std::vector<std::string> names = {std::string(tarvo::kMainMenuName)};
  for (int a = 1; a <= kChoices; ++a) names.push_back(std::string(1, ChoiceLetter(a)));
  for (int a = 1; a <= kChoices; ++a)
    for (int b = 1; b <= kChoices; ++b) names.push_back(std::string{ChoiceLetter(a), ChoiceLetter(b)});
  return names;
}

void BuildTree(const std::string& dir, TreeFigures& figures) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  const std::string sub_menus = tarvo::PackMenuFile(MenuOfChoices(true));
  const std::string script_menus = tarvo::PackMenuFile(MenuOfChoices(false));
  figures.menu_files = figures.script_files = 0;
  for (const std::string& name : MenuNames()) {
    const bool last_level = name.size() == 2;
    WritePlain(dir + "/" + tarvo::MenuFileName(name), last_level ? script_menus : sub_menus);
    ++figures.menu_files;
    if (!last_level) continue;
    for (int c = 1; c <= kChoices; ++c) {
      const std::string script = name + ChoiceLetter(c);
      WritePlain(dir + "/" + script + ".SCR", ScriptBytes(script));
      ++figures.script_files;
    }
  }
}

void Require(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error("tree: " + what);
}

// Load and save of every menu of one tree: how long each took.
void TimeLoadsAndSaves(const std::string& dir, std::vector<double>& loads, std::vector<double>& saves) {
  tarvo::PosixFileSystem files(dir);
  for (const std::string& name : MenuNames()) {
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

// Choice C of the main menu, moved to T (made free first, outside the timing):
// what F7 does with the files, then the menu saved.
double TimeMove(const std::string& dir) {
  tarvo::PosixFileSystem files(dir);
  MenuChoices main = tarvo::ParseMenuFile(files.Read("MAINMENU.VAR").value_or(""));
  Require(tarvo::DeleteSubtree(files, "T"), "could not free letter T");
  main[19] = {};
  Require(tarvo::SaveMenuFile(files, tarvo::kMainMenuName, main), "main menu not saved");
  bool ok = false;
  const double ms = TimeMs([&] {
    ok = tarvo::RenameSubtree(files, "C", 0, 'T');
    main[19] = main[2];
    main[2] = {};
    ok = ok && tarvo::SaveMenuFile(files, tarvo::kMainMenuName, main);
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
  MenuChoices main = tarvo::ParseMenuFile(files.Read("MAINMENU.VAR").value_or(""));
  bool ok = false;
  const double ms = TimeMs([&] {
    ok = tarvo::DeleteSubtree(files, "C");
    main[2] = {};
    ok = ok && tarvo::SaveMenuFile(files, tarvo::kMainMenuName, main);
  });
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
