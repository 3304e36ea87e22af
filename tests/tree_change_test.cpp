// All-or-nothing tree changes stopped at every step: whatever the journal and
// the files hold when the program dies, the repair leaves exactly the old tree
// or exactly the new one, and nothing of ours behind.
#include "changes/tree_change.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>

#include "formats/menu_file.h"
#include "menuedit/subtree.h"
#include "support/faulty_file_system.h"
#include "support/forwarding_file_system.h"
#include "support/headless.h"
#include "support/tree_fixture.h"

namespace tarvo::test {
namespace {

// Passes the first `budget` changes to the directory through, then changes
// nothing more and reports every further change as failed: the directory is
// left as a kill after that many steps would leave it.
class StoppedFileSystem : public ForwardingFileSystem {
 public:
  StoppedFileSystem(FileSystem& inner, int budget) : ForwardingFileSystem(inner), budget_(budget) {}
  int steps() const { return steps_; }

  FileError ReplaceFile(std::string_view name, std::string_view bytes, WriteDurability durability,
                        const SyncFirst& first) override {
    return Step() ? inner_.ReplaceFile(name, bytes, durability, first) : FileError::kOther;
  }
  FileError CreateFile(std::string_view name, std::string_view bytes, NewFile how) override {
    return Step() ? inner_.CreateFile(name, bytes, how) : FileError::kOther;
  }
  FileError Delete(std::string_view name) override { return Step() ? inner_.Delete(name) : FileError::kOther; }
  FileError RenameEntry(std::string_view from, std::string_view to, RenameOnto onto) override {
    return Step() ? inner_.RenameEntry(from, to, onto) : FileError::kOther;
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

// Main menu with C a menu: C.VAR, CA.VAR, CB.VAR and scripts CA.SCR, CAB.SCR;
// a leftover FA.VAR of an earlier choice at F; DATA.VAR of nobody's sub-tree.
void WriteTree(const TempDir& dir) {
  dir.Write("MAINMENU.VAR", PackMenuFile(OfficeMainMenu()));
  for (const char* name : {"C.VAR", "CA.VAR", "CB.VAR", "CA.SCR", "CAB.SCR", "FA.VAR", "DATA.VAR"})
    dir.Write(name, std::string("contents of ") + name);
}

struct Operation {
  const char* name;
  bool move;
};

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
      ASSERT_TRUE(MoveOrDeleteChoiceC(counting, op.move));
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
      MoveOrDeleteChoiceC(stopped, op.move);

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

// The removal of what a delete put aside, as the editor runs it between looks
// at the keyboard: one file a step with no time to spare, and wherever it is
// cut short (a kill: the lock goes with the process) the next start finds the new tree.
TEST(TreeChange, TheRemovalInStepsLeavesTheNewTreeWhereverItStops) {
  std::map<std::string, std::string> new_tree;
  {
    TempDir dir;
    WriteTree(dir);
    PosixFileSystem files(dir.path());
    ASSERT_TRUE(MoveOrDeleteChoiceC(files, false));
    new_tree = AllFiles(dir);
  }
  TempDir dir;
  WriteTree(dir);
  PosixFileSystem files(dir.path());
  MenuChoices after = OfficeMainMenu();
  after[2] = MenuChoice{};
  TreeChange change = MakeTreeChange(files, PlanDeletion(files, "C"), "deletion of choice C in MAINMENU.VAR",
                                     "MAINMENU.VAR", PackMenuFile(after));
  ASSERT_TRUE(change.Commit(
      [&](WriteDurability durability) { return SaveMenuFile(files, kMainMenuName, after, durability); }));
  int steps = 0;
  for (bool more = true; more; ++steps) {
    more = change.FinishStep(std::chrono::steady_clock::duration::zero());
    TempDir killed;
    for (const auto& [name, bytes] : AllFiles(dir)) killed.Write(name, bytes);
    PosixFileSystem next_start(killed.path());
    RepairUnfinishedChange(next_start);
    EXPECT_EQ(AllFiles(killed), new_tree) << "cut short after step " << steps + 1;
  }
  // The menu and the names made durable, the 5 files put aside one by one, the journal.
  EXPECT_EQ(steps, 1 + 5 + 1 + 1);
  EXPECT_EQ(AllFiles(dir), new_tree);
}

// A temporary file of ours is removed at start only once nobody holds it: one
// its writer holds is another program's save going on.
TEST(TreeChange, TheRepairLeavesATemporaryFileItsWriterHolds) {
  TempDir dir;
  WriteTree(dir);
  PosixFileSystem writer(dir.path());
  std::optional<LockAttempt> saving = writer.LockExclusive(".tarvo-Sv12Ab");
  ASSERT_TRUE(saving->lock);
  dir.Write(".tarvo-Lf34Cd", "left by a save cut short");
  PosixFileSystem files(dir.path());
  EXPECT_EQ(RepairUnfinishedChange(files), "1 temporary file removed.");
  EXPECT_TRUE(dir.Has(".tarvo-Sv12Ab"));
  EXPECT_FALSE(dir.Has(".tarvo-Lf34Cd"));
  EXPECT_FALSE(FindUnfinishedChange(files).has_value()) << "a save going on was told as left behind";
  saving.reset();  // the writer has ended
  EXPECT_EQ(RepairUnfinishedChange(files), "1 temporary file removed.");
  EXPECT_FALSE(dir.Has(".tarvo-Sv12Ab"));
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
      {"a torn journal is set aside, not obeyed",
       {{journal, "tarvo tree change 1\nwhat\tx\n"}},
       {{".tarvo-change.refused", "tarvo tree change 1\nwhat\tx\n"}},
       "An unreadable change record was set aside as .tarvo-change.refused"},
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

// A journal is obeyed only when our own move or delete could have written it:
// each planted one breaks one rule, and is set aside with every other file left
// byte for byte as it was.
TEST(TreeChange, AJournalBreakingAnyRuleIsSetAsideAndNothingElseTouched) {
  const std::string head = "tarvo tree change 1\nwhat\t";
  const std::map<std::string, std::string> tree = {
      {"MAINMENU.VAR", "menu"},      {"A.VAR", "a"},          {"C.SCR", "script of C"}, {"tarvo.cfg", "setup"},
      {"Q.VAR", "q"},                {"Z.VAR", "z"},          {".tarvo-aside-Z.VAR", "z put aside"},
      {"TARVO.EXE", "the shell"},    {"E.VAR", "e"}};
  struct Case {
    const char* rule;
    std::string journal;
  };
  const std::vector<Case> cases = {
      {"an aside of the setup file",
       head + "deletion of choice Q in MAINMENU.VAR\nmenu\tMAINMENU.VAR\nafter\tnone\naside\tQ.VAR\ttarvo.cfg\ncommitted\nend\n"},
      {"an aside of another choice's script",
       head + "deletion of choice A in MAINMENU.VAR\nmenu\tMAINMENU.VAR\nafter\tnone\naside\tA.VAR\t.tarvo-aside-A.VAR\n"
              "aside\tC.SCR\t.tarvo-aside-C.SCR\ncommitted\nend\n"},
      {"a hidden name that is not the file's own",
       head + "deletion of choice A in MAINMENU.VAR\nmenu\tMAINMENU.VAR\nafter\tnone\naside\tA.VAR\t.tarvo-aside-Z.VAR\n"
              "committed\nend\n"},
      {"a rename onto the setup file",
       head + "move of choice Q to T in MAINMENU.VAR\nmenu\tMAINMENU.VAR\nafter\tnone\nrename\tQ.VAR\ttarvo.cfg\nend\n"},
      {"a rename changing more than the choice's letter",
       head + "move of choice A to E in MAINMENU.VAR\nmenu\tMAINMENU.VAR\nafter\tnone\nrename\tA.VAR\tEB.VAR\nend\n"},
      {"renames of two choices",
       head + "move of choice A to E in MAINMENU.VAR\nmenu\tMAINMENU.VAR\nafter\tnone\nrename\tA.VAR\tE.VAR\n"
              "rename\tQ.VAR\tF.VAR\nend\n"},
      {"a menu that is not a menu of the tree",
       head + "deletion of choice A in TARVO.EXE\nmenu\tTARVO.EXE\nafter\tnone\naside\tA.VAR\t.tarvo-aside-A.VAR\nend\n"},
      {"the shell itself",
       head + "deletion of choice T in MAINMENU.VAR\nmenu\tMAINMENU.VAR\nafter\tnone\naside\tTARVO.EXE\t.tarvo-aside-TARVO.EXE\n"
              "committed\nend\n"},
      {"the journal itself",
       head + "deletion of choice A in MAINMENU.VAR\nmenu\tMAINMENU.VAR\nafter\tnone\naside\t.tarvo-change\t.tarvo-aside-.tarvo-change\n"
              "committed\nend\n"},
      {"a what that does not say what it does",
       head + "deletion of choice Q in MAINMENU.VAR\nmenu\tMAINMENU.VAR\nafter\tnone\naside\tA.VAR\t.tarvo-aside-A.VAR\n"
              "committed\nend\n"},
      {"a file of a choice of another menu",
       head + "deletion of choice A in E.VAR\nmenu\tE.VAR\nafter\tnone\naside\tA.VAR\t.tarvo-aside-A.VAR\ncommitted\nend\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    TempDir dir;
    for (const auto& [name, bytes] : tree) dir.Write(name, bytes);
    dir.Write(std::string(kTreeChangeJournal), c.journal);
    PosixFileSystem files(dir.path());
    const TreeRepair repair = SettleTreeChange(files);
    ASSERT_TRUE(repair.line.has_value());
    EXPECT_EQ(*repair.line,
              "A change record not written by these programs was set aside as .tarvo-change.refused; nothing was "
              "changed.");
    std::map<std::string, std::string> expected = tree;
    expected[".tarvo-change.refused"] = c.journal;
    EXPECT_EQ(AllFiles(dir), expected);
  }
  // The same rules let our own journal through: a deletion of Q killed before the menu was saved is undone.
  TempDir dir;
  for (const auto& [name, bytes] : tree) dir.Write(name, bytes);
  dir.Write(std::string(kTreeChangeJournal),
            head + "deletion of choice Q in MAINMENU.VAR\nmenu\tMAINMENU.VAR\nafter\tnone\naside\tQ.VAR\t.tarvo-aside-Q.VAR\nend\n");
  std::filesystem::remove(std::filesystem::path(dir.path()) / "Q.VAR");
  dir.Write(".tarvo-aside-Q.VAR", "q put aside");
  PosixFileSystem files(dir.path());
  const TreeRepair repair = SettleTreeChange(files);
  ASSERT_TRUE(repair.line.has_value());
  EXPECT_EQ(*repair.line, "The interrupted deletion of choice Q in MAINMENU.VAR was undone.");
  EXPECT_EQ(AllFiles(dir).at("Q.VAR"), "q put aside");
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

namespace tarvo::test {
namespace {

// One writer at a time: a lock held elsewhere refuses the change before any file
// is touched, naming the holder, and the start-up repair leaves its journal alone.
TEST(TreeLock, AChangeOrARepairFindingTheLockHeldTouchesNothing) {
  TempDir dir;
  dir.Write("MAINMENU.VAR", "menu");
  dir.Write("C.VAR", "c");
  PosixFileSystem files(dir.path());
  const TreeLock first = TreeLock::Take(files, 0);
  ASSERT_TRUE(first.held());
  const TreeLock second = TreeLock::Take(files, 50);
  EXPECT_FALSE(second.held());
  EXPECT_TRUE(second.held_by_other());
  EXPECT_EQ(second.Refusal(), "Another program (process " + std::to_string(::getpid()) +
                                  ") is changing these menus; try again in a moment.");
  const std::string journal = "tarvo tree change 1\nwhat\tdeletion of choice C in MAINMENU.VAR\nmenu\tMAINMENU.VAR\n"
                              "after\tnone\naside\tC.VAR\t.tarvo-aside-C.VAR\nend\n";
  dir.Write(std::string(kTreeChangeJournal), journal);
  const auto before = AllFiles(dir);
  const TreeRepair repair = SettleTreeChange(files);
  EXPECT_TRUE(repair.busy);
  EXPECT_FALSE(repair.line.has_value());
  EXPECT_EQ(AllFiles(dir), before);
  std::filesystem::remove(std::filesystem::path(dir.path()) / std::string(kTreeChangeJournal));

  FaultyFileSystem faulty(files);
  faulty.FailAll(FileOp::kLock, Fault::kLockHeld);  // for the whole second the change waits
  TreeChange change(faulty, "deletion of choice C in MAINMENU.VAR", "MAINMENU.VAR", "");
  change.Remove("C.VAR");
  bool saved = false;
  EXPECT_FALSE(change.Commit([&] { return saved = true; }));
  EXPECT_EQ(change.failed_step(), TreeChangeStep::kLocked);
  EXPECT_EQ(LockRefusal(change.lock_holder()),
            "Another program (process 4711) is changing these menus; try again in a moment.");
  EXPECT_FALSE(saved);
  EXPECT_EQ(AllFiles(dir), (std::map<std::string, std::string>{{"MAINMENU.VAR", "menu"}, {"C.VAR", "c"}}));
}

}  // namespace
}  // namespace tarvo::test
