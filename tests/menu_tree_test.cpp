// The menu tree: descending into sub-menus and back, building a tree of three
// levels, and moving and deleting choices together with the files below them.
#include <gtest/gtest.h>

#include <map>

#include "menuedit/delete_choice.h"
#include "support/faulty_file_system.h"
#include "support/menu_fixture.h"

namespace tarvo::test {
namespace {

constexpr uint8_t kDown = 80, kUp = 72, kF3 = 61, kF7 = 65, kF9 = 67;

const std::string kScriptDirectory(18, '\xAF');

class MenuTreeTest : public MenuEditorTest {
 protected:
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
};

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

TEST_F(MenuTreeTest, DeletingTheLastChoiceOfASubMenuDeletesItsFile) {
  world.dir.Write("D.VAR", ChoiceRecord("Only", 'P'));
  Press(kF9);
  Keys("y");
  Run("D");
  EXPECT_FALSE(world.files.Exists("D.VAR"));
}

}  // namespace
}  // namespace tarvo::test
