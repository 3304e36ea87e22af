// The menu tree: descending into sub-menus and back, building a tree of three
// levels, and moving and deleting choices together with the files below them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <sstream>

#include "formats/text.h"
#include "changes/tree_change.h"
#include "menuedit/delete_choice.h"
#include "menuedit/menu_session.h"
#include "support/faulty_file_system.h"
#include "support/menu_fixture.h"
#include "tree/tree_tool.h"

namespace tarvo::test {
namespace {

constexpr uint8_t kDown = 80, kUp = 72, kF3 = 61, kF7 = 65, kF9 = 67;

const std::string kScriptDirectory(18, '\xAF');

class MenuTreeTest : public MenuEditorTest {
 public:
  // A main menu whose C is a menu with sub-menus and scripts below it, whose D is
  // a script choice, beside files that belong to no sub-tree of C or D.
  static void WriteTree(TempDir& dir) {
    dir.Write("MAINMENU.VAR", MainMenu());
    for (const char* name : {"C.VAR", "CA.VAR", "CB.VAR", "CA.SCR", "CAB.SCR", "D.SCR"})
      dir.Write(name, std::string("contents of ") + name);
    for (const char* name : kUnrelated) dir.Write(name, "unrelated");
  }
  static constexpr const char* kUnrelated[] = {"DATA.VAR", "README.TXT", "CX.VAR", "CABC.SCR", "DAT.VAR"};
  static std::string MainMenu() {
    return ChoiceRecord("Apps", 'P', ' ', 'C', "\\APPS", "APP", 'N') + BlankRecord() + ChoiceRecord("Office", 'M') +
           ChoiceRecord("Backup", 'P', ' ', '\xAF', kScriptDirectory, "", 'N') +
           ChoiceRecord("Tool", 'P', ' ', 'C', "\\T", "T", 'N');
  }
  // Every file but the shell's, with its contents.
  static std::map<std::string, std::string> Files(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : dir.Files())
      if (name != "TARVO.EXE") files[name] = dir.Read(name);
    return files;
  }
  std::string Menu() { return world.dir.Read("MAINMENU.VAR"); }

  // Another program's deletion of choice D, committed and not finished: its
  // lock is held and its journal there until change.Finish().
  struct OtherProgramsDeletion {
    OtherProgramsDeletion(const TempDir& dir, const std::string& menu_after)
        : other(dir.path()), change(other, "deletion of choice D in MAINMENU.VAR", "MAINMENU.VAR", menu_after) {
      change.Remove("D.SCR");
      EXPECT_TRUE(change.Commit([&] { return other.WriteAtomic("MAINMENU.VAR", menu_after) == FileError::kNone; }));
    }
    PosixFileSystem other;
    TreeChange change;
  };

  // Files whose names start with a dot are the change's own.
  static std::vector<std::string> Hidden(const TempDir& dir) {
    std::vector<std::string> names;
    for (const std::string& name : dir.Files())
      if (name[0] == '.') names.push_back(name);
    return names;
  }
};

// One step of a move or delete made to fail, and what must be on disk after it.
using ArrangeFault = std::function<void(FaultyFileSystem&, TempDir&)>;

struct StepFault {
  const char* name;
  ArrangeFault arrange;
  bool changed;         // the tree afterwards is the new one (else the old one)
  const char* notice;   // shown once the files are back; "" when none
  bool left_for_repair; // the journal stays, and the next start's repair settles the tree
};

// The faults the cases of a step are made of.
ArrangeFault WriteProtected(const char* name) {
  return [name](FaultyFileSystem&, TempDir& d) { ::chmod((d.path() + "/" + name).c_str(), 0444); };
}
ArrangeFault NthRenameFails(int nth) {
  return [nth](FaultyFileSystem& f, TempDir&) { f.FailNth(FileOp::kRename, nth, Fault::kRenameFails); };
}
// The menu cannot be saved, and the nth rename (one putting a file back) fails too.
ArrangeFault SaveAndNthRenameFail(int nth) {
  return [nth](FaultyFileSystem& f, TempDir&) {
    f.FailAll(FileOp::kWriteAtomic);
    f.FailNth(FileOp::kRename, nth, Fault::kRenameFails);
  };
}
ArrangeFault DeleteFails(const char* name) {
  return [name](FaultyFileSystem& f, TempDir&) { f.FailMatching(FileOp::kDelete, name); };
}

void AddStepFaults(std::vector<StepFault>& cases) {
  cases.push_back({"the journal cannot be written",
                   [](FaultyFileSystem& f, TempDir&) { f.FailAll(FileOp::kCreateSynced); }, false,
                   "could not be recorded", false});
  cases.push_back({"the menu cannot be saved", [](FaultyFileSystem& f, TempDir&) { f.FailAll(FileOp::kWriteAtomic); },
                   false, "Unable to save the menu MAINMENU.VAR.", false});
  cases.push_back({"the main menu is write-protected", WriteProtected("MAINMENU.VAR"), false,
                   "Unable to save the menu MAINMENU.VAR.", false});
}

using FileMap = std::map<std::string, std::string>;

// Each case on a tree of its own (WriteTree, then prepare): the fault arranged,
// choice C given key and answer. At the notice the files must already be back;
// afterwards the tree is the old one or new_tree(old), settled by the repair
// where the case leaves it to the next start.
void RunStepFaults(const std::vector<StepFault>& cases, uint8_t key, const char* answer,
                   const std::function<void(TempDir&)>& prepare, const std::function<FileMap(FileMap)>& new_tree) {
  for (const StepFault& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    MenuTreeTest::WriteTree(w.dir);
    prepare(w.dir);
    const FileMap before = MenuTreeTest::Files(w.dir);
    FileMap expected = c.changed ? new_tree(before) : before;
    FaultyFileSystem files(w.files);
    c.arrange(files, w.dir);
    Platform platform(w.console, files);
    for (int i = 0; i < 2; ++i) w.console.PressExtended(kDown);
    w.console.PressExtended(key);
    w.console.Type(answer);
    if (*c.notice) {
      w.console.Then([&] {
        EXPECT_TRUE(w.ScreenText().find(c.notice) != std::string::npos) << w.ScreenText();
        if (!c.left_for_repair) {
          EXPECT_EQ(MenuTreeTest::Files(w.dir), before) << "every file is back before the notice";
        }
        EXPECT_EQ(w.screen().ReadScreenText(6, 1, 10), " C. Office");
      });
      w.console.Type(" ");
    }
    RunMenuEditorOn(w, platform);
    if (!c.left_for_repair) {
      EXPECT_EQ(MenuTreeTest::Files(w.dir), expected);
      continue;
    }
    EXPECT_FALSE(MenuTreeTest::Hidden(w.dir).empty()) << "what could not be settled waits for the repair";
    if (c.changed) {
      // The menu may be saved again before the next start; the change still counts as made.
      w.dir.Write("MAINMENU.VAR", w.dir.Read("MAINMENU.VAR") + ChoiceRecord("Added later"));
      expected["MAINMENU.VAR"] = w.dir.Read("MAINMENU.VAR");
    }
    EXPECT_TRUE(RepairUnfinishedChange(w.files).has_value());
    EXPECT_EQ(MenuTreeTest::Files(w.dir), expected);
  }
}


TEST_F(MenuTreeTest, F3OpensTheSubMenuAndEscapeComesBackToTheChoice) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Apps", 'P') + ChoiceRecord("Word Processing", 'M'));
  Down();
  Press(kF3);
  world.console.Then([&] {
    EXPECT_EQ(world.screen().ReadScreenText(1, 25, 29), "Menu Level 2: WORD PROCESSING");
    EXPECT_EQ(world.dir.Read("B.VAR"), "") << "a new sub-menu starts as an empty file";
    EXPECT_EQ(Attr(4, 5), 0x71) << "the cursor on choice A";
  });
  Keys("\x1b");
  world.console.Then([&] {
    EXPECT_EQ(world.screen().ReadScreenText(1, 35, 9), "Main Menu");
    EXPECT_EQ(Attr(5, 5), 0x71) << "back on the choice that was entered";
  });
  Keys("\x1b");
  ASSERT_TRUE(Run());
  EXPECT_EQ(HandedBack(), "S");
}

TEST_F(MenuTreeTest, DescentSavesAChangedMenuWithoutAsking) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Word", 'M'));
  Keys("s");
  Press(kF3);
  world.console.Then([&] { EXPECT_EQ(Menu(), ChoiceRecord("Words", 'M')); });
  Run();
  EXPECT_EQ(world.screen().ReadScreenText(1, 30, 19), "Menu Level 2: WORDS");
}

TEST_F(MenuTreeTest, F3OnAMenuChoiceAtTheLowestLevelOnlyBeeps) {
  world.dir.Write("AB.VAR", ChoiceRecord("Deeper", 'M'));
  Press(kF3);
  Run("AB");
  EXPECT_EQ(world.console.beeps, 1);
  EXPECT_FALSE(world.dir.Has("ABA.VAR"));
}

TEST_F(MenuTreeTest, ATreeOfThreeLevelsIsBuiltAndSaved) {
  Keys("Apps\t\tm");  // a title, then Menu in the Kind column
  Press(kF3);
  Keys("Tools\t\tm");
  Press(kF3);
  Keys("Editor");
  Keys("\x1b");
  Keys("y");
  Keys("\x1b");  // level 2 was saved on the way down: no question
  Keys("\x1b");
  ASSERT_TRUE(Run());
  EXPECT_EQ(Menu(), ChoiceRecord("Apps", 'M'));
  EXPECT_EQ(world.dir.Read("A.VAR"), ChoiceRecord("Tools", 'M'));
  EXPECT_EQ(world.dir.Read("AA.VAR"), ChoiceRecord("Editor"));
  EXPECT_EQ(HandedBack(), "S");
}

TEST_F(MenuTreeTest, MovesCarryTheirFiles) {
  struct Case {
    const char* name;
    int downs;                     // to the choice being moved
    std::vector<Key> keys;         // after F7
    std::map<std::string, std::string> renamed;  // old name -> new name
    std::string menu;              // MAINMENU.VAR afterwards
  };
  const std::string apps = ChoiceRecord("Apps", 'P', ' ', 'C', "\\APPS", "APP", 'N');
  const std::string office = ChoiceRecord("Office", 'M');
  const std::string backup = ChoiceRecord("Backup", 'P', ' ', '\xAF', kScriptDirectory, "", 'N');
  const std::string tool = ChoiceRecord("Tool", 'P', ' ', 'C', "\\T", "T", 'N');
  const std::string blank = BlankRecord();
  const std::vector<Case> cases = {
      {"menu choice C to F, typed",
       2,
       {Plain('f')},
       {{"C.VAR", "F.VAR"}, {"CA.VAR", "FA.VAR"}, {"CB.VAR", "FB.VAR"}, {"CA.SCR", "FA.SCR"}, {"CAB.SCR", "FAB.SCR"}},
       apps + blank + blank + backup + tool + office},
      {"script choice D to F, walked down", 3, {Extended(kDown), Plain(13)}, {{"D.SCR", "F.SCR"}},
       apps + blank + office + blank + tool + backup},
      {"menu choice C to B, walked up and taken with F7", 2, {Extended(kUp), Extended(kF7)},
       {{"C.VAR", "B.VAR"}, {"CA.VAR", "BA.VAR"}, {"CB.VAR", "BB.VAR"}, {"CA.SCR", "BA.SCR"}, {"CAB.SCR", "BAB.SCR"}},
       apps + office + blank + backup + tool},
      {"program choice E without a script", 4, {Plain('B')}, {}, apps + tool + office + backup},
      {"its own letter", 2, {Plain('C')}, {}, MainMenu()},
      {"Escape", 2, {Extended(kDown), Plain(27)}, {}, MainMenu()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    WriteTree(w.dir);
    auto expected = Files(w.dir);
    for (const auto& [from, to] : c.renamed) {
      expected[to] = expected[from];
      expected.erase(from);
    }
    expected["MAINMENU.VAR"] = c.menu;
    for (int i = 0; i < c.downs; ++i) w.console.PressExtended(kDown);
    w.console.PressExtended(kF7);
    for (Key k : c.keys) w.console.Press(k);
    RunMenuEditorIn(w);
    EXPECT_EQ(Files(w.dir), expected);
    EXPECT_EQ(w.screen().ReadScreenText(25, 1, 64), std::string(64, ' ')) << "the question is gone";
  }
}

TEST_F(MenuTreeTest, MoveShowsTheChoiceAtItsNewLetterAndLeavesTheOldRowEmpty) {
  WriteTree(world.dir);
  Down(2);
  Press(kF7);
  world.console.Then([&] {
    EXPECT_EQ(world.screen().ReadScreenText(25, 4, 60),
              "Enter the letter A-T or \x18 \x19 where you wish move choice C: \xDB ");
  });
  Keys("f");
  Run();
  EXPECT_EQ(world.screen().ReadScreenText(9, 1, 12), " F. Office  ");
  EXPECT_EQ(world.screen().ReadScreenText(6, 1, 80), " C." + std::string(77, ' '));
  EXPECT_EQ(Attr(6, 5), 0x71) << "the cursor on the vacated letter's Title";
  EXPECT_EQ(Attr(24, 15), 0x47) << "saved: the save hint is not lit";
}

TEST_F(MenuTreeTest, ATakenLetterIsRefusedWithANotice) {
  WriteTree(world.dir);
  Down(2);
  Press(kF7);
  Keys("d");
  world.console.Then([&] { EXPECT_TRUE(ScreenHolds("Menu Choice D is already taken!")); });
  Keys(" ");  // closes the notice
  Keys("u1"); // not letters A-T: nothing
  world.console.Then([&] { EXPECT_FALSE(ScreenHolds("already taken")); });
  Keys("\x1b");
  const auto before = Files(world.dir);
  Run();
  EXPECT_EQ(Files(world.dir), before);
}

TEST_F(MenuTreeTest, AFailedRenamePutsEveryFileBack) {
  WriteTree(world.dir);
  const auto before = Files(world.dir);
  FaultyFileSystem files(world.files);
  files.FailMatching(FileOp::kRename, "CA.SCR", Fault::kRenameFails);
  Platform platform(world.console, files);
  Down(2);
  Press(kF7);
  Keys("f");
  RunMenuEditorOn(world, platform);
  EXPECT_EQ(files.failures(FileOp::kRename), 1);
  EXPECT_EQ(Files(world.dir), before);
  EXPECT_TRUE(ScreenHolds("could not be renamed")) << world.ScreenText();
  EXPECT_EQ(world.screen().ReadScreenText(6, 1, 10), " C. Office");
}

// Temporary files left behind are looked for (a whole directory's reading)
// only once the first screen is shown, while no key waits; then they go, unannounced.
TEST_F(MenuTreeTest, TemporaryFilesLeftBehindAreLookedForAfterTheFirstScreen) {
  WriteTree(world.dir);
  world.dir.Write(".tarvo-x1Y2z3", "a temporary file of a killed save");
  // The screen as it was when the temporary files were first looked for.
  FirstListingWatch files(world.files, [&] { return world.ScreenText(); });
  Platform platform(world.console, files);
  world.console.Then([&] { EXPECT_FALSE(world.dir.Has(".tarvo-x1Y2z3")) << "not removed while no key waited"; });
  RunMenuEditorOn(world, platform);
  EXPECT_NE(files.first_look.find("Office"), std::string::npos) << "looked for before the menu was shown:\n"
                                                                 << files.first_look;
  EXPECT_FALSE(ScreenHolds("temporary file")) << world.ScreenText();
}

TEST_F(MenuTreeTest, AFailedMenuSaveAfterTheRenamesPutsEveryFileBack) {
  WriteTree(world.dir);
  const auto before = Files(world.dir);
  FaultyFileSystem files(world.files);
  files.FailAll(FileOp::kWriteAtomic, Fault::kDiskFull);
  Platform platform(world.console, files);
  Down(2);
  Press(kF7);
  Keys("f");
  Keys(" ");  // the notice
  RunMenuEditorOn(world, platform);
  EXPECT_EQ(Files(world.dir), before);
  EXPECT_EQ(world.screen().ReadScreenText(6, 1, 10), " C. Office");
  EXPECT_EQ(world.screen().ReadScreenText(9, 1, 10), " F.       ");
}

TEST(DeleteQuestion, SaysHowManyFilesGo) {
  struct Case { int menus, scripts; const char* text; int start_column; };
  for (Case c : {Case{0, 0, "Delete menu choice B", 45}, Case{0, 1, "Delete Script menu choice B", 38},
                 Case{1, 0, "Delete menu choice B and its 1 sub-menu", 26},
                 Case{2, 0, "Delete menu choice B and its 2 sub-menus", 25},
                 Case{2, 3, "Delete menu choice B, its 2 sub-menus, and its 3 Scripts", 9},
                 Case{1, 1, "Delete menu choice B, its 1 sub-menu, and its 1 Script", 11}}) {
    const std::string text = DeleteQuestion('B', c.menus, c.scripts);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(65 - static_cast<int>(text.size()), c.start_column) << text;
  }
}

TEST_F(MenuTreeTest, DeleteTakesTheWholeSubTreeAndNothingElse) {
  WriteTree(world.dir);
  Down(2);
  Press(kF9);
  world.console.Then([&] {
    EXPECT_EQ(world.screen().ReadScreenText(25, 9, 65),
              "Delete menu choice C, its 3 sub-menus, and its 2 Scripts (Y/N)? N");
    EXPECT_EQ(Attr(25, 73) & 0x80, 0x80) << "the answer cell blinks";
  });
  Keys("y");
  Run();
  auto expected = std::map<std::string, std::string>{};
  for (const char* name : kUnrelated) expected[name] = "unrelated";
  expected["D.SCR"] = "contents of D.SCR";
  expected["MAINMENU.VAR"] = ChoiceRecord("Apps", 'P', ' ', 'C', "\\APPS", "APP", 'N') + BlankRecord() +
                             BlankRecord() + ChoiceRecord("Backup", 'P', ' ', '\xAF', kScriptDirectory, "", 'N') +
                             ChoiceRecord("Tool", 'P', ' ', 'C', "\\T", "T", 'N');
  EXPECT_EQ(Files(world.dir), expected);
  EXPECT_EQ(world.screen().ReadScreenText(6, 1, 80), " C." + std::string(77, ' '));
}

TEST_F(MenuTreeTest, DeleteAnswers) {
  struct Case { const char* name; Key answer; bool deleted; };
  for (Case c : {Case{"y", Plain('y'), true}, Case{"F9 again", Extended(kF9), true}, Case{"n", Plain('n'), false},
                 Case{"Enter", Plain(13), false}, Case{"Escape", Plain(27), false}}) {
    SCOPED_TRACE(c.name);
    World w;
    WriteTree(w.dir);
    for (int i = 0; i < 3; ++i) w.console.PressExtended(kDown);
    w.console.PressExtended(kF9);
    w.console.Press(c.answer);
    RunMenuEditorIn(w);
    EXPECT_EQ(!w.dir.Has("D.SCR"), c.deleted);
    EXPECT_EQ(w.dir.Read("MAINMENU.VAR").substr(3 * 66, 6), c.deleted ? std::string(6, ' ') : "Backup");
  }
}

TEST_F(MenuTreeTest, AFailedDeletionKeepsTheChoice) {
  WriteTree(world.dir);
  FaultyFileSystem files(world.files);
  // The files go aside before the menu is saved: a file that cannot be put aside keeps the choice.
  files.FailMatching(FileOp::kRename, "CA.SCR");
  Platform platform(world.console, files);
  Down(2);
  Press(kF9);
  Keys("y");
  Keys(" ");  // the notice
  RunMenuEditorOn(world, platform);
  EXPECT_EQ(Menu(), MainMenu());
  EXPECT_TRUE(world.dir.Has("CA.SCR"));
  EXPECT_TRUE(world.dir.Has("DATA.VAR"));
}

// The repair at the next start rewrites the menu from a journal the disk would
// not let go: a save made after it would be lost then, so none is made.
TEST_F(MenuTreeTest, ADeleteTheDiskWouldNotMakeDurableLeavesTheTreeToLookAtOnly) {
  WriteTree(world.dir);
  FaultyFileSystem files(world.files);
  files.FailMatching(FileOp::kSyncFile, "MAINMENU.VAR", Fault::kDiskFull);
  Platform platform(world.console, files);
  Down(2);
  Press(kF9);
  Keys("y");
  world.console.Then([&] { EXPECT_TRUE(ScreenHolds("Look only")) << world.ScreenText(); });
  Down(2);
  Keys("Games");  // on choice E, which is free
  Keys("\x1b");
  Keys("y");
  world.console.Then([&] { EXPECT_TRUE(ScreenHolds("open to look only")) << world.ScreenText(); });
  Keys(" ");  // the notice
  Keys("\x1b");
  Keys("n");
  RunMenuEditorOn(world, platform);
  EXPECT_EQ(files.failures(FileOp::kSyncFile), 1);
  EXPECT_TRUE(world.dir.Has(".tarvo-change")) << "the journal stays for the repair";
  EXPECT_EQ(Menu().find("Games"), std::string::npos) << "a save after the change was written";
  const TreeRepair repair = SettleTreeChange(world.files, nullptr);
  EXPECT_FALSE(repair.unfinished);
  EXPECT_FALSE(world.dir.Has("CA.SCR")) << "the repair completes the delete";
}

TEST_F(MenuTreeTest, DeletingTheLastChoiceOfASubMenuDeletesItsFile) {
  world.dir.Write("D.VAR", ChoiceRecord("Only", 'P'));
  Press(kF9);
  Keys("y");
  Run("D");
  EXPECT_FALSE(world.files.Exists("D.VAR"));
}

// Each step of a delete made to fail in turn: the tree is the old one, whole, by
// the time the notice shows, or (a removal failing after the menu was saved)
// the new one, completed by the next start's repair.
TEST_F(MenuTreeTest, AFailedDeleteStepLeavesTheTreeOldOrNewWhole) {
  std::vector<StepFault> cases;
  AddStepFaults(cases);
  // Five files go aside: C.VAR, CA.VAR, CB.VAR, CA.SCR, CAB.SCR (menus first).
  cases.push_back({"the first file cannot be put aside", NthRenameFails(1), false, "could not be deleted", false});
  cases.push_back({"the last file cannot be put aside", NthRenameFails(5), false, "could not be deleted", false});
  cases.push_back({"a script is write-protected", WriteProtected("CAB.SCR"), false, "could not be deleted", false});
  // Rename 7 is the second of the five put back.
  cases.push_back({"the save fails and a file cannot be put back", SaveAndNthRenameFail(7), false,
                   "could not be put back", true});
  cases.push_back({"a file put aside cannot be removed", DeleteFails(".tarvo-aside-CA.SCR"), true, "", true});

  RunStepFaults(cases, kF9, "y", [](TempDir&) {}, [](FileMap) {
    FileMap deleted;
    for (const char* name : kUnrelated) deleted[name] = "unrelated";
    deleted["D.SCR"] = "contents of D.SCR";
    deleted["MAINMENU.VAR"] = ChoiceRecord("Apps", 'P', ' ', 'C', "\\APPS", "APP", 'N') + BlankRecord() +
                              BlankRecord() + ChoiceRecord("Backup", 'P', ' ', '\xAF', kScriptDirectory, "", 'N') +
                              ChoiceRecord("Tool", 'P', ' ', 'C', "\\T", "T", 'N');
    return deleted;
  });
}

// The same for a move of C to F, where a leftover FA.VAR of an earlier choice at F goes.
TEST_F(MenuTreeTest, AFailedMoveStepLeavesTheTreeOldOrNewWhole) {
  std::vector<StepFault> cases;
  AddStepFaults(cases);
  // FA.VAR goes aside first; then C.VAR, CA.VAR, CB.VAR, CA.SCR, CAB.SCR are renamed.
  cases.push_back({"the leftover cannot be put aside", NthRenameFails(1), false, "could not be renamed", false});
  cases.push_back({"the leftover is write-protected", WriteProtected("FA.VAR"), false, "could not be renamed", false});
  cases.push_back({"the first file cannot be renamed", NthRenameFails(2), false, "could not be renamed", false});
  cases.push_back({"the last file cannot be renamed", NthRenameFails(6), false, "could not be renamed", false});
  cases.push_back({"the save fails and a file cannot be renamed back", SaveAndNthRenameFail(8), false,
                   "could not be put back", true});
  cases.push_back({"the leftover put aside cannot be removed", DeleteFails(".tarvo-aside-FA.VAR"), true, "", true});

  RunStepFaults(cases, kF7, "f", [](TempDir& dir) { dir.Write("FA.VAR", "leftover"); }, [](FileMap moved) {
    for (const char* name : {"C.VAR", "CA.VAR", "CB.VAR", "CA.SCR", "CAB.SCR"}) {
      std::string renamed = name;
      renamed[0] = 'F';
      moved[renamed] = moved[name];
      moved.erase(name);
    }
    moved["MAINMENU.VAR"] = ChoiceRecord("Apps", 'P', ' ', 'C', "\\APPS", "APP", 'N') + BlankRecord() + BlankRecord() +
                            ChoiceRecord("Backup", 'P', ' ', '\xAF', kScriptDirectory, "", 'N') +
                            ChoiceRecord("Tool", 'P', ' ', 'C', "\\T", "T", 'N') + ChoiceRecord("Office", 'M');
    return moved;
  });
}

TEST_F(MenuTreeTest, NamesDifferingOnlyInCaseRefuseTheChange) {
  struct Case { const char* name; uint8_t key; const char* answer; const char* extra; const char* refused; };
  for (Case c : {Case{"delete", kF9, "y", "ca.var", "Choice C was not deleted:"},
                 Case{"move", kF7, "f", "ca.var", "Choice C could not be moved:"},
                 Case{"move onto two leftovers", kF7, "f", "fa.var", "Choice C could not be moved:"}}) {
    SCOPED_TRACE(c.name);
    World w;
    WriteTree(w.dir);
    w.dir.Write(c.extra, "the other one");
    if (std::string(c.extra) == "fa.var") w.dir.Write("FA.VAR", "leftover");
    const auto before = Files(w.dir);
    for (int i = 0; i < 2; ++i) w.console.PressExtended(kDown);
    w.console.PressExtended(c.key);
    w.console.Type(c.answer);
    w.console.Then([&] {
      EXPECT_TRUE(w.ScreenText().find(c.refused) != std::string::npos) << w.ScreenText();
      EXPECT_TRUE(w.ScreenText().find("differ only in letter case") != std::string::npos) << w.ScreenText();
      const std::string upper = std::string(c.extra) == "fa.var" ? "FA.VAR" : "CA.VAR";
      EXPECT_TRUE(w.ScreenText().find(upper) != std::string::npos && w.ScreenText().find(c.extra) != std::string::npos)
          << "the notice names both files";
    });
    w.console.Type(" ");
    RunMenuEditorIn(w);
    EXPECT_EQ(Files(w.dir), before);
  }
}

// Another program rewrote the menu while it was shown: a move or delete asks before
// it touches any file, and N leaves their menu and every file of the tree as they are.
TEST_F(MenuTreeTest, AMenuChangedOnDiskIsAskedAboutBeforeAMoveOrDeleteTouchesAFile) {
  struct Case { const char* name; uint8_t key; const char* answer; char overwrite; bool changed; };
  for (Case c : {Case{"delete, N", kF9, "y", 'N', false}, Case{"move, N", kF7, "f", 'n', false},
                 Case{"delete, Y", kF9, "y", 'Y', true}, Case{"move, Y", kF7, "f", 'y', true}}) {
    SCOPED_TRACE(c.name);
    World w;
    WriteTree(w.dir);
    const std::string theirs = MainMenu() + ChoiceRecord("Theirs", 'P');
    for (int i = 0; i < 2; ++i) w.console.PressExtended(kDown);
    std::map<std::string, std::string> before;
    w.console.Then([&] {
      w.dir.Write("MAINMENU.VAR", theirs);
      before = Files(w.dir);
    });
    w.console.PressExtended(c.key);
    w.console.Type(c.answer);
    w.console.Then([&] {
      EXPECT_NE(w.ScreenText().find("MAINMENU.VAR was changed on disk. Overwrite"), std::string::npos)
          << w.ScreenText();
      EXPECT_EQ(Files(w.dir), before) << "nothing is touched before the answer";
    });
    w.console.Press(Plain(static_cast<uint8_t>(c.overwrite)));
    if (!c.changed) w.console.Type(" ");  // the notice
    RunMenuEditorIn(w);
    if (c.changed) {
      EXPECT_FALSE(w.dir.Has("CA.SCR"));
      EXPECT_NE(w.dir.Read("MAINMENU.VAR"), theirs);
    } else {
      EXPECT_EQ(Files(w.dir), before);
    }
    EXPECT_TRUE(Hidden(w.dir).empty());
  }
}

// A move of C to F killed after the menu was saved, before the leftover put aside was removed.
TEST_F(MenuTreeTest, AnInterruptedMoveIsCompletedAtStartAndTold) {
  WriteTree(world.dir);
  const std::string moved_menu = ChoiceRecord("Apps", 'P', ' ', 'C', "\\APPS", "APP", 'N') + BlankRecord() +
                                 BlankRecord() + ChoiceRecord("Backup", 'P', ' ', '\xAF', kScriptDirectory, "", 'N') +
                                 ChoiceRecord("Tool", 'P', ' ', 'C', "\\T", "T", 'N') + ChoiceRecord("Office", 'M');
  // The journal as the move wrote it; the renames and the save are done.
  {
    PosixFileSystem& files = world.files;
    TreeChange change(files, "move of choice C to F in MAINMENU.VAR", "MAINMENU.VAR", moved_menu);
    world.dir.Write("FA.VAR", "leftover");
    change.Remove("FA.VAR");
    for (const char* name : {"C.VAR", "CA.VAR", "CB.VAR", "CA.SCR", "CAB.SCR"})
      change.Rename(name, std::string("F") + (name + 1));
    ASSERT_TRUE(change.Commit([&] { return files.WriteAtomic("MAINMENU.VAR", moved_menu) == FileError::kNone; }));
    // No Finish: the program was killed here.
  }
  ASSERT_TRUE(world.dir.Has(".tarvo-aside-FA.VAR"));
  world.console.Then([&] {
    EXPECT_TRUE(ScreenHolds("The interrupted move of choice C to F in MAINMENU.VAR was completed.")) << world.ScreenText();
    EXPECT_TRUE(ScreenHolds("Press any key to continue...")) << world.ScreenText();
    EXPECT_FALSE(world.dir.Has(".tarvo-aside-FA.VAR")) << "repaired before anything is shown";
  });
  Keys(" ");
  Run();
  EXPECT_EQ(Hidden(world.dir), std::vector<std::string>{});
  EXPECT_EQ(Menu(), moved_menu);
  EXPECT_EQ(world.dir.Read("FA.VAR"), "contents of CA.VAR");
  EXPECT_EQ(world.screen().ReadScreenText(9, 1, 10), " F. Office") << "the menu is drawn from the repaired tree";
}

// An undo that would have to write over a file made since is never reported
// done: the change stays unfinished with every file kept, tarvo3 opens the tree
// to look only, and tarvo-tree check --repair moves the file in the way into
// lost+found/ and then undoes the change.
TEST_F(MenuTreeTest, AnUndoBlockedByAFileMadeSinceIsKeptUnfinishedUntilTheTreeToolResolvesIt) {
  WriteTree(world.dir);
  const std::string old_menu = world.dir.Read("MAINMENU.VAR");
  {
    PosixFileSystem& files = world.files;
    TreeChange change(files, "move of choice C to F in MAINMENU.VAR", "MAINMENU.VAR", "not saved");
    for (const char* name : {"C.VAR", "CA.VAR", "CB.VAR", "CA.SCR", "CAB.SCR"})
      change.Rename(name, std::string("F") + (name + 1));
    // Killed after the renames, before the menu's save.
    ASSERT_TRUE(change.Commit([] { return true; }));
  }
  world.dir.Write("C.VAR", "made since");
  const auto before = Files(world.dir);
  world.console.Then([&] {
    EXPECT_TRUE(ScreenHolds("stays unfinished:")) << world.ScreenText();
    EXPECT_TRUE(ScreenHolds("C.VAR is in the way.")) << world.ScreenText();
    EXPECT_FALSE(ScreenHolds("undone")) << world.ScreenText();
    EXPECT_EQ(world.screen().ReadScreenText(25, 1, 11), " Look only:") << world.ScreenText();
  });
  // Delete, move, and a title typed over: none of them may write.
  Keys(" ");
  Press(kF9);
  Keys("Y");
  Press(kF7);
  Keys("Dxyz");
  world.console.Then([&] {
    EXPECT_EQ(world.screen().ReadScreenText(25, 1, 80), FitWidth(kLookOnlyStatus, 80))
        << "typing in a field leaves the look-only line whole";
  });
  Keys("\r");
  Run();
  EXPECT_EQ(Files(world.dir), before) << "nothing may change while the change is unfinished";

  std::istringstream in;
  std::ostringstream out, err;
  RunTreeTool({"-C", world.dir.path(), "check", "--repair"}, in, out, err);
  EXPECT_NE(out.str().find("moved C.VAR, which was in the way of the repair, to lost+found/C.VAR"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("The interrupted move of choice C to F in MAINMENU.VAR was undone."), std::string::npos)
      << out.str();
  EXPECT_EQ(world.dir.Read("lost+found/C.VAR"), "made since");
  EXPECT_EQ(world.dir.Read("C.VAR"), "contents of C.VAR");
  EXPECT_EQ(world.dir.Read("MAINMENU.VAR"), old_menu);
  EXPECT_FALSE(world.dir.Has(std::string(kTreeChangeJournal)));
}

// One writer at a time: a move finding another program's change going on waits,
// then refuses with a notice naming that program, and nothing is touched.
TEST_F(MenuTreeTest, AMoveWhileAnotherProgramChangesTheTreeIsRefusedNamingIt) {
  WriteTree(world.dir);
  const auto before = Files(world.dir);
  FaultyFileSystem files(world.files);
  files.FailAll(FileOp::kLock, Fault::kLockHeld);
  Platform platform(world.console, files);
  Down(2);
  Press(kF7);
  Keys("f");
  world.console.Then([&] {
    // The notice wraps the line to fit its window.
    EXPECT_TRUE(ScreenHolds("Another program (process 4711) is changing these menus; try again in a")) << world.ScreenText();
    EXPECT_TRUE(ScreenHolds("moment.")) << world.ScreenText();
  });
  Keys(" ");
  RunMenuEditorOn(world, platform);
  EXPECT_EQ(Files(world.dir), before);
  EXPECT_GT(files.failures(FileOp::kLock), 1) << "the move gave up without waiting";
}

// A lock file that cannot be used refuses the move, naming the file and the fix.
TEST_F(MenuTreeTest, AMoveWithALockFileThatCannotBeUsedNamesIt) {
  WriteTree(world.dir);
  ASSERT_EQ(::mkdir((world.dir.path() + "/" + std::string(kTreeLockFile)).c_str(), 0700), 0);
  const auto before = Files(world.dir);
  Down(2);
  Press(kF7);
  Keys("f");
  world.console.Then([&] {
    EXPECT_TRUE(ScreenHolds("could not be locked against other programs: .tarvo-lock is a")) << world.ScreenText();
    EXPECT_TRUE(ScreenHolds("directory, not a plain file of its own; remove it, and the next change")) << world.ScreenText();
  });
  Keys(" ");
  Run();
  EXPECT_EQ(Files(world.dir), before);
}

// A save while another program's change of the tree is going on (its lock
// held, its journal there) is refused with the lock's notice: it would meet
// files being renamed, and a repair after a power loss could take it for that
// change's own menu not written whole.
TEST_F(MenuTreeTest, ASaveWhileAnotherProgramChangesTheTreeIsRefusedNamingIt) {
  WriteTree(world.dir);
  OtherProgramsDeletion deletion(world.dir, ChoiceRecord("Apps", 'P', ' ', 'C', "\\APPS", "APP", 'N') +
                                                BlankRecord() + ChoiceRecord("Office", 'M') + BlankRecord() +
                                                ChoiceRecord("Tool", 'P', ' ', 'C', "\\T", "T", 'N'));
  const auto before = Files(world.dir);
  Keys("x\x1bY");
  world.console.Then([&] {
    EXPECT_TRUE(ScreenHolds("Another program (process " + std::to_string(::getpid()) + ") is changing these menus;"))
        << world.ScreenText();
  });
  Keys(" ");
  Run();
  EXPECT_EQ(Files(world.dir), before) << "the save went ahead";
  deletion.change.Finish();
}

// Opening a menu choice whose sub-menu has no file yet makes an empty one, but
// not while another program's change holds the tree: the name may be one that
// change is about to rename or put aside.
TEST_F(MenuTreeTest, OpeningANewSubMenuWhileAnotherProgramChangesTheTreeMakesNoFile) {
  WriteTree(world.dir);
  const std::string menu = MainMenu() + ChoiceRecord("New", 'M');  // F: a sub-menu with no file yet
  world.dir.Write("MAINMENU.VAR", menu);
  OtherProgramsDeletion deletion(world.dir, menu);
  const auto before = Files(world.dir);
  Down(5);
  Press(kF3);
  world.console.Then([&] {
    EXPECT_TRUE(ScreenHolds("Menu Level 2: NEW")) << world.ScreenText();
    EXPECT_FALSE(world.dir.Has("F.VAR")) << "an empty sub-menu was made under another program's change";
  });
  Keys("\x1b\x1b");
  Run();
  auto after = Files(world.dir);
  after.erase("tarvo.kbd");  // the hand-back to the shell
  EXPECT_EQ(after, before);
  deletion.change.Finish();
}

// A second tarvo3 on a tree another has open says so on its first screen; both may edit.
TEST_F(MenuTreeTest, ASecondEditorOnTheTreeSaysWhichProcessHasItOpen) {
  WriteTree(world.dir);
  const LockAttempt other = world.files.MarkPresence(kTreeOpenFile);
  ASSERT_TRUE(other.lock);
  world.console.Then([&] {
    EXPECT_TRUE(ScreenHolds("Another tarvo3 (process " + std::to_string(::getpid()) + ") has these menus open as well."))
        << world.ScreenText();
  });
  Keys(" ");
  Run();
  EXPECT_NE(world.screen().ReadScreenText(25, 1, 11), " Look only:") << "both may edit";
}

}  // namespace
}  // namespace tarvo::test
