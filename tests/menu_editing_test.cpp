// Editing one menu: typing into the columns, the cursor's way across them, the
// two-answer columns, and leaving through the save prompt. What is on disk
// afterwards is compared byte for byte with records written from the layout.
#include <gtest/gtest.h>

#include "support/faulty_file_system.h"
#include "support/keys.h"
#include "support/menu_fixture.h"

namespace tarvo::test {
namespace {

using scan::kDown;
using scan::kF1;
using scan::kShiftTab;
using scan::kUp;

// The columns of a row in the field colours.
std::vector<int> MarkedIn(const TextScreen& screen, int row) {
  std::vector<int> columns;
  for (int c = 1; c <= kScreenColumns; ++c)
    if (screen.At(row, c).attr == kFieldAttr) columns.push_back(c);
  return columns;
}

class MenuEditingTest : public MenuEditorTest {
 protected:
  std::string Menu() { return world.dir.Read("MAINMENU.VAR"); }
  // Columns of a row that show the field highlight.
  std::vector<int> Marked(int row) { return MarkedIn(world.screen(), row); }
};

TEST_F(MenuEditingTest, TypingATitleAndSavingWritesTheRecord) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Apps", 'M'));
  Down(3);
  Keys("Games");
  Keys("\x1b");  // leave the level
  Keys("y");     // "Save changes"
  auto ended = Run();
  ASSERT_TRUE(ended);
  EXPECT_EQ(Menu(), ChoiceRecord("Apps", 'M') + BlankRecord() + BlankRecord() + ChoiceRecord("Games"));
  EXPECT_EQ(HandedBack(), "S");
}

// F3 opens a choice only from its fields: at a question it is only an answer
// (No), and a choice of no kind stays so, on the screen and on the disk.
TEST_F(MenuEditingTest, F3AtAQuestionLeavesTheChoiceItsKind) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("One"));
  Press(scan::kF9);  // "Delete menu choice A ( / )?"
  Press(scan::kF3);  // answers No
  world.console.Then([this] { EXPECT_EQ(world.screen().ReadScreenText(4, 40, 1), " "); });
  Keys("s\x1by");
  ASSERT_TRUE(Run());
  EXPECT_EQ(Menu(), ChoiceRecord("Ones"));
}

TEST_F(MenuEditingTest, SavePromptAnswers) {
  struct Case { const char* name; std::vector<Key> answer; bool saved; bool leaves; };
  const std::string before = ChoiceRecord("Apps", 'M');
  for (const Case& c : {Case{"Y", {Plain('Y')}, true, true}, Case{"y", {Plain('y')}, true, true},
                        Case{"N", {Plain('N')}, false, true}, Case{"Enter", {Plain(13)}, false, true},
                        Case{"other key", {Plain('x')}, false, true}, Case{"F9", {Extended(scan::kF9)}, false, true},
                        Case{"Escape", {Plain(27)}, false, false}}) {
    SCOPED_TRACE(c.name);
    World w;
    w.dir.Write("MAINMENU.VAR", before);
    w.console.Type("Office");  // appended to the title: insert mode, cursor after the text
    w.console.Type("\x1b");
    for (Key k : c.answer) w.console.Press(k);
    auto ended = RunMenuEditorIn(w);
    EXPECT_EQ(ended.has_value(), c.leaves);
    EXPECT_EQ(w.dir.Read("MAINMENU.VAR"), c.saved ? ChoiceRecord("AppsOffice", 'M') : before);
    if (!c.leaves) {
      EXPECT_EQ(w.screen().ReadScreenText(25, 1, 60), std::string(60, ' ')) << "the prompt is taken away";
      EXPECT_EQ(w.screen().At(24, 15).attr, kBright) << "still marked changed";
    }
  }
}

TEST_F(MenuEditingTest, EscapeWithoutChangesLeavesAtOnce) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Apps", 'M'));
  Keys("\x1b");
  ASSERT_TRUE(Run());
  EXPECT_EQ(HandedBack(), "S");
  EXPECT_EQ(Menu(), ChoiceRecord("Apps", 'M'));
}

TEST_F(MenuEditingTest, ClearingATitleKeepsTheStoredTitleButMarksTheMenuChanged) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Apps", 'M'));
  Keys("\x04");  // Ctrl-D clears the field
  Down();
  Run();
  EXPECT_EQ(world.screen().ReadScreenText(4, 5, 25), "Apps" + std::string(21, ' '));
  EXPECT_EQ(Attr(24, 15), kBright) << "the save hint lit";
}

TEST_F(MenuEditingTest, EmptyDriveAndDirectoryGetDefaultsWithoutMarkingAChange) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Tool", 'P', ' ', ' ', "", "RUN"));
  Tab(3);  // Password, Kind (its window), Drive
  Tab(2);  // Directory, Command
  Keys("\x1b");
  ASSERT_TRUE(Run()) << "no save prompt: nothing changed";
  EXPECT_EQ(world.screen().ReadScreenText(4, 42, 3), "C \\");
  EXPECT_EQ(Menu(), ChoiceRecord("Tool", 'P', ' ', ' ', "", "RUN"));
}

// Where the cursor lands after a walk: the cells marked in the field colours on
// its row (on row 2, the column header's label), and no choice row but its own marked.
struct CursorWalk {
  const char* name;
  const char* menu;  // "" for the main menu
  std::string records;
  const char* keys;
  int row;
  std::vector<int> marked;
  const char* shown = "";  // a text the screen then holds, if any
};

std::vector<int> Columns(int first, int last) {
  std::vector<int> columns;
  for (int c = first; c <= last; ++c) columns.push_back(c);
  return columns;
}

TEST(MenuCursorWalk, PastHiddenColumnsAndRoundTheEnds) {
  const CursorWalk walks[] = {
      // Main menu: Next from Parameter (7) goes to the next choice's Title, never to Return (8).
      {"NextFromParameterOfTheMainMenu",
       "",
       ChoiceRecord("One", 'P', 'N', 'C', "\\", "X", 'N') + ChoiceRecord("Two", 'P'),
       "\t\t\t\t\t\t\t",
       5,
       Columns(5, 29)},
      // From choice A back to choice T's Parameter, since Return is hidden on the
      // main menu: its window opens above row 23, and the P header is lit.
      {"ShiftTabFromTheFirstChoice", "", ChoiceRecord("One", 'P'), "<STab>", 2, {76},
       "Do you want Variable Parameter Passing?  Yes  No"},
      {"DownFromChoiceTToChoiceA", "", ChoiceRecord("One", 'P'), "<Up><Down>", 4, Columns(5, 29)},
      // Level 3: Tab from Password goes past the hidden Kind to Drive.
      {"PastTheKindOfTheLowestLevel", "DE", ChoiceRecord("Viewer", 'P', 'N', 'C', "\\V", "V", 'N'), "\t\t", 4, {42}},
  };
  for (const CursorWalk& walk : walks) {
    SCOPED_TRACE(walk.name);
    World world;
    world.dir.Write(std::string(walk.menu[0] ? walk.menu : "MAINMENU") + ".VAR", walk.records);
    PressKeys(world.console, walk.keys);
    RunMenuEditorIn(world, walk.menu);
    EXPECT_EQ(MarkedIn(world.screen(), walk.row), walk.marked);
    for (int row = 4; row <= 23; ++row) {
      if (row != walk.row) {
        EXPECT_TRUE(MarkedIn(world.screen(), row).empty()) << "row " << row;
      }
    }
    if (*walk.shown) {
      EXPECT_TRUE(ScreenHolds(world.screen(), walk.shown));
    }
  }
}

TEST_F(MenuEditingTest, KindColumnOfAnUndecidedChoiceStoresProgramWithoutLightingTheSaveHint) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Tool"));
  Tab(2);  // to Kind: its window opens and shows Program
  Tab();   // leave it at once
  Run();
  EXPECT_EQ(world.screen().At(4, 40).ch, 'P');
  EXPECT_EQ(Attr(24, 15), kDim) << "save hint dim";
}

TEST_F(MenuEditingTest, KindToggleKeys) {
  struct Case { const char* keys; bool menu; bool changed; };
  for (Case c : {Case{" ", true, true}, Case{"  ", false, false}, Case{"m", true, true}, Case{"y", true, true},
                 Case{"mp", false, false}, Case{"n", false, false}, Case{"x", false, false}}) {
    SCOPED_TRACE(c.keys);
    World w;
    w.dir.Write("MAINMENU.VAR", ChoiceRecord("Tool", 'P'));
    w.console.Type("\t\t");
    w.console.Type(c.keys);
    w.console.Type("\x1b");  // leaves the column and the level
    w.console.Type("y");     // saves when asked
    auto ended = RunMenuEditorIn(w);
    ASSERT_TRUE(ended);
    EXPECT_EQ(w.dir.Read("MAINMENU.VAR"), ChoiceRecord("Tool", c.menu ? 'M' : 'P'))
        << (c.changed ? "saved at the prompt" : "no prompt, nothing written");
  }
}

TEST_F(MenuEditingTest, ParameterColumnIgnoresMenuLetters) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Tool", 'P', ' ', 'C', "\\", "T", 'N'));
  Tab(6);
  Keys("m");
  Run();
  EXPECT_EQ(world.screen().At(4, 76).ch, 'N');
}

TEST_F(MenuEditingTest, SelectionWindowOpensBelowUpToChoiceMAndAboveFromChoiceN) {
  std::string bytes;
  for (int i = 0; i < 14; ++i) bytes += ChoiceRecord("C" + std::to_string(i + 1), 'P');
  world.dir.Write("MAINMENU.VAR", bytes);
  World other;
  other.dir.Write("MAINMENU.VAR", bytes);

  Down(12);  // M, row 16
  Tab(2);
  Run();
  EXPECT_EQ(world.screen().At(17, 1).ch, 218) << "frame from row 17";
  EXPECT_EQ(world.screen().At(22, 1).ch, 192) << "to row 22";
  EXPECT_EQ(world.screen().At(23, 2).attr, 8) << "shadow on row 23";
  EXPECT_EQ(world.screen().At(17, 40).ch, 24) << "arrow up at the column";

  for (int i = 0; i < 13; ++i) other.console.PressExtended(kDown);  // N, row 17
  other.console.Type("\t\t");
  RunMenuEditorIn(other);
  EXPECT_EQ(other.screen().At(11, 1).ch, 218);
  EXPECT_EQ(other.screen().At(16, 1).ch, 192);
  EXPECT_EQ(other.screen().At(16, 40).ch, 25) << "arrow down on the bottom frame line";
  EXPECT_NE(other.screen().At(17, 2).attr, 8) << "no shadow";
}

TEST_F(MenuEditingTest, ParameterToReturnKeepsTheWindowOnASubMenu) {
  world.dir.Write("D.VAR", ChoiceRecord("Tool", 'P', 'N', 'C', "\\", "T", 'N'));
  Tab(6);  // Parameter
  Tab();   // Return, same window
  Run("D");
  EXPECT_EQ(world.screen().ReadScreenText(5, 40, 21), " Return to Main Menu ");
  EXPECT_EQ(world.screen().At(5, 78).ch, 24);
  EXPECT_EQ(world.screen().At(5, 76).ch, 196) << "the old arrow wiped";
}

TEST_F(MenuEditingTest, EmptyReturnOpensOnTheSetupDefault) {
  for (const char* setting : {"1", "0"}) {
    SCOPED_TRACE(setting);
    World w;
    std::string cfg = std::string(64, ' ') + "2 11" + setting + "155 157 154 152 151 152 ";
    w.dir.Write("tarvo.cfg", cfg);
    w.dir.Write("D.VAR", ChoiceRecord("Tool", 'P', ' ', 'C', "\\", "T", 'N'));
    w.console.Type("\t\t\t\t\t\t\t");  // to Return
    RunMenuEditorIn(w, "D");
    EXPECT_EQ(w.screen().At(4, 78).ch, std::string(setting) == "1" ? 'Y' : 'N');
  }
}

TEST_F(MenuEditingTest, PasswordIsNeverOnTheScreen) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Tool", 'P'));
  // Characters the menu screen never shows otherwise.
  bool seen = false;
  auto look = [&] {
    for (int r = 1; r <= 25; ++r)
      if (world.screen().RowBytes(r).find_first_of("~{}") != std::string::npos) seen = true;
  };
  auto key = [&](auto press) {
    press();
    world.console.Then(look);
  };
  key([&] { Tab(); });
  for (char c : std::string("~{}")) key([&] { Keys(std::string(1, c)); });
  key([&] { Press(kF1); });   // the help window over the field
  key([&] { Keys(" "); });  // closes it
  key([&] { Down(); });     // leave the field
  key([&] { Press(kUp); });   // and come back to it
  key([&] { Keys("\x1b"); });
  key([&] { Keys("y"); });
  ASSERT_TRUE(Run());
  EXPECT_FALSE(seen);
  EXPECT_EQ(Menu(), ChoiceRecord("Tool", 'P', ' ', ' ', "", "", ' ', "~{}"));
}

TEST_F(MenuEditingTest, HelpShowsTheColumnsTextAndPutsTheScreenBack) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Tool", 'P'));
  Run();
  const std::string before = world.ScreenText();
  World w;
  w.dir.Write("MAINMENU.VAR", ChoiceRecord("Tool", 'P'));
  w.console.PressExtended(kF1);
  w.console.Then([&] { EXPECT_TRUE(w.ScreenText().find("SELECTION TITLE") != std::string::npos); });
  w.console.Type("q");
  RunMenuEditorIn(w);
  EXPECT_EQ(w.ScreenText(), before);
}

TEST_F(MenuEditingTest, FilledCommandOnATitledChoiceOpensItsScript) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Tool", 'P', ' ', 'C', "\\", ""));
  Tab(5);
  Keys("ABCDEFGHIJK");  // 11 characters fill the Command column
  Run();
  EXPECT_TRUE(ScreenHolds(" *** SCRIPT:  Tool *** ")) << world.ScreenText();
}

TEST_F(MenuEditingTest, ChoosingProgramAgainRestoresTheChoicesColumns) {
  // A sub-menu, where the Return column is shown too.
  world.dir.Write("D.VAR", ChoiceRecord("Tool", 'P', 'Y', 'C', "\\T", "RUN", 'N'));
  Tab(2);
  Keys(" ");  // Menu: the menu text over the program columns
  world.console.Then([&] { EXPECT_EQ(world.screen().ReadScreenText(4, 40, 39), "MENU" + std::string(35, '.')); });
  Keys(" ");  // Program again
  Run("D");
  EXPECT_EQ(world.screen().ReadScreenText(4, 40, 39),
            "P C \\T                  RUN         N Y");
}

TEST_F(MenuEditingTest, ComingOntoAScriptChoiceTakesTheHeaderHighlightAway) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Tool", 'P') +
                                      ChoiceRecord("Backup", 'P', 'N', '\xAF', std::string(18, '\xAF'), "", 'N'));
  Down();
  Run();
  EXPECT_EQ(Attr(2, 9), kMenuAttr) << "the Title label is not highlighted after Down onto a script choice";
  EXPECT_EQ(Attr(5, 5), kFieldAttr);
}

// A save that fails must neither lose the user's changes nor the file on disk:
// every way a write fails, met at the save prompt or on the way down to a
// sub-menu, leaves the former file, tells the user, and keeps the editor on the
// menu with the edit; the next save, when the disk takes it, writes the edit.
TEST_F(MenuEditingTest, EveryWayASaveFailsLeavesTheFormerFileAndTheEdit) {
  struct Case {
    const char* leaving;
    std::vector<Key> keys;
  };
  const Case routes[] = {{"save prompt", {Plain(27), Plain('y')}}, {"F3 to a sub-menu", {Extended(scan::kF3)}}};
  for (const Case& route : routes) {
    for (Fault fault : {Fault::kCannotCreate, Fault::kDiskFull, Fault::kRenameFails}) {
      SCOPED_TRACE(testing::Message() << route.leaving << ", fault " << static_cast<int>(fault));
      World w;
      w.dir.Write("MAINMENU.VAR", ChoiceRecord("Apps", 'M'));
      FaultyFileSystem files(w.files);
      files.FailNth(FileOp::kWriteAtomic, 1, fault);
      Platform platform(w.console, files);
      w.console.Type("X");
      for (const Key& k : route.keys) w.console.Press(k);  // the save is refused
      bool told = false;
      std::string former;
      w.console.Then([&] {
        former = w.dir.Read("MAINMENU.VAR");
        told = test::ScreenHolds(w.screen(), "Unable to save the menu MAINMENU.VAR.");
      });
      w.console.Type(" ");  // closes the notice
      std::string title, edit;
      int changed_mark = 0;
      w.console.Then([&] {
        title = w.screen().ReadScreenText(1, 35, 9);
        edit = w.screen().ReadScreenText(4, 5, 5);
        changed_mark = w.screen().At(24, 15).attr;
      });
      w.console.Type("\x1by");  // again: now it works
      auto ended = RunMenuEditorOn(w, platform);
      EXPECT_EQ(former, ChoiceRecord("Apps", 'M'));
      EXPECT_TRUE(told);
      EXPECT_EQ(title, "Main Menu") << "still on the menu";
      EXPECT_EQ(edit, "AppsX") << "the edit stays on the screen";
      EXPECT_EQ(changed_mark, kBright) << "still marked changed";
      EXPECT_EQ(files.failures(FileOp::kWriteAtomic), 1);
      ASSERT_TRUE(ended);
      EXPECT_EQ(w.dir.Read("MAINMENU.VAR"), ChoiceRecord("AppsX", 'M'));
    }
  }
}

// Another program changed the menu file while it was edited here: the save asks
// before it writes over that, and N keeps both the file and the edits.
TEST_F(MenuEditingTest, AMenuChangedOnDiskIsWrittenOverOnlyAfterYes) {
  struct Case {
    const char* name;
    std::optional<std::string> theirs;  // what the other program left; none: it removed the file
    char answer;                        // 0: no question is expected
  };
  const std::string before = ChoiceRecord("Apps", 'M');
  const std::string mine = ChoiceRecord("AppsX", 'M');
  const std::string question = "MAINMENU.VAR was changed on disk. Overwrite (Y/N)? ";
  for (const Case& c : {Case{"Y", ChoiceRecord("Theirs", 'M'), 'Y'}, Case{"y", ChoiceRecord("Theirs", 'M'), 'y'},
                        Case{"N", ChoiceRecord("Theirs", 'M'), 'N'}, Case{"Escape", ChoiceRecord("Theirs", 'M'), 27},
                        Case{"removed, then Y", std::nullopt, 'Y'},
                        Case{"the same bytes written again", before, 0}}) {
    SCOPED_TRACE(c.name);
    World w;
    w.dir.Write("MAINMENU.VAR", before);
    w.console.Type("X");
    w.console.Then([&] {
      if (c.theirs)
        w.dir.Write("MAINMENU.VAR", *c.theirs);
      else
        std::remove((w.dir.path() + "/MAINMENU.VAR").c_str());
    });
    w.console.Type("\x1b");
    std::vector<int> save_prompt_attrs, attrs;
    std::string shown;
    w.console.Then([&] { save_prompt_attrs = {w.screen().At(25, 18).attr, w.screen().At(25, 24).attr}; });
    w.console.Type("y");
    if (c.answer) {
      w.console.Then([&] {
        shown = w.screen().RowBytes(25).substr(3, question.size() + 1);
        attrs = {w.screen().At(25, 4 + 45).attr, w.screen().At(25, 4 + static_cast<int>(question.size())).attr};
      });
      w.console.Press(Plain(static_cast<uint8_t>(c.answer)));
    }
    auto ended = RunMenuEditorIn(w);
    const bool yes = c.answer == 0 || c.answer == 'Y' || c.answer == 'y';
    EXPECT_EQ(ended.has_value(), yes) << "N goes on editing";
    EXPECT_EQ(w.dir.Read("MAINMENU.VAR"), yes ? mine : *c.theirs);
    if (c.answer) {
      EXPECT_EQ(shown, question + "\xDB");
      EXPECT_EQ(attrs, save_prompt_attrs) << "the Y and the blinking cell as at the save prompt";
    }
    if (!yes) {
      EXPECT_EQ(w.screen().ReadScreenText(4, 5, 5), "AppsX") << "the edit stays on the screen";
      EXPECT_EQ(w.screen().At(24, 15).attr, kBright) << "still marked changed";
    }
  }
}

TEST_F(MenuEditingTest, AZeroFilledMenuShowsNoTitledChoice) {
  world.dir.Write("MAINMENU.VAR", std::string(kMenuFileBytes, '\0'));
  std::vector<std::string> titles;
  world.console.Then([&] {
    for (int row = 4; row <= 23; ++row) titles.push_back(world.screen().ReadScreenText(row, 5, 25));
  });
  Keys("\x1b");
  auto ended = Run();
  EXPECT_TRUE(ended) << "nothing to save: Escape leaves at once";
  EXPECT_EQ(titles, std::vector<std::string>(20, std::string(25, ' ')));
}

}  // namespace
}  // namespace tarvo::test
