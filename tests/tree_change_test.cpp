// All-or-nothing tree changes stopped at every step: whatever the journal and
// the files hold when the program dies, the repair leaves exactly the old tree
// or exactly the new one, and nothing of ours behind.
#include "formats/tree_change.h"

#include <gtest/gtest.h>

#include <map>

#include "formats/menu_file.h"
#include "menuedit/subtree.h"
#include "support/forwarding_file_system.h"
#include "support/headless.h"

namespace tarvo::test {
namespace {

// Passes the first `budget` changes to the directory through, then changes
// nothing more and reports every further change as failed: the directory is
// left as a kill after that many steps would leave it.
class StoppedFileSystem : public ForwardingFileSystem {
 public:
  StoppedFileSystem(FileSystem& inner, int budget) : ForwardingFileSystem(inner), budget_(budget) {}
  int steps() const { return steps_; }

  FileError WriteAtomic(std::string_view name, std::string_view bytes) override {
    return Step() ? inner_.WriteAtomic(name, bytes) : FileError::kOther;
  }
  FileError CreateEmpty(std::string_view name) override { return Step() ? inner_.CreateEmpty(name) : FileError::kOther; }
  FileError Delete(std::string_view name) override { return Step() ? inner_.Delete(name) : FileError::kOther; }
  FileError Rename(std::string_view old_name, std::string_view new_name) override {
    return Step() ? inner_.Rename(old_name, new_name) : FileError::kOther;
  }
  FileError CreateSynced(std::string_view name, std::string_view bytes) override {
    return Step() ? inner_.CreateSynced(name, bytes) : FileError::kOther;
  }

 private:
  bool Step() { return ++steps_ <= budget_; }
  int budget_;
  int steps_ = 0;
};

std::map<std::string, std::string> AllFiles(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.Files()) files[name] = dir.Read(name);
  return files;
}

MenuChoices MainMenu() {
  MenuChoices choices;
  choices[0].title = "Apps";
  choices[2].title = "Office";
  choices[2].kind = "M";
  return choices;
}

// Main menu with C a menu: C.VAR, CA.VAR, CB.VAR and scripts CA.SCR, CAB.SCR;
// a leftover FA.VAR of an earlier choice at F; DATA.VAR of nobody's sub-tree.
void WriteTree(const TempDir& dir) {
  dir.Write("MAINMENU.VAR", PackMenuFile(MainMenu()));
  for (const char* name : {"C.VAR", "CA.VAR", "CB.VAR", "CA.SCR", "CAB.SCR", "FA.VAR", "DATA.VAR"})
    dir.Write(name, std::string("contents of ") + name);
}

struct Operation {
  const char* name;
  bool move;
};

// The change as the editor makes it: planned from the disk, the menu saved with the choice gone or moved.
bool RunChange(FileSystem& files, bool move) {
  MenuChoices after = MainMenu();
  if (move) after[5] = after[2];
  after[2] = MenuChoice{};
  const SubtreePlan plan = move ? PlanMove(files, "C", 0, 'F') : PlanDeletion(files, "C");
  TreeChange change = MakeTreeChange(files, plan, move ? "move of choice C to F in MAINMENU.VAR"
                                                       : "deletion of choice C in MAINMENU.VAR",
                                     "MAINMENU.VAR", PackMenuFile(after));
  if (!change.Commit([&] { return SaveMenuFile(files, kMainMenuName, after); })) return false;
  change.Finish();
  return true;
}

TEST(TreeChange, AKillAtEveryStepIsRepairedToTheOldOrTheNewTree) {
  for (Operation op : {Operation{"delete", false}, Operation{"move", true}}) {
    SCOPED_TRACE(op.name);
    // The old and the new tree, from a run that nothing stopped.
    std::map<std::string, std::string> old_tree, new_tree;
    int total_steps = 0;
    {
      TempDir dir;
      WriteTree(dir);
      old_tree = AllFiles(dir);
      PosixFileSystem files(dir.path());
      StoppedFileSystem counting(files, 1000);
      ASSERT_TRUE(RunChange(counting, op.move));
      total_steps = counting.steps();
      new_tree = AllFiles(dir);
    }
    ASSERT_NE(old_tree, new_tree);
    // Journal, 5 asides (delete) or 1 aside and 5 renames (move), the save, the removals, the journal's removal.
    ASSERT_EQ(total_steps, op.move ? 1 + 1 + 5 + 1 + 1 + 1 : 1 + 5 + 1 + 5 + 1);
    const int save_step = op.move ? 8 : 7;

    for (int budget = 0; budget <= total_steps; ++budget) {
      SCOPED_TRACE("stopped after " + std::to_string(budget) + " steps");
      TempDir dir;
      WriteTree(dir);
      PosixFileSystem files(dir.path());
      StoppedFileSystem stopped(files, budget);
      RunChange(stopped, op.move);

      const std::optional<std::string> found = FindUnfinishedChange(files);
      const auto untouched = AllFiles(dir);
      const std::optional<std::string> repaired = RepairUnfinishedChange(files);
      EXPECT_EQ(found.has_value(), repaired.has_value()) << "Find and Repair disagree";
      const bool unfinished = budget > 0 && budget < total_steps;
      EXPECT_EQ(repaired.has_value(), unfinished) << repaired.value_or("(nothing)");
      if (unfinished) {
        EXPECT_NE(untouched, AllFiles(dir)) << "Find changed nothing, the repair did";
        const char* verb = budget >= save_step ? "was completed" : "was undone";
        EXPECT_NE(repaired->find(verb), std::string::npos) << *repaired;
        EXPECT_NE(repaired->find(op.move ? "move of choice C to F" : "deletion of choice C"), std::string::npos);
        EXPECT_LE(repaired->size(), 74u) << "one line of the narrowest notice";
      }
      EXPECT_EQ(AllFiles(dir), budget >= save_step ? new_tree : old_tree);
      EXPECT_FALSE(FindUnfinishedChange(files).has_value()) << "the repair left work behind";
    }
  }
}

TEST(TreeChange, RepairOfStrayFiles) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> before, after;
    const char* told;  // part of the line; "" when nothing is to do
  };
  const std::string journal(kTreeChangeJournal);
  // A deletion not saved yet, whose file put aside has a new file of its name beside it.
  const std::map<std::string, std::string> in_the_way = {
      {journal,
       "tarvo tree change 1\nwhat\tdeletion of choice C in MAINMENU.VAR\nmenu\tMAINMENU.VAR\nafter\tnone\n"
       "aside\tC.VAR\t.tarvo-aside-C.VAR\nend\n"},
      {"MAINMENU.VAR", "menu"},
      {".tarvo-aside-C.VAR", "put aside"},
      {"C.VAR", "made since"}};
  const std::vector<Case> cases = {
      {"clean", {{"A.VAR", "a"}}, {{"A.VAR", "a"}}, ""},
      {"temporary files of atomic writes",
       {{"A.VAR", "a"}, {".tarvo-Ab12Cd", "half"}, {".tarvo-Zz99zz", ""}},
       {{"A.VAR", "a"}},
       "2 temporary files removed"},
      {"the writability probe", {{"TARVOPRB.$$$", ""}}, {}, "1 temporary file removed"},
      {"a file put aside without its journal goes back",
       {{".tarvo-aside-CA.VAR", "ca"}},
       {{"CA.VAR", "ca"}},
       "1 file put aside was put back"},
      {"a file put aside whose name is taken again is kept",
       {{".tarvo-aside-CA.VAR", "old"}, {"CA.VAR", "new"}},
       {{".tarvo-aside-CA.VAR", "old"}, {"CA.VAR", "new"}},
       ".tarvo-aside-CA.VAR is kept: CA.VAR exists"},
      {"a torn journal", {{journal, "tarvo tree change 1\nwhat\tx\n"}}, {}, "unreadable change record"},
      {"somebody else's dot file", {{".profile", "x"}}, {{".profile", "x"}}, ""},
      {"undo that would overwrite a file keeps both", in_the_way, in_the_way, "stays unfinished: C.VAR"},
      {"a change marked committed is completed though the menu was saved again since",
       {{journal,
         "tarvo tree change 1\nwhat\tdeletion of choice C in MAINMENU.VAR\nmenu\tMAINMENU.VAR\n"
         "after\t3\t0000000000000000\naside\tC.VAR\t.tarvo-aside-C.VAR\ncommitted\nend\n"},
        {"MAINMENU.VAR", "edited later"},
        {".tarvo-aside-C.VAR", "put aside"}},
       {{"MAINMENU.VAR", "edited later"}},
       "deletion of choice C in MAINMENU.VAR was completed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, bytes] : c.before) dir.Write(name, bytes);
    PosixFileSystem files(dir.path());
    const std::optional<std::string> line = RepairUnfinishedChange(files);
    if (*c.told) {
      ASSERT_TRUE(line.has_value());
      EXPECT_NE(line->find(c.told), std::string::npos) << *line;
    } else {
      EXPECT_FALSE(line.has_value()) << *line;
    }
    EXPECT_EQ(AllFiles(dir), c.after);
  }
}

TEST(TreeChange, OwnNamesAreHiddenFromMenuLookups) {
  TempDir dir;
  for (const char* name : {".tarvo-change", ".tarvo-aside-CA.VAR", ".tarvo-aside-C.SCR", ".tarvo-Ab12Cd"})
    dir.Write(name, "ours");
  PosixFileSystem files(dir.path());
  for (const char* pattern : {"*.*", "*.VAR", "*.SCR", "C*.VAR", "?.*", "*"}) {
    EXPECT_TRUE(files.List(pattern).empty()) << pattern;
    EXPECT_FALSE(files.Exists(pattern)) << pattern;
  }
  EXPECT_FALSE(files.Exists("CA.VAR"));
  EXPECT_EQ(files.ListHidden(".").size(), 4u);
  EXPECT_EQ(files.ListHidden(".tarvo-aside-").size(), 2u);
  for (const char* name : {".tarvo-change", ".tarvo-aside-CA.VAR", ".tarvo-Ab12Cd", "TARVOPRB.$$$"})
    EXPECT_TRUE(IsOwnTemporaryFile(name)) << name;
  for (const char* name : {"CA.VAR", ".profile", ".tarvo", "tarvo.tmp", "tarvo.cfg", ".tarvo-"})
    EXPECT_FALSE(IsOwnTemporaryFile(name)) << name;
}

TEST(TreeChange, CreateSyncedNeverReplacesAFile) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  ASSERT_EQ(files.CreateSynced(".tarvo-change", "first"), FileError::kNone);
  EXPECT_EQ(files.CreateSynced(".tarvo-change", "second"), FileError::kExists);
  EXPECT_EQ(AllFiles(dir), (std::map<std::string, std::string>{{".tarvo-change", "first"}}))
      << "no temporary file stays";
}

}  // namespace
}  // namespace tarvo::test
