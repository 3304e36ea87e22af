#include "tree_bench.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "menuedit/menu_file.h"
#include "menuedit/subtree.h"
#include "shared/tree_change.h"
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

// The project's file layer, with the time spent in each kind of call added up.
class TimedFiles : public tarvo::FileSystem {
 public:
  explicit TimedFiles(tarvo::FileSystem& inner) : inner_(inner) {}
  double list_ms = 0, check_ms = 0, journal_ms = 0, rename_ms = 0, save_ms = 0, delete_ms = 0;
  
  bool Exists(std::string_view p) override { return inner_.Exists(p); }
  std::vector<std::string> List(std::string_view p) override {
    std::vector<std::string> names;
    list_ms += TimeMs([&] { names = inner_.List(p); });
    return names;
  }
  std::optional<long> Size(std::string_view n) override { return inner_.Size(n); }
  std::optional<std::string> Read(std::string_view n) override { return inner_.Read(n); }
  std::optional<std::string> ReadStart(std::string_view n, size_t max) override { return inner_.ReadStart(n, max); }
  tarvo::FileError WriteAtomic(std::string_view n, std::string_view b) override {
    tarvo::FileError result{};
    save_ms += TimeMs([&] { result = inner_.WriteAtomic(n, b); });
    return result;
  }
  tarvo::FileError CreateEmpty(std::string_view n) override { return inner_.CreateEmpty(n); }
  tarvo::FileError Delete(std::string_view n) override {
    tarvo::FileError result{};
    delete_ms += TimeMs([&] { result = inner_.Delete(n); });
    return result;
  }
  tarvo::FileError Rename(std::string_view a, std::string_view b) override {
    tarvo::FileError result{};
    rename_ms += TimeMs([&] { result = inner_.Rename(a, b); });
    return result;
  }
  size_t RenameEach(const std::vector<std::pair<std::string, std::string>>& renames) override {
    size_t done = 0;
    rename_ms += TimeMs([&] { done = inner_.RenameEach(renames); });
    return done;
  }
  tarvo::FileError Writable() override { return inner_.Writable(); }
  std::optional<std::string> PathOf(std::string_view n) override { return inner_.PathOf(n); }
  std::string Directory() const override { return inner_.Directory(); }
  tarvo::FileError CreateSynced(std::string_view n, std::string_view b) override {
    tarvo::FileError result{};
    journal_ms += TimeMs([&] { result = inner_.CreateSynced(n, b); });
    return result;
  }
  tarvo::FileError SyncDirectory() override {
    tarvo::FileError result{};
    delete_ms += TimeMs([&] { result = inner_.SyncDirectory(); });
    return result;
  }
  std::vector<std::string> ListHidden() override { return inner_.ListHidden(); }
  bool ReadOnly(std::string_view n) override {
    bool result = false;
    check_ms += TimeMs([&] { result = inner_.ReadOnly(n); });
    return result;
  }

 private:
  tarvo::FileSystem& inner_;
};

struct ChangeSamples {
  std::vector<double> screen, finish, list, check, journal, rename, save;
};

void SyncToDisk(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Require(fd >= 0 && ::syncfs(fd) == 0, "cannot sync " + dir);
  ::close(fd);
}

// What F7 (to letter `to`) or F9 does with main-menu choice `from`: the plan from
// the disk, then the change with the menu saved; timed up to the screen, and the removal after it.
void TimeChange(tarvo::FileSystem& disk, MenuChoices& main, int from, int to, ChangeSamples* samples) {
  TimedFiles files(disk);
  const bool move = to != 0;
  MenuChoices after = main;
  if (move) after[static_cast<size_t>(to - 1)] = main[static_cast<size_t>(from - 1)];
  after[static_cast<size_t>(from - 1)] = {};
  const std::string base(1, ChoiceLetter(from));
  std::optional<tarvo::TreeChange> change;
  bool ok = false;
  const double screen = TimeMs([&] {
    const tarvo::SubtreePlan plan =
        move ? tarvo::PlanMove(files, base, 0, ChoiceLetter(to)) : tarvo::PlanDeletion(files, base);
    change.emplace(tarvo::MakeTreeChange(files, plan, "bench", "MAINMENU.VAR", tarvo::PackMenuFile(after)));
    ok = change->Commit([&] { return tarvo::SaveMenuFile(files, tarvo::kMainMenuName, after); });
  });
  Require(ok, "change of " + base + " failed");
  const double lists = files.list_ms;
  const double finish = TimeMs([&] { change->Finish(); });
  main = after;
  if (!samples) return;
  samples->screen.push_back(screen);
  samples->finish.push_back(finish);
  samples->list.push_back(lists);
  samples->check.push_back(files.check_ms);
  samples->journal.push_back(files.journal_ms);
  samples->rename.push_back(files.rename_ms);
  samples->save.push_back(files.save_ms);
}

// Choice C of the main menu moved to T (made free first, outside the timing).
void TimeMove(const std::string& dir, bool synced, ChangeSamples& samples) {
  MenuChoices main;
  {
    tarvo::PosixFileSystem files(dir);
    main = tarvo::ParseMenuFile(files.Read("MAINMENU.VAR").value_or(""));
    TimeChange(files, main, 20, 0, nullptr);  // T deleted: the letter is free
  }
  if (synced) SyncToDisk(dir);
  // F7 lists the choice's sub-tree while the user picks the letter, as the delete question counts it.
  tarvo::PosixFileSystem files(dir);
  Require(tarvo::ListSubtree(files, "C").scripts.size() == 400, "sub-tree of C not listed whole");
  TimeChange(files, main, 3, 20, &samples);
  const tarvo::SubtreeFiles moved = tarvo::ListSubtree(files, "T");
  Require(moved.menus.size() == 21 && moved.scripts.size() == 400, "move left the sub-tree incomplete");
  const tarvo::SubtreeFiles left = tarvo::ListSubtree(files, "C");
  Require(left.menus.empty() && left.scripts.empty(), "move left files of C behind");
  Require(files.ListHidden().empty(), "move left files of its own");
}

void TimeDelete(const std::string& dir, bool synced, ChangeSamples& samples) {
  tarvo::PosixFileSystem files(dir);
  MenuChoices main = tarvo::ParseMenuFile(files.Read("MAINMENU.VAR").value_or(""));
  if (synced) SyncToDisk(dir);
  // The question counts the sub-tree's files before the answer, as F9 does.
  Require(tarvo::ListSubtree(files, "C").scripts.size() == 400, "sub-tree of C not listed whole");
  TimeChange(files, main, 3, 0, &samples);
  const tarvo::SubtreeFiles left = tarvo::ListSubtree(files, "C");
  Require(left.menus.empty() && left.scripts.empty(), "delete left files of C behind");
  Require(files.ListHidden().empty(), "delete left files of its own");
}

ChangeFigures Summary(const ChangeSamples& s) {
  ChangeFigures f;
  f.screen_ms = Median(s.screen);
  f.screen_max_ms = Percentile(s.screen, 1.0);
  f.finish_ms = Median(s.finish);
  f.list_ms = Median(s.list);
  f.check_ms = Median(s.check);
  f.journal_ms = Median(s.journal);
  f.rename_ms = Median(s.rename);
  f.save_ms = Median(s.save);
  return f;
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
  std::vector<double> loads, saves, counts;
  ChangeSamples moves[2], deletes[2];  // [fresh, synced]
  for (int run = 0; run < runs; ++run) {
    BuildTree(dir, figures);
    TimeLoadsAndSaves(dir, loads, saves);
    BuildTree(dir, figures);
    counts.push_back(TimeCount(dir));
    for (int synced = 0; synced < 2; ++synced) {
      BuildTree(dir, figures);
      TimeMove(dir, synced, moves[synced]);
      BuildTree(dir, figures);
      TimeDelete(dir, synced, deletes[synced]);
    }
  }
  std::filesystem::remove_all(dir);
  figures.load_ms = Median(loads);
  figures.save_ms = Median(saves);
  figures.count_ms = Median(counts);
  figures.move_fresh = Summary(moves[0]);
  figures.move_synced = Summary(moves[1]);
  figures.delete_fresh = Summary(deletes[0]);
  figures.delete_synced = Summary(deletes[1]);
  return figures;
}

}  // namespace bench
