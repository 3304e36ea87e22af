// The menu screen as the user sees it: whole rows, and the attributes of the
// cells that carry meaning (the field being edited, the hints).
#include <gtest/gtest.h>

#include "platform/cp437.h"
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

}  // namespace
}  // namespace tarvo::test
