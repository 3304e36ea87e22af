// The menu screen as the user sees it: whole rows, and the attributes of the
// cells that carry meaning (the field being edited, the hints).
#include <gtest/gtest.h>

#include "formats/setup_file.h"
#include "platform/cp437.h"
#include "support/menu_fixture.h"
#include "support/screen_fixture.h"
#include "support/screen_picture.h"

namespace tarvo::test {
namespace {


class MenuScreenTest : public MenuEditorTest {
 protected:
  static std::string MainMenuBytes() {
    return ChoiceRecord("Word Processing", 'M') +
           ChoiceRecord("Lotus 1-2-3", 'P', 'Y', 'C', "\\LOTUS", "LOTUS", 'N', "SECRET") +
           ChoiceRecord("Backup", 'P', 'N', '\xAF', std::string(18, '\xAF'), "", 'N') + BlankRecord() +
           ChoiceRecord("Undecided");
  }
  void WriteMainMenu() { world.dir.Write("MAINMENU.VAR", MainMenuBytes()); }
};

TEST_F(MenuScreenTest, MainMenuShowsEveryKindOfChoice) {
  WriteMainMenu();
  Run();
  // No Return column on the main menu; row 25 shows the field editor's mode.
  EXPECT_EQ(Picture(world.screen()), Rows(R"(
┌─────────────────────────────────Main Menu──────────────────── 01-05-1990 ────┐
│       Selection Title       Password M Drive  Directory      Command     P   │
└──────────────────────────────────────────────────────────────────────────────┘
 A. Word Processing                    MENU...................................
 B. Lotus 1-2-3               ******   P C \LOTUS              LOTUS       N
 C. Backup                             SCRIPT.................................
 D.
 E. Undecided
 F.
 G.
 H.
 I.
 J.
 K.
 L.
 M.
 N.
 O.
 P.
 Q.
 R.
 S.
 T.
    Esc: Exit/Save   F1: Help   F3: Sub-Menu/Script   F7: Move   F9: Delete
                                                                 Insert
)"));

  // The title field of choice A is being edited: it and its header label are highlighted.
  const AttrLegend legend = {{kMenuAttr, 'm'}, {kFieldAttr, 'F'}, {PackColor(15, 4), 'E'}};
  EXPECT_EQ(AttrPicture(world.screen(), legend, 2, 5, 1, 79), Rows(R"(
mmmmmmmmFFFFFFFFFFFFFFFmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmFFFFFFFFFFFFFFFFFFFFFFFFFmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
)"));
  // The title in the Error/Action colours, the frame around it in the menu's.
  EXPECT_EQ(AttrPicture(world.screen(), legend, 1, 1, 34, 44), "mEEEEEEEEEm");
}

TEST_F(MenuScreenTest, HintsFollowTheCurrentChoice) {
  struct Case { int downs; int f3, sub_menu, script, f7, f9; };
  // A: a titled menu choice; B: a titled program choice; D: empty; E: titled, undecided.
  for (Case c : {Case{0, kBright, kBright, kDim, kBright, kBright}, Case{1, kBright, kDim, kBright, kBright, kBright},
                 Case{3, kDim, kDim, kDim, kDim, kDim}, Case{4, kBright, kDim, kBright, kBright, kBright}}) {
    SCOPED_TRACE(c.downs);
    World w;
    w.dir.Write("MAINMENU.VAR", MainMenuBytes());
    for (int i = 0; i < c.downs; ++i) w.console.PressExtended(scan::kDown);
    RunMenuEditorIn(w);
    auto attr = [&](int column) { return w.screen().At(24, column).attr; };
    EXPECT_EQ(attr(33), c.f3);
    EXPECT_EQ(attr(37), c.sub_menu);
    EXPECT_EQ(attr(46), c.script);
    EXPECT_EQ(attr(45), kDim) << "the slash is always dim";
    EXPECT_EQ(attr(56), c.f7);
    EXPECT_EQ(attr(67), c.f9);
    EXPECT_EQ(attr(22), kBright) << "help";
    EXPECT_EQ(attr(15), kDim) << "nothing changed yet";
  }
}

TEST_F(MenuScreenTest, AnUntitledChoiceWithOnlyAPasswordLightsF9AndF7ButNotF3) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Apps", 'M') + ChoiceRecord("", ' ', ' ', ' ', "", "", ' ', ""));
  // A password alone is not stored for an untitled choice, so type one.
  Down();
  Tab();
  Keys("pw");
  Down();
  Press(scan::kUp);  // back up to B's password column
  Run();
  EXPECT_EQ(Attr(24, 33), kDim);
  EXPECT_EQ(Attr(24, 56), kBright);
  EXPECT_EQ(Attr(24, 67), kBright);
}

TEST_F(MenuScreenTest, WithTwentyTitledChoicesTheF7HintStaysDim) {
  std::string bytes;
  for (int i = 0; i < 20; ++i) bytes += ChoiceRecord("Choice " + std::to_string(i + 1), 'P');
  world.dir.Write("MAINMENU.VAR", bytes);
  Down(5);
  Run();
  EXPECT_EQ(Attr(24, 56), kDim);
  EXPECT_EQ(Attr(24, 67), kBright);
}

TEST_F(MenuScreenTest, SubMenuLevelsShowTheirTitleAndColumns) {
  world.dir.Write("D.VAR", ChoiceRecord("Editor", 'P', 'Y', 'C', "\\ED", "ED", 'N'));
  world.dir.Write("DE.VAR", ChoiceRecord("Viewer", 'P', 'N', 'C', "\\V", "V", 'Y'));
  world.dir.Write("tarvo.tmp", "Word Processing\r\nTools\r\n");
  Run("D");
  // The title from column 25: (79 - 29) / 2; Parameter and Return both shown.
  EXPECT_EQ(Picture(world.screen(), 1, 4), Rows(R"(
┌───────────────────────Menu Level 2: WORD PROCESSING────────── 01-05-1990 ────┐
│       Selection Title       Password M Drive  Directory      Command     P R │
└──────────────────────────────────────────────────────────────────────────────┘
 A. Editor                             P C \ED                 ED          N Y
)"));
}

TEST_F(MenuScreenTest, LowestLevelHidesTheKindHeader) {
  world.dir.Write("DE.VAR", ChoiceRecord("Viewer", 'P', 'N', 'C', "\\V", "V", 'Y'));
  world.dir.Write("tarvo.tmp", "Word\r\nTools\r\n");
  Run("DE");
  // 19 characters: (79 - 19) / 2 = 30.
  EXPECT_EQ(Picture(world.screen(), 1, 2), Rows(R"(
┌────────────────────────────Menu Level 3: TOOLS─────────────── 01-05-1990 ────┐
│       Selection Title       Password   Drive  Directory      Command     P R │
)"));
}

// The status line of the very first screen, in the Error/Action colours of the
// setup file: S the line's own colours, B a hint that applies, D one that does not.
TEST_F(MenuScreenTest, FirstScreenPaintsTheStatusLineInTheSetupColours) {
  ColorScheme colors = DefaultColors(7);
  colors.Foreground(ScreenElement::kErrorAction) = 11;  // light cyan on red
  colors.Background(ScreenElement::kErrorAction) = 4;
  world.dir.Write("tarvo.cfg", PackSetupRecord(MenuEditorSetupDefaults(), colors));
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Editor", 'P', ' ', 'C', "\\ED", "ED", 'N'));
  Run();
  EXPECT_EQ(world.Row(24), "    Esc: Exit/Save   F1: Help   F3: Sub-Menu/Script   F7: Move   F9: Delete     ");
  const std::string expected =
      "SSSSSSSSSSSSSDDDDDDBBBBBBBBBBBSSBBBDDDDDDDDDDBBBBBBSSSBBBBBBBBBBBBBBBBBBBBBBBBSS";
  std::string seen;
  for (int c = 1; c <= 80; ++c) {
    const int a = Attr(24, c);
    seen += a == PackColor(11, 4) ? 'S' : a == PackColor(15, 4) ? 'B' : a == PackColor(7, 4) ? 'D' : '?';
  }
  EXPECT_EQ(seen, expected);
}

// The first window of a run is an empty box whose title is wider than the box:
// F1 at a prompt shows it, and closing it must leave the screen as it was.
TEST_F(MenuScreenTest, FirstHelpWindowAtAPromptLeavesNothingBehind) {
  struct Case { const char* prompt; std::vector<Key> keys; const char* asking; };
  const Case cases[] = {
      {"save", {Plain('x'), Plain(27)}, "Save changes (Y/N)? "},
      {"move", {Extended(scan::kF7)}, "Enter the letter A-T"},  // on choice A
      {"delete", {Extended(scan::kF9)}, "(Y/N)?"},              // on choice A
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    World w;
    w.dir.Write("MAINMENU.VAR", MainMenuBytes());
    std::string before, prompt, during, after, row_g;
    for (const Key& k : c.keys) w.console.Press(k);
    w.console.Then([&] {
      before = Picture(w.screen());
      prompt = w.Row(25);
    });
    w.console.PressExtended(scan::kF1);  // no help text yet, so the empty box
    w.console.Then([&] { during = Picture(w.screen(), 10, 12); });
    w.console.Type(" ");  // closes the window; the prompt waits on
    w.console.Then([&] {
      after = Picture(w.screen());
      row_g = Picture(w.screen(), 10, 10);
    });
    RunMenuEditorIn(w);
    EXPECT_NE(prompt.find(c.asking), std::string::npos) << prompt;
    // The title is wider than the box: it stands over the frame's top row.
    EXPECT_EQ(during, Rows(R"(
 G.                              Help Window
 H.                                 │    │
 I.                                 └────┘
)"));
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(after, before);
    EXPECT_EQ(row_g, " G.");
  }
}

// Space twice in the Kind column of a main-menu program choice redraws its row:
// the main menu has no Return column, so nothing may appear under its blank header.
TEST_F(MenuScreenTest, KindToggleOnTheMainMenuShowsNoReturnValue) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Lister", 'P', 'N', 'C', "\\BIN", "LS", 'Y'));
  std::string seen;
  Tab(2);  // to the Kind column
  Keys(" ");
  Keys(" ");
  world.console.Then([&] { seen = Picture(world.screen(), 2, 4); });
  Run();
  EXPECT_EQ(seen, Rows(R"(
│       Selection Title       Password M Drive  Directory      Command     P   │
└──────────────────────────────────────────────────────────────────────────────┘
 A. Lister                             P C \BIN                LS          Y
)"));
  EXPECT_EQ(world.screen().At(4, 78).ch, ' ');
}

// A command typed past its column goes on in the script editor, the blank that
// filled the column included.
TEST_F(MenuScreenTest, CommandOverflowKeepsTheSpaceTypedIntoTheLastCell) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Greeting", 'P', ' ', 'C', "\\", "", 'N'));
  std::string seen;
  Tab(5);  // Title, Password, Kind, Drive, Directory: to the empty Command
  Keys("echo Hello from");
  world.console.Then([&] { seen = Picture(world.screen(), 4, 7); });
  Keys("\x1b");
  Keys("Y");
  Run();
  EXPECT_EQ(seen, Rows(R"(
 A. C:
 B. cd \
 C. echo Hello from
 D.
)"));
  EXPECT_EQ(world.dir.Read("A.SCR"), "C:\r\ncd \\\r\necho Hello from\r\n");
}

// The menu screen of each level as its drawing routines leave it, before any
// key: no clock yet on row 1, and the current field lit with its column's label.
TEST(MenuScreenDrawing, EachLevelShowsItsTitleColumnsAndCurrentField) {
  struct Case {
    int level;
    const char* path_title;
    std::string menu;
    int cursor_index;
    const char* rows;   // rows 1 to 4
    const char* lit;    // row 2's attributes over row 4's, columns 1 to 79: F the field colours
  };
  const Case cases[] = {
      {0, "", ChoiceRecord("Lister", 'P', 'N', 'C', "\\BIN", "LS", 'Y'), IndexOf(1, kTitleColumn), R"(
┌─────────────────────────────────Main Menu────────────────────────────────────┐
│       Selection Title       Password M Drive  Directory      Command     P   │
└──────────────────────────────────────────────────────────────────────────────┘
 A. Lister                             P C \BIN                LS          Y
)", R"(
mmmmmmmmFFFFFFFFFFFFFFFmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmFFFFFFFFFFFFFFFFFFFFFFFFFmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
)"},
      {1, "Word Processing", ChoiceRecord("Editor", 'P', 'Y', 'C', "\\ED", "ED", 'N'), IndexOf(1, kCommandColumn), R"(
┌───────────────────────Menu Level 2: WORD PROCESSING──────────────────────────┐
│       Selection Title       Password M Drive  Directory      Command     P R │
└──────────────────────────────────────────────────────────────────────────────┘
 A. Editor                             P C \ED                 ED          N Y
)", R"(
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmFFFFFFFmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmFFFFFFFFFFFmmmmm
)"},
      {2, "Tools", ChoiceRecord("Viewer", 'P', 'N', 'C', "\\V", "V", 'Y'), IndexOf(1, kPasswordColumn), R"(
┌────────────────────────────Menu Level 3: TOOLS───────────────────────────────┐
│       Selection Title       Password   Drive  Directory      Command     P R │
└──────────────────────────────────────────────────────────────────────────────┘
 A. Viewer                             P C \V                  V           Y N
)", R"(
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmFFFFFFFFmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmFFFFFFFFmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    MenuScreen menu;
    menu.Draw(c.menu, c.level, c.path_title, c.cursor_index);
    EXPECT_EQ(Picture(menu.screen(), 1, 4), Rows(c.rows));
    const AttrLegend legend = {{kMenuAttr, 'm'}, {kFieldAttr, 'F'}};
    EXPECT_EQ(AttrPicture(menu.screen(), legend, 2, 2, 1, 79) + "\n" + AttrPicture(menu.screen(), legend, 4, 4, 1, 79),
              Rows(c.lit));
  }
}

}  // namespace
}  // namespace tarvo::test
