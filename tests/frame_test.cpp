/*
 * Checks how windows and centred texts are drawn, by reading back the characters and the colour
 * attributes of an emulated screen. Each test draws over a screen or row of known contents, so
 * that cells which should have been left alone are checked as well as those that change.
 * Characters and colours are compared apart, since a band or a shadow recolours cells without
 * changing their text. An attribute is background times 16 plus foreground: white 15 on blue 1 is
 * 0x1F.
 */
#include "shared/frame.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/headless.h"
#include "support/screen_picture.h"

namespace tarvo::test {
namespace {

// W the Menu Windows colours, B the Banner's, . the grey the screen was filled with.
const AttrLegend kLegend = {{0x1F, 'W'}, {0x5F, 'B'}, {0x07, '.'}};

class FrameTest : public ::testing::Test {
 protected:
  FrameTest() : app(w.platform, Program::kMenuEditor) {
    app.colors = DefaultColors(7);
    // A screen full of x in grey on black, so that what a window changes shows.
    for (int r = 1; r <= kScreenRows; ++r) w.screen().PutText(r, 1, std::string(80, 'x'), 0x07);
  }
  int Attr(int row, int column) { return w.screen().At(row, column).attr; }

  // Declared before app, which is built from its platform and so needs it to exist first.
  test::World w;
  AppContext app;
};

TEST_F(FrameTest, WindowWithoutBandFillsItsInside) {
  // Width and height count the inside only. From row 1, column 1 with 78 by 2 inside, the right
  // border falls in column 1 + 78 + 1 = 80 and the bottom in row 1 + 2 + 1, less the top row
  // counted twice, which is row 3.
  DrawWindow(app, WindowLayout{15, 1, 1, 1, 78, 2, 1, false, 0, 0});
  EXPECT_EQ(Picture(w.screen(), 1, 4), Rows(R"(
┌──────────────────────────────────────────────────────────────────────────────┐
│                                                                              │
└──────────────────────────────────────────────────────────────────────────────┘
xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
)"));
  EXPECT_EQ(AttrPicture(w.screen(), kLegend, 1, 4), Rows(R"(
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
................................................................................
)"));
}

TEST_F(FrameTest, StyleZeroIsTheDoubleLine) {
  // With the top left corner at row 5, column 10, a width of 6 puts the right border in column 17,
  // and a height of 3 puts the bottom in row 8.
  DrawWindow(app, WindowLayout{7, 0, 5, 10, 6, 3, 0, false, 0, 0});
  EXPECT_EQ(Picture(w.screen(), 4, 9), Rows(R"(
xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
xxxxxxxxx╔══════╗xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
xxxxxxxxx║      ║xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
xxxxxxxxx║      ║xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
xxxxxxxxx╚══════╝xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
)"));
}

TEST_F(FrameTest, BandTakesBannerColoursAndKeepsTheCharacters) {
  // Style 2 has the double line of style 0 but leaves the inside as it was, so the x characters
  // stay. The last two values colour rows 2 and 3 as the band.
  DrawWindow(app, WindowLayout{15, 1, 1, 1, 78, 6, 2, false, 2, 3});
  EXPECT_EQ(Picture(w.screen(), 1, 7), Rows(R"(
╔══════════════════════════════════════════════════════════════════════════════╗
║xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx║
║xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx║
║xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx║
║xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx║
║xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx║
╚══════════════════════════════════════════════════════════════════════════════╝
)"));
  // B: the band rows, frame included, in the Banner colours.
  EXPECT_EQ(AttrPicture(w.screen(), kLegend, 1, 7), Rows(R"(
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB
BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW
)"));
}

TEST_F(FrameTest, ShadowBelowAndRightOnColourScreensOnly) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "colour");
    // Filled again for each pass, or the shadow drawn in the colour pass would still be there in
    // the mono one.
    for (int r = 1; r <= kScreenRows; ++r) w.screen().PutText(r, 1, std::string(80, 'x'), 0x07);
    app.mono_screen = mono;
    // Right border at column 31, bottom at row 9.
    DrawWindow(app, WindowLayout{15, 4, 5, 10, 20, 4, 2, true, 0, 0});
    // Columns 9 to 33 of rows 5 to 11: w the window, s its shadow, . the grey it falls on.
    std::string expected = Rows(R"(
.wwwwwwwwwwwwwwwwwwwwww..
.wwwwwwwwwwwwwwwwwwwwwws.
.wwwwwwwwwwwwwwwwwwwwwws.
.wwwwwwwwwwwwwwwwwwwwwws.
.wwwwwwwwwwwwwwwwwwwwwws.
..ssssssssssssssssssssss.
.........................
)");
    if (mono) std::replace(expected.begin(), expected.end(), 's', '.');
    EXPECT_EQ(AttrPicture(w.screen(), {{0x4F, 'w'}, {0x08, 's'}, {0x07, '.'}}, 5, 11, 9, 33), expected);
    EXPECT_EQ(w.Row(10), std::string(80, 'x')) << "the shadow keeps the characters";
  }
}

// The columns fit (79 - length) / 2 with a half rounded to the even number: 20 characters give
// 29.5 and so 30, 22 give 28.5 and so 28, and an empty text gives 39.5 and so 40.
TEST_F(FrameTest, CenterTitleColumns) {
  struct Case { std::string text; int column; };
  for (const Case& c : {Case{"Main Menu", 35}, Case{std::string(20, 'T'), 30}, Case{std::string(22, 'T'), 28},
                        Case{std::string(21, 'T'), 29}, Case{"", 40}}) {
    SCOPED_TRACE(c.text);
    w.screen().PutText(3, 1, std::string(80, ' '), 0x07);
    CenterTitle(app, 3, c.text, 14, 1);
    // The whole row is compared: for "Main Menu" 34 spaces, 9 characters and 37 spaces make 80.
    EXPECT_EQ(w.Row(3), std::string(static_cast<size_t>(c.column - 1), ' ') + c.text +
                            std::string(80 - static_cast<size_t>(c.column) + 1 - c.text.size(), ' '));
    if (!c.text.empty()) {
      EXPECT_EQ(Attr(3, c.column), 0x1E);
      EXPECT_EQ(Attr(3, c.column + static_cast<int>(c.text.size()) - 1), 0x1E);
      // The cell before the title keeps its colours, so only the text itself is coloured.
      EXPECT_EQ(Attr(3, c.column - 1), 0x07);
    }
  }
}

TEST_F(FrameTest, CenterTitleKeepsColoursUnlessBothAreAboveZero) {
  // One zero is enough to leave the row's colours, here 0x4E, as they are; the text is still
  // written.
  for (auto [fg, bg] : {std::pair{0, 1}, std::pair{14, 0}, std::pair{0, 0}}) {
    w.screen().PutText(3, 1, std::string(80, ' '), 0x4E);
    CenterTitle(app, 3, "Main Menu", fg, bg);
    EXPECT_EQ(w.Row(3), std::string(34, ' ') + "Main Menu" + std::string(37, ' '));
    EXPECT_EQ(Attr(3, 35), 0x4E) << fg << " on " << bg;
  }
}

// The editor's columns follow the same sum as CenterTitle, while setup's fit (81 - length) / 2,
// again with halves to even: 20 characters give 30.5 and 22 give 29.5, both column 30. "Main Menu"
// lands in 36 for setup and 35 for the editor.
TEST_F(FrameTest, CenterPrintUsesEachProgramsBase) {
  struct Case { Program program; std::string text; int column; };
  for (const Case& c : {Case{Program::kSetup, "Main Menu", 36}, Case{Program::kSetup, std::string(20, 'T'), 30},
                        Case{Program::kSetup, std::string(22, 'T'), 30}, Case{Program::kSetup, std::string(23, 'T'), 29},
                        Case{Program::kMenuEditor, "Main Menu", 35}, Case{Program::kMenuEditor, std::string(22, 'T'), 28}}) {
    SCOPED_TRACE(c.text);
    // A context of its own, because the fixture's app is fixed to the menu editor.
    AppContext ctx(w.platform, c.program);
    w.screen().PutText(4, 1, std::string(80, ' '), 0x2F);
    CenterPrint(ctx, 4, c.text);
    EXPECT_EQ(w.Row(4), std::string(static_cast<size_t>(c.column - 1), ' ') + c.text +
                            std::string(81 - static_cast<size_t>(c.column) - c.text.size(), ' '));
    EXPECT_EQ(Attr(4, c.column), 0x2F) << "keeps the colours";
  }
}

}  // namespace
}  // namespace tarvo::test
