// The menu screen as the user sees it: whole rows, and the attributes of the
// cells that carry meaning (the field being edited, the hints).
#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "shared/setup_file.h"
#include "support/menu_fixture.h"

namespace tarvo::test {
namespace {

std::string Pad(const std::string& s, size_t n) {
  std::string out = s.substr(0, n);
  out.resize(n, ' ');
  return out;
}
std::string Line(const char* utf8_char, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += utf8_char;
  return out;
}

constexpr int kMenuAttr = 0x1F;   // bright white on blue, the default Menu Windows colours
constexpr int kFieldAttr = 0x71;  // blue on white
constexpr int kBright = 0x4F, kDim = 0x47;

class MenuScreenTest : public MenuEditorTest {
 protected:
  static std::string MainMenuBytes() {
    return ChoiceRecord("Word Processing", 'M') +
           ChoiceRecord("Lotus 1-2-3", 'P', 'Y', 'C', "\\LOTUS", "LOTUS", 'N', "SECRET") +
           ChoiceRecord("Backup", 'P', 'N', '\xAF', std::string(18, '\xAF'), "", 'N') + BlankRecord() +
           ChoiceRecord("Undecided");
  }
  void WriteMainMenu() { world.dir.Write("MAINMENU.VAR", MainMenuBytes()); }
  std::string HeaderRow(int level) {
    std::string header = "Selection Title       Password M Drive  Directory      Command     P R";
    if (level == 0) header[69] = ' ';
    if (level == 2) header[31] = ' ';
    return "│" + std::string(7, ' ') + header + " │";
  }
};

TEST_F(MenuScreenTest, MainMenuShowsEveryKindOfChoice) {
  WriteMainMenu();
  Run();
  EXPECT_EQ(world.Row(1), "┌" + Line("─", 33) + "Main Menu" + Line("─", 20) + " 01-05-1990 " + Line("─", 4) + "┐");
  EXPECT_EQ(world.Row(2), HeaderRow(0));
  EXPECT_EQ(world.Row(3), "└" + Line("─", 78) + "┘");
  EXPECT_EQ(world.Row(4), " A. " + Pad("Word Processing", 25) + " " + Pad("", 8) + " MENU" + std::string(35, '.') + "  ");
  EXPECT_EQ(world.Row(5), " B. " + Pad("Lotus 1-2-3", 25) + " ****** " + "  P C " + Pad("\\LOTUS", 18) + "  " +
                              Pad("LOTUS", 11) + " N    ")
      << "no Return column on the main menu";
  EXPECT_EQ(world.Row(6), " C. " + Pad("Backup", 25) + " " + Pad("", 8) + " SCRIPT" + std::string(33, '.') + "  ");
  EXPECT_EQ(world.Row(7), " D." + std::string(77, ' '));
  EXPECT_EQ(world.Row(8), " E. " + Pad("Undecided", 25) + " " + Pad("", 8) + std::string(42, ' '));
  EXPECT_EQ(world.Row(23), " T." + std::string(77, ' '));
  EXPECT_EQ(world.Row(24), "    Esc: Exit/Save   F1: Help   F3: Sub-Menu/Script   F7: Move   F9: Delete     ");
  EXPECT_EQ(world.Row(25), std::string(64, ' ') + " Insert    " + std::string(5, ' ')) << "the field editor's mode";

  // The title field of choice A is being edited: it and its header label are highlighted.
  EXPECT_EQ(Attr(4, 5), kFieldAttr);
  EXPECT_EQ(Attr(4, 29), kFieldAttr);
  EXPECT_EQ(Attr(4, 30), kMenuAttr);
  EXPECT_EQ(Attr(2, 9), kFieldAttr);
  EXPECT_EQ(Attr(2, 23), kFieldAttr);
  EXPECT_EQ(Attr(2, 31), kMenuAttr);
  EXPECT_EQ(Attr(5, 5), kMenuAttr);
  EXPECT_EQ(Attr(1, 35), PackColor(15, 4)) << "the title line in the Error/Action colours";
}

TEST_F(MenuScreenTest, HintsFollowTheCurrentChoice) {
  struct Case { int downs; int f3, sub_menu, script, f7, f9; };
  // A: a titled menu choice; B: a titled program choice; D: empty; E: titled, undecided.
  for (Case c : {Case{0, kBright, kBright, kDim, kBright, kBright}, Case{1, kBright, kDim, kBright, kBright, kBright},
                 Case{3, kDim, kDim, kDim, kDim, kDim}, Case{4, kBright, kDim, kBright, kBright, kBright}}) {
    SCOPED_TRACE(c.downs);
    World w;
    w.dir.Write("MAINMENU.VAR", MainMenuBytes());
    for (int i = 0; i < c.downs; ++i) w.console.PressExtended(80);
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
  Press(72);  // back up to B's password column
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
  const std::string title = "Menu Level 2: WORD PROCESSING";  // 29 characters, from column 25
  EXPECT_EQ(world.screen().ReadScreenText(1, 24, 31), "\xC4" + title + "\xC4");
  EXPECT_EQ(world.Row(2), HeaderRow(1));
  EXPECT_EQ(world.screen().ReadScreenText(4, 76, 3), "N Y") << "Parameter and Return shown";
}

TEST_F(MenuScreenTest, LowestLevelHidesTheKindHeader) {
  world.dir.Write("DE.VAR", ChoiceRecord("Viewer", 'P', 'N', 'C', "\\V", "V", 'Y'));
  world.dir.Write("tarvo.tmp", "Word\r\nTools\r\n");
  Run("DE");
  EXPECT_EQ(world.Row(2), HeaderRow(2));
  // 19 characters: (79 - 19) / 2 = 30.
  EXPECT_EQ(world.screen().ReadScreenText(1, 29, 21), "\xC4Menu Level 3: TOOLS\xC4");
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
      {"move", {Extended(65)}, "Enter the letter A-T"},  // F7 on choice A
      {"delete", {Extended(67)}, "(Y/N)?"},              // F9 on choice A
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    World w;
    w.dir.Write("MAINMENU.VAR", MainMenuBytes());
    std::vector<std::string> before, during, after;
    auto rows = [&](std::vector<std::string>& into) {
      return [&] {
        for (int r = 1; r <= 25; ++r) into.push_back(w.Row(r));
      };
    };
    for (const Key& k : c.keys) w.console.Press(k);
    w.console.Then(rows(before));
    w.console.PressExtended(59);  // F1: no help text yet, so the empty box
    w.console.Then(rows(during));
    w.console.Type(" ");  // closes the window; the prompt waits on
    w.console.Then(rows(after));
    RunMenuEditorIn(w);
    ASSERT_EQ(during.size(), 25u);
    EXPECT_NE(before[24].find(c.asking), std::string::npos) << before[24];
    EXPECT_EQ(during[9], " G.                              Help Window" + std::string(36, ' '));
    EXPECT_EQ(during[10], " H.                                 │    │" + std::string(38, ' '));
    EXPECT_EQ(during[11], " I.                                 └────┘" + std::string(38, ' '));
    EXPECT_EQ(after, before);
    EXPECT_EQ(after[9], " G." + std::string(77, ' '));
  }
}

// Space twice in the Kind column of a main-menu program choice redraws its row:
// the main menu has no Return column, so nothing may appear under its blank header.
TEST_F(MenuScreenTest, KindToggleOnTheMainMenuShowsNoReturnValue) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Lister", 'P', 'N', 'C', "\\BIN", "LS", 'Y'));
  std::string header, row;
  Tab(2);  // to the Kind column
  Keys(" ");
  Keys(" ");
  world.console.Then([&] {
    header = world.Row(2);
    row = world.Row(4);
  });
  Run();
  EXPECT_EQ(header, HeaderRow(0));
  EXPECT_EQ(row, " A. " + Pad("Lister", 25) + " " + Pad("", 8) + " P C " + Pad("\\BIN", 18) + "  " + Pad("LS", 11) +
                     " Y    ");
  EXPECT_EQ(world.screen().At(4, 78).ch, ' ');
}

// A command typed past its column goes on in the script editor, the blank that
// filled the column included.
TEST_F(MenuScreenTest, CommandOverflowKeepsTheSpaceTypedIntoTheLastCell) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Greeting", 'P', ' ', 'C', "\\", "", 'N'));
  std::vector<std::string> rows;
  Tab(5);  // Title, Password, Kind, Drive, Directory: to the empty Command
  Keys("echo Hello from");
  world.console.Then([&] {
    for (int r = 4; r <= 7; ++r) rows.push_back(world.Row(r));
  });
  Keys("\x1b");
  Keys("Y");
  Run();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], " A. C:" + std::string(74, ' '));
  EXPECT_EQ(rows[1], " B. cd \\" + std::string(72, ' '));
  EXPECT_EQ(rows[2], " C. echo Hello from" + std::string(61, ' '));
  EXPECT_EQ(rows[3], " D." + std::string(77, ' '));
  EXPECT_EQ(world.dir.Read("A.SCR"), "C:\r\ncd \\\r\necho Hello from\r\n");
}

}  // namespace
}  // namespace tarvo::test
