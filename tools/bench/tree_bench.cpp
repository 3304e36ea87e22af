/*
 * Times the work done on a full menu tree on disk and checks each result, so that a wrong outcome
 * throws instead of giving a figure. MeasureTree rebuilds the tree before the timings that depend
 * on its contents, collects samples over the runs and reduces them to medians and maxima. Moves
 * and deletes go through a file layer that adds up time by kind of call, once on a tree just
 * written and once on one flushed to disk. One-file moves and the tree tool's commands are timed
 * last, in directories of their own; the import check needs the file counts set by the earlier
 * builds.
 */
#include "tree_bench.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "changes/tree_change.h"
#include "formats/menu_file.h"
#include "full_tree.h"
#include "menuedit/subtree.h"
#include "platform/files/posix_file_system.h"
#include "stats.h"
#include "tree/tree_tool.h"

namespace bench {
namespace {

using tarvo::ChoiceLetter;
using tarvo::MenuChoices;

constexpr int kChoices = tarvo::kChoicesPerMenu;

// Wall time on the steady clock, so a change of the system time cannot bend a sample. It includes
// waiting for the disk. If the work throws, no time is returned and the exception goes on to the
// caller.
double TimeMs(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The counts are kept in the figures because TimeTreeTool later compares an imported tree with
// them.
void BuildTree(const std::string& dir, TreeFigures& figures) {
  const FullTreeCounts counts = WriteFullTree(dir);
  figures.menu_files = counts.menus;
  figures.script_files = counts.scripts;
}

// Throws, which ends the whole measurement. The text is built at each call, even when the
// condition holds, so anything it refers to must be valid then too.
void Require(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error("tree: " + what);
}

// Load and save of every menu of one tree: how long each took.
void TimeLoadsAndSaves(const std::string& dir, std::vector<double>& loads, std::vector<double>& saves) {
  tarvo::PosixFileSystem files(dir);
  for (const std::string& name : FullTreeMenuNames()) {
    MenuChoices choices;
    int count = 0;
    // Read and parse are timed together. A missing file is parsed as empty text and then caught by
    // the count check below, outside the timing.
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
  // Holds a reference only, so the wrapped layer must outlive this object.
  explicit TimedFiles(tarvo::FileSystem& inner) : inner_(inner) {}
  // Sums over the life of the object. TimeChange makes a new object for each change, so they start
  // at zero there. Calls that are passed on without a timer, such as KindOf or ReadStart, show up
  // only in the time of the whole change.
  double list_ms = 0, check_ms = 0, journal_ms = 0, rename_ms = 0, save_ms = 0, delete_ms = 0, lock_ms = 0;

  // The primitives: the calls built on them (RenameEach, WriteDeferred, ...) run here as for the programs.
  std::optional<std::string> StoredName(std::string_view n) override {
    // Asked by the renames of a change, each new name looked up before its rename.
    std::optional<std::string> stored;
    rename_ms += TimeMs([&] { stored = inner_.StoredName(n); });
    return stored;
  }
  std::vector<std::string> List(std::string_view p) override {
    std::vector<std::string> names;
    list_ms += TimeMs([&] { names = inner_.List(p); });
    return names;
  }
  std::vector<std::string> ListHidden(std::string_view prefix) override { return inner_.ListHidden(prefix); }
  std::optional<std::string> ReadStart(std::string_view n, size_t max) override { return inner_.ReadStart(n, max); }
  std::optional<long> Size(std::string_view n) override { return inner_.Size(n); }
  bool ReadOnly(std::string_view n) override {
    bool result = false;
    check_ms += TimeMs([&] { result = inner_.ReadOnly(n); });
    return result;
  }
  tarvo::EntryKind KindOf(std::string_view n) override { return inner_.KindOf(n); }
  std::string Directory() const override { return inner_.Directory(); }
  tarvo::RecordFile ReadRecord(std::string_view n, size_t max) override { return inner_.ReadRecord(n, max); }
  std::optional<tarvo::FileIdentity> IdentityOf(std::string_view n) override { return inner_.IdentityOf(n); }
  tarvo::FileError CreateFile(std::string_view n, std::string_view b, tarvo::NewFile how) override {
    tarvo::FileError result{};
    const double ms = TimeMs([&] { result = inner_.CreateFile(n, b, how); });
    // Only files created with kSynced count as journal time; other creations are passed on but
    // left out of the sum.
    if (how == tarvo::NewFile::kSynced) journal_ms += ms;
    return result;
  }
  tarvo::FileError ReadWithOwnership(std::string_view n, tarvo::OwnedContents& out) override {
    return inner_.ReadWithOwnership(n, out);
  }
  tarvo::FileError ReplaceFile(std::string_view n, std::string_view b, tarvo::WriteDurability d,
                               const tarvo::SyncFirst& f) override {
    tarvo::FileError result{};
    // The callback f is handed on, so whatever the inner layer spends on it falls within the save
    // time.
    save_ms += TimeMs([&] { result = inner_.ReplaceFile(n, b, d, f); });
    return result;
  }
  tarvo::FileError RewriteInPlace(std::string_view n, std::string_view b) override {
    return inner_.RewriteInPlace(n, b);
  }
  tarvo::FileError RewriteRecorded(std::string_view n, std::string_view b,
                                   const std::optional<tarvo::FileIdentity>& recorded) override {
    return inner_.RewriteRecorded(n, b, recorded);
  }
  tarvo::FileError ReplaceEntry(std::string_view n, std::string_view b) override { return inner_.ReplaceEntry(n, b); }
  tarvo::FileError KeepAside(std::string_view n, std::string_view k) override { return inner_.KeepAside(n, k); }
  tarvo::FileError Delete(std::string_view n) override {
    tarvo::FileError result{};
    delete_ms += TimeMs([&] { result = inner_.Delete(n); });
    return result;
  }
  tarvo::FileError RenameEntry(std::string_view a, std::string_view b, tarvo::RenameOnto onto) override {
    tarvo::FileError result{};
    rename_ms += TimeMs([&] { result = inner_.RenameEntry(a, b, onto); });
    return result;
  }
  tarvo::FileError SyncFiles(const std::vector<std::string>& names) override {
    tarvo::FileError result{};
    // Syncs asked for by name or for the directory go into the deletions' sum, so the rename and
    // save sums do not contain them.
    delete_ms += TimeMs([&] { result = inner_.SyncFiles(names); });
    return result;
  }
  tarvo::FileError SyncDirectory() override {
    tarvo::FileError result{};
    delete_ms += TimeMs([&] { result = inner_.SyncDirectory(); });
    return result;
  }
  tarvo::FileError Writable() override { return inner_.Writable(); }
  // The directory held for a batch of renames, and its time taken after it: part of the renames.
  void BeginRenames() override { rename_ms += TimeMs([&] { inner_.BeginRenames(); }); }
  void EndRenames() override { rename_ms += TimeMs([&] { inner_.EndRenames(); }); }
  tarvo::LockAttempt LockExclusive(std::string_view n) override {
    tarvo::LockAttempt result;
    lock_ms += TimeMs([&] { result = inner_.LockExclusive(n); });
    return result;
  }
  tarvo::LockAttempt MarkPresence(std::string_view n) override { return inner_.MarkPresence(n); }
  std::optional<tarvo::LockHeld> LockHolder(std::string_view n) override { return inner_.LockHolder(n); }

 private:
  tarvo::FileSystem& inner_;
};

// One entry in each list per timed change, all in milliseconds. The lists after finish hold the
// sums by kind of call taken from TimedFiles.
struct ChangeSamples {
  std::vector<double> screen, finish, list, check, journal, rename, save, lock;
};

void SyncToDisk(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // syncfs flushes the whole file system that holds the directory, so writes left over from
  // building the tree are not paid for by the change timed next. A failed open stops the test
  // before syncfs is called.
  Require(fd >= 0 && ::syncfs(fd) == 0, "cannot sync " + dir);
  ::close(fd);
}

// What F7 (to letter `to`) or F9 does with main-menu choice `from`: the plan from
// the disk, then the change with the menu saved; timed up to the screen, and the removal after it.
void TimeChange(tarvo::FileSystem& disk, MenuChoices& main, int from, int to, ChangeSamples* samples) {
  TimedFiles files(disk);
  // Choices are counted from 1, and 0 for the target means delete. With from 3 and to 20, slot 19
  // takes the entry of slot 2, slot 2 is emptied and the base is "C". The two numbers must differ,
  // or the emptying would wipe the entry just copied.
  const bool move = to != 0;
  MenuChoices after = main;
  if (move) after[static_cast<size_t>(to - 1)] = main[static_cast<size_t>(from - 1)];
  after[static_cast<size_t>(from - 1)] = {};
  const std::string base(1, ChoiceLetter(from));
  // Declared outside the timed block because Finish is called on the same change after the screen
  // time has been taken.
  std::optional<tarvo::TreeChange> change;
  bool ok = false;
  const double screen = TimeMs([&] {
    const tarvo::SubtreePlan plan =
        move ? tarvo::PlanMove(files, base, 0, ChoiceLetter(to)) : tarvo::PlanDeletion(files, base);
    change.emplace(tarvo::MakeTreeChange(files, plan, "bench", "MAINMENU.VAR", tarvo::PackMenuFile(after)));
    // Commit decides when the menu is saved and how durable that save must be; the callback only
    // passes this on. The save goes through the timed layer, so it is counted too.
    ok = change->Commit([&](tarvo::WriteDurability durability) {
      return tarvo::SaveMenuFile(files, tarvo::kMainMenuName, after, durability);
    });
  });
  Require(ok, "change of " + base + " failed");
  // Copied before Finish, so that listings made during the removal do not count towards the
  // change. The other sums are read after Finish and include any calls of their kinds made there.
  const double lists = files.list_ms;
  const double finish = TimeMs([&] { change->Finish(); });
  // The caller's menu now matches the disk, so a further change can start from it, as the move of
  // C does after the delete of T.
  main = after;
  // Without samples the change is only a preparation and leaves no figures.
  if (!samples) return;
  samples->screen.push_back(screen);
  samples->finish.push_back(finish);
  samples->list.push_back(lists);
  samples->check.push_back(files.check_ms);
  samples->journal.push_back(files.journal_ms);
  samples->rename.push_back(files.rename_ms);
  samples->save.push_back(files.save_ms);
  samples->lock.push_back(files.lock_ms);
}

// Hidden files other than the tree's lock files, which stay once made.
size_t OwnFilesLeft(tarvo::FileSystem& files) {
  size_t left = 0;
  for (const std::string& name : files.ListHidden(".tarvo")) left += tarvo::IsTreeLockName(name) ? 0 : 1;
  return left;
}

// Choice C of the main menu moved to T (made free first, outside the timing).
void TimeMove(const std::string& dir, bool synced, ChangeSamples& samples) {
  MenuChoices main;
  {
    tarvo::PosixFileSystem files(dir);
    main = tarvo::ParseMenuFile(files.Read("MAINMENU.VAR").value_or(""));
    TimeChange(files, main, 20, 0, nullptr);  // T deleted: the letter is free
  }
  // Comes after T is deleted, so that the writes of this preparation are flushed as well and do
  // not weigh on the timed move.
  if (synced) SyncToDisk(dir);
  // F7 lists the choice's sub-tree while the user picks the letter, as the delete question counts it.
  tarvo::PosixFileSystem files(dir);
  Require(tarvo::ListSubtree(files, "C").scripts.size() == 400, "sub-tree of C not listed whole");
  TimeChange(files, main, 3, 20, &samples);
  // The 21 menus and 400 scripts are the 421 files of one main-menu choice. All must be found
  // under the new letter and none under the old one, otherwise the time would belong to an
  // incomplete move.
  const tarvo::SubtreeFiles moved = tarvo::ListSubtree(files, "T");
  Require(moved.menus.size() == 21 && moved.scripts.size() == 400, "move left the sub-tree incomplete");
  const tarvo::SubtreeFiles left = tarvo::ListSubtree(files, "C");
  Require(left.menus.empty() && left.scripts.empty(), "move left files of C behind");
  Require(OwnFilesLeft(files) == 0, "move left files of its own");
}

// Unlike a move, a delete needs no free letter, so the tree is used as built and all twenty
// choices stay in place until the timed change.
void TimeDelete(const std::string& dir, bool synced, ChangeSamples& samples) {
  tarvo::PosixFileSystem files(dir);
  MenuChoices main = tarvo::ParseMenuFile(files.Read("MAINMENU.VAR").value_or(""));
  if (synced) SyncToDisk(dir);
  // The question counts the sub-tree's files before the answer, as F9 does.
  Require(tarvo::ListSubtree(files, "C").scripts.size() == 400, "sub-tree of C not listed whole");
  TimeChange(files, main, 3, 0, &samples);
  const tarvo::SubtreeFiles left = tarvo::ListSubtree(files, "C");
  Require(left.menus.empty() && left.scripts.empty(), "delete left files of C behind");
  Require(OwnFilesLeft(files) == 0, "delete left files of its own");
}

// Each median is taken on its own list, so the parts may come from different runs and need not add
// up to the screen time.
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
  f.lock_ms = Median(s.lock);
  return f;
}

// Script choice A of a main menu moved to B and back, again and again, each
// move timed to the screen; beside it, a file renamed and the directory synced.
void TimeOneFileMove(const std::string& dir, int runs, TreeFigures& figures) {
  std::filesystem::create_directory(dir);
  MenuChoices main;
  main[0].title = "Notes";
  main[0].drive = std::string(1, tarvo::kScriptMarker);
  {
    tarvo::PosixFileSystem files(dir);
    Require(tarvo::SaveMenuFile(files, tarvo::kMainMenuName, main), "small main menu not written");
    Require(files.WriteAtomic("A.SCR", "EDIT NOTES.TXT\r\n") == tarvo::FileError::kNone, "A.SCR not written");
    Require(files.WriteAtomic("FLOOR.TMP", "x") == tarvo::FileError::kNone, "FLOOR.TMP not written");
  }
  SyncToDisk(dir);
  tarvo::PosixFileSystem files(dir);
  std::vector<double> moves, floors;
  // Twice the runs, so that each run is a move there and a move back. Even rounds go from 1 to 2
  // (A to B), odd ones from 3 - 2 = 1, and the last round leaves the script at A again.
  for (int run = 0; run < 2 * runs; ++run) {
    const int from = run % 2 == 0 ? 1 : 2, to = 3 - from;
    MenuChoices after = main;
    after[static_cast<size_t>(to - 1)] = main[static_cast<size_t>(from - 1)];
    after[static_cast<size_t>(from - 1)] = {};
    std::optional<tarvo::TreeChange> change;
    bool ok = false;
    moves.push_back(TimeMs([&] {
      const tarvo::SubtreePlan plan = tarvo::PlanMove(files, std::string(1, ChoiceLetter(from)), 0, ChoiceLetter(to));
      change.emplace(tarvo::MakeTreeChange(files, plan, "bench", "MAINMENU.VAR", tarvo::PackMenuFile(after)));
      ok = change->Commit([&](tarvo::WriteDurability durability) {
        return tarvo::SaveMenuFile(files, tarvo::kMainMenuName, after, durability);
      });
    }));
    Require(ok, "one-file move failed");
    // Outside the timing, since the figure ends at the screen, but done before the next round so
    // that no change is left unfinished when another starts.
    change->Finish();
    main = after;
    Require(files.Exists(std::string(1, ChoiceLetter(to)) + ".SCR"), "the script did not move");
    const std::string a = dir + "/FLOOR.TMP", b = dir + "/FLOOR2.TMP";
    const std::string record = dir + "/FLOOR.REC";
    // Measured right after each move, so both meet much the same load on the disk. The rename
    // swaps direction with the round, like the move, so its source name exists each time.
    floors.push_back(TimeMs([&] {
      // What any all-or-nothing rename needs at least: a record of it on disk, the rename, the directory's sync.
      const int fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      Require(fd >= 0 && ::write(fd, "A.SCR B.SCR\n", 12) == 12 && ::fsync(fd) == 0 && ::close(fd) == 0, "floor record");
      Require(::rename(run % 2 == 0 ? a.c_str() : b.c_str(), run % 2 == 0 ? b.c_str() : a.c_str()) == 0, "floor rename");
      Require(files.SyncDirectory() == tarvo::FileError::kNone, "floor sync");
    }));
  }
  std::filesystem::remove_all(dir);
  figures.one_file_move_ms = Median(moves);
  figures.one_rename_floor_ms = Median(floors);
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
  // The streams are made before the clock starts. The arguments need at least three entries, "-C",
  // the directory and the command, because the message below reads the third one even on success.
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
    // Binary mode keeps the exported bytes as they are, and the block closes the file so that its
    // text is complete before an import reads it.
    std::ofstream out(toml, std::ios::binary);
    out << text;
  }
  figures.export_bytes = text.size();
  for (int run = 0; run < runs; ++run) {
    // Every import starts in a new, empty directory, so files of the previous one can neither get
    // in its way nor hide a file it failed to write.
    std::filesystem::remove_all(empty);
    std::filesystem::create_directory(empty);
    imports.push_back(TimeTool({"-C", empty, "import", toml}, 0));
    long written = 0;  // the tree's files, without the lock file the import holds while it writes
    for (const auto& entry : std::filesystem::directory_iterator(empty))
      written += tarvo::IsTreeLockName(entry.path().filename().string()) ? 0 : 1;
    Require(written == figures.menu_files + figures.script_files, "import did not write the whole tree");
  }
  std::vector<double> forced;
  for (int run = 0; run < runs; ++run) {
    // The forced import meets a full tree already in place, flushed first so that writing that
    // tree is not part of the time.
    WriteFullTree(empty);
    SyncToDisk(empty);
    forced.push_back(TimeTool({"-C", empty, "import", "--force", toml}, 0));
    tarvo::PosixFileSystem after(empty);
    Require(OwnFilesLeft(after) == 0, "import --force left files of its own");
  }
  figures.force_import_ms = Median(forced);
  figures.force_import_max_ms = Percentile(forced, 1.0);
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
  std::vector<double> loads, saves, counts;
  ChangeSamples moves[2], deletes[2];  // [fresh, synced]
  // Saving changes titles, and moves and deletes take files away, so the tree is built again
  // before the count and before each change. The count itself only lists, yet the next step still
  // gets its own build.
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
  // For 3 runs this asks for 45 there-and-back pairs, which gives 90 samples. A one-file move is
  // small, so more of them are taken than of the large changes.
  TimeOneFileMove(work_root + "/one-file", 15 * runs, figures);
  TimeTreeTool(work_root, runs, figures);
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
