#include "tree/tree_check.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include "formats/menu_file.h"
#include "formats/setup_file.h"
#include "changes/history.h"
#include "changes/tree_change.h"
#include "changes/tree_replace.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"

namespace tarvo {
namespace {

constexpr const char* kOtherCaseAdvice =
    " in another letter case; the programs may open either; keep one and rename or delete the others";

constexpr int kDeepestMenuLevel = 2;
const std::string kRepairMoves = "--repair moves it into lost+found/";

std::string Quoted(std::string_view cp437) { return "\"" + Cp437ToUtf8(cp437) + "\""; }

class Checker {
 public:
  Checker(const TreeSnapshot& tree, FileSystem& files) : tree_(tree), files_(files) {}

  std::vector<TreeProblem> Run() {
    const auto& others = tree_.other_files;
    change_recorded_ = std::find(others.begin(), others.end(), kTreeChangeJournal) != others.end();
    for (const TreeFile& file : tree_.files) CheckFile(file);
    CheckCases();
    CheckReach();
    CheckLeftovers();
    CheckSetup();
    std::sort(problems_.begin(), problems_.end(),
              [](const TreeProblem& a, const TreeProblem& b) { return a.Line() < b.Line(); });
    return std::move(problems_);
  }

 private:
  void Add(std::string file, std::string text, bool orphan = false, bool leftover = false) {
    problems_.push_back(TreeProblem{std::move(file), std::move(text), orphan, leftover});
  }

  void CheckFile(const TreeFile& file) {
    if (file.kind != TreeFileKind::kMenu) return;  // a script only has to be there
    if (file.head) {
      // The editors read its first records and its choices still lead below it.
      Add(file.stored, "is larger than " + std::to_string(kLargestFileRead >> 20) + " MiB (" +
                           std::to_string(file.size) + " bytes), the most tarvo-tree reads whole; the programs read "
                           "only its first 20 records; saving the menu in tarvo3 writes it anew");
      return;
    }
    if (!file.bytes) {
      Add(file.stored, "cannot be read; check its permissions");
      return;
    }
    const std::string& bytes = *file.bytes;
    const size_t whole = bytes.size() / kChoiceRecordSize;
    if (const size_t rest = bytes.size() % kChoiceRecordSize; rest != 0)
      Add(file.stored, std::to_string(bytes.size()) + " bytes is not a whole number of 66-byte records; the last " +
                           std::to_string(rest) + " bytes are never read; saving the menu in tarvo3 writes it whole");
    if (whole > static_cast<size_t>(kChoicesPerMenu))
      Add(file.stored, "holds " + std::to_string(whole) +
                           " records; those after T are never read; saving the menu in tarvo3 drops them");
    for (int n = 1; n <= kChoicesPerMenu && static_cast<size_t>(n) <= whole; ++n) {
      const std::string_view record =
          std::string_view(bytes).substr(static_cast<size_t>(n - 1) * kChoiceRecordSize, kChoiceRecordSize);
      if (record.find('\0') != std::string_view::npos)
        Add(file.stored, std::string("record ") + ChoiceLetter(n) + " holds NUL bytes; retype choice " +
                             ChoiceLetter(n) + " in tarvo3 and save the menu");
    }
  }

  void CheckCases() {
    std::set<const TreeFile*> seen;
    for (const TreeFile& file : tree_.files) {
      if (seen.count(&file)) continue;
      const std::vector<const TreeFile*> same = tree_.FindAll(file.kind, file.name);
      for (const TreeFile* f : same) seen.insert(f);
      if (same.size() < 2) continue;
      std::string others;
      for (const TreeFile* f : same)
        if (f != &file) others += (others.empty() ? "" : " and ") + f->stored;
      Add(file.stored, "the same name as " + others + kOtherCaseAdvice);
    }
  }

  // Walks from the main menu and reports what the choices lead to but is not
  // there, then every file nothing leads to.
  void CheckReach() {
    if (tree_.files.empty()) return;
    const TreeFile* main = tree_.Find(TreeFileKind::kMenu, kMainMenuName);
    const std::string main_name = MenuFileName(kMainMenuName);
    if (!main || !main->MenuBytes() || CountTitled(ParseMenuFile(*main->MenuBytes())) == 0) {
      if (main && !main->MenuBytes()) return;  // reported as unreadable
      const size_t others = tree_.files.size() - (main ? 1 : 0);
      if (others == 0) return;
      Add(main ? main->stored : main_name,
          std::string(main ? "holds no choice" : "is missing") + ", so no choice reaches the " +
              std::to_string(others) + " other menu and script files here; restore the main menu (import a "
                                       "saved tree or a backup); --repair leaves them where they are");
      return;
    }
    reached_menus_.insert(std::string(kMainMenuName));
    Walk(*main, std::string(kMainMenuName), 0);
    for (const TreeFile& file : tree_.files) {
      const bool reached = (file.kind == TreeFileKind::kMenu ? reached_menus_ : reached_scripts_).count(file.name);
      // Until a change recorded is settled its files look like orphans, and --repair moves none of them.
      if (reached || change_recorded_) continue;
      if (!file.in_range) {
        const auto letter = std::find_if(file.name.begin(), file.name.end(), [](char c) { return c > 'T'; });
        Add(file.stored, std::string("letter ") + *letter + " is outside A-T, so no choice reaches this file; " +
                             kRepairMoves, true);
      } else if (file.kind == TreeFileKind::kMenu) {
        Add(file.stored, "no menu choice leads to this menu; " + kRepairMoves, true);
      } else {
        Add(file.stored, "no script choice runs this script; " + kRepairMoves, true);
      }
    }
  }

  void Walk(const TreeFile& menu, const std::string& name, int level) {
    if (!menu.MenuBytes()) return;
    const MenuChoices choices = ParseMenuFile(*menu.MenuBytes());
    for (int n = 1; n <= kChoicesPerMenu; ++n) {
      const MenuChoice& c = choices[static_cast<size_t>(n - 1)];
      if (c.title.empty()) continue;
      const std::string below = SubMenuName(level, name, n);
      const std::string choice = std::string("choice ") + ChoiceLetter(n) + " " + Quoted(c.title);
      if (KindOf(c) == ChoiceKind::kMenu) {
        if (level >= kDeepestMenuLevel) continue;
        reached_menus_.insert(below);
        const TreeFile* sub = tree_.Find(TreeFileKind::kMenu, below);
        const bool empty = sub && sub->MenuBytes() && CountTitled(ParseMenuFile(*sub->MenuBytes())) == 0;
        if (sub && !empty) {
          Walk(*sub, below, level + 1);
          continue;
        }
        Add(menu.stored, choice + " opens " + (sub ? sub->stored : MenuFileName(below)) + ", which is " +
                             (sub ? "empty" : "missing") +
                             "; give it choices with F3 in tarvo3, or delete the choice");
        // Files below it are the choice's still: they serve again once the menu is
        // written anew, and deleting the choice takes them with it.
        KeepBelow(below);
      } else if (KindOf(c) == ChoiceKind::kScript) {
        reached_scripts_.insert(below);
        if (!tree_.Find(TreeFileKind::kScript, below))
          Add(menu.stored, choice + " runs " + CanonicalFileName(TreeFileKind::kScript, below) +
                               ", which is missing; write the script with F3 in tarvo3, or delete the choice");
      }
    }
  }

  void KeepBelow(const std::string& base) {
    for (const TreeFile& file : tree_.files)
      if (file.name.size() > base.size() && file.name.rfind(base, 0) == 0)
        (file.kind == TreeFileKind::kMenu ? reached_menus_ : reached_scripts_).insert(file.name);
  }

  void CheckLeftovers() {
    const auto& others = tree_.other_files;
    const bool journal = change_recorded_;
    const std::optional<LockHeld> in_progress = journal ? ChangeInProgress(files_) : std::nullopt;
    if (in_progress) {
      Add(std::string(kTreeChangeJournal), InProgressLine(in_progress->process) + "; check again once it has ended");
    } else if (journal) {
      // The record says which files put aside belong to the change; its line covers them.
      std::string line = FindUnfinishedChange(files_).value_or("An unfinished change is recorded");
      if (!line.empty() && line.back() == '.') line.pop_back();
      Add(std::string(kTreeChangeJournal), line + RepairPromise(RepairOutcome(files_)));
    }
    for (const std::string& name : others) {
      // Our programs never make names with control bytes; such a file is someone else's.
      if (!IsOwnTemporaryFile(name) || !IsPlainFileName(name) || name == kTreeChangeJournal || IsTreeLockName(name))
        continue;
      if (name.rfind(kAsidePrefix, 0) == 0) {
        if (journal) continue;
        if (files_.ReadRecord(name, 0).UsersOwn())
          Add(name, "put aside by an interrupted move or delete; --repair puts it back as " +
                        name.substr(kAsidePrefix.size()) + " when no file has that name");
        else
          Add(name, "put aside by an interrupted move or delete, but not this user's own file; --repair leaves it");
        continue;
      }
      // An unfinished import's former contents and new files: the journal's line covers them.
      if (journal && IsTreeReplaceFile(name)) continue;
      // Still held by its writer: a save going on.
      if (files_.LockHolder(name)) continue;
      Add(name, "temporary file left by an interrupted save; --repair removes it", false, true);
    }
    for (const std::string& name : tree_.staging_dirs)
      if (IsPlainFileName(name))
        Add(name + "/", "left by an import that did not finish; --repair removes it, then import again with --force", false, true);
  }

  void CheckSetup() {
    // Neither gives a setup, and the menus would lose its passwords without one.
    const std::string refused = "; the shell does not start on it, and tarvo2 keeps it as " +
                                std::string(kKeptSetupName) + " and writes a new one holding the defaults";
    if (tree_.setup_not_file)
      Add(tree_.setup_not_file->name,
          (tree_.setup_not_file->directory ? "a directory" : "not a file (a FIFO, a device or a link to nothing)") +
              refused);
    if (!tree_.setup_stored) return;
    if (!tree_.setup_other_cases.empty()) {
      std::string others;
      for (const std::string& name : tree_.setup_other_cases) others += (others.empty() ? "" : " and ") + name;
      Add(*tree_.setup_stored, "the same name as " + others + kOtherCaseAdvice);
    }
    if (!tree_.setup_bytes) {
      Add(*tree_.setup_stored, "cannot be read; check its permissions");
    } else if (tree_.setup_bytes->size() != kSetupRecordSize) {
      Add(*tree_.setup_stored, std::to_string(tree_.setup_bytes->size()) + " bytes, not 93" + refused);
    }
  }

  // What --repair does with the record of a change: the line says itself when it does nothing.
  static std::string RepairPromise(JournalOutcome outcome) {
    if (outcome == JournalOutcome::kSettles) return "; --repair finishes or undoes it";
    if (outcome == JournalOutcome::kSetsAside) return "; --repair sets it aside";
    return "";
  }

  const TreeSnapshot& tree_;
  FileSystem& files_;
  bool change_recorded_ = false;
  std::vector<TreeProblem> problems_;
  std::set<std::string> reached_menus_, reached_scripts_;
};

// lost+found/NAME, or NAME.1, NAME.2 ... when an earlier repair left one of that name.
bool MoveToLostAndFound(PosixDirectory& dir, const std::string& name, std::string& moved_as) {
  for (int n = 0; n < 1000; ++n) {
    moved_as = n == 0 ? name : name + "." + std::to_string(n);
    const int error = dir.MoveIntoSubdirectory(name, kLostAndFound, moved_as);
    if (error == 0) return true;
    if (error != EEXIST) return false;
  }
  return false;
}

// Settles the unfinished change; a file made since under a name it needs goes
// into lost+found/ (nothing the user made is deleted), and the settling goes on.
// True when the tree is settled: no change stays unfinished or is going on.
bool SettleBlockedChange(PosixDirectory& dir, FileSystem& files, const TreeLock& lock, std::vector<std::string>& done) {
  TreeRepair repair = SettleTreeAndHistory(files, &lock);
  for (int moved = 0; repair.unfinished && !repair.in_the_way.empty() && moved < 100; ++moved) {
    std::string moved_as;
    const std::string shown = ShownFileName(repair.in_the_way);
    if (!dir.MakeSubdirectory(kLostAndFound) || !MoveToLostAndFound(dir, repair.in_the_way, moved_as)) break;
    done.push_back("moved " + shown + ", which was in the way of the repair, to lost+found/" + ShownFileName(moved_as));
    repair = SettleTreeAndHistory(files, &lock);
  }
  if (repair.line) done.push_back(*repair.line);
  return !repair.unfinished && !repair.busy && files.List(std::string(kTreeChangeJournal)).empty();
}

}  // namespace

std::string ShownFileName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return shown;
}

std::vector<TreeProblem> CheckTree(const TreeSnapshot& tree, FileSystem& files) { return Checker(tree, files).Run(); }

std::vector<std::string> RepairTree(PosixDirectory& dir, FileSystem& files, const TreeLock& held) {
  std::vector<std::string> done;
  // Without the caller's lock, one of its own: the lock of another program means its change is going on.
  TreeLock own;
  if (!held.held()) own = TreeLock::Take(files, 0);
  const TreeLock& lock = held.held() ? held : own;
  if (!lock.held()) done.push_back(lock.held_by_other() ? lock.Refusal() : "cannot lock the menu tree: " + lock.Problem());
  // The change first: a half-done move or import leaves files that look like
  // orphans (the new files of an import not yet complete among them).
  if (!lock.held() || !SettleBlockedChange(dir, files, lock, done)) {
    done.push_back("nothing was moved into lost+found/ or removed: while a change of these menus is unfinished or "
                   "going on, its files may look like orphans");
    return done;
  }
  auto tree = ReadTreeSnapshot(dir, SnapshotContents::kMenusAndSetup);
  if (!tree) return done;
  for (const TreeProblem& problem : CheckTree(*tree, files)) {
    const std::string shown = ShownFileName(problem.file);
    if (problem.leftover) {
      const bool directory = !problem.file.empty() && problem.file.back() == '/';
      const std::string name = directory ? problem.file.substr(0, problem.file.size() - 1) : problem.file;
      const bool removed = directory ? dir.RemoveSubdirectory(name) : files.Delete(name) == FileError::kNone;
      done.push_back((removed ? "removed " : "could not remove ") + shown);
    } else if (problem.orphan) {
      std::string moved_as;
      if (!dir.MakeSubdirectory(kLostAndFound)) {
        done.push_back("could not make the directory lost+found/; " + shown + " stays where it is");
      } else if (MoveToLostAndFound(dir, problem.file, moved_as)) {
        done.push_back("moved " + shown + " to lost+found/" + ShownFileName(moved_as));
      } else {
        done.push_back("could not move " + shown + " to lost+found/");
      }
    }
  }
  return done;
}

}  // namespace tarvo
