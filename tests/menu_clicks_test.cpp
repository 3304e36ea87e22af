// Where a click on tarvo3's menu screen leads, cell by cell.
#include "menuedit/menu_clicks.h"

#include <gtest/gtest.h>


namespace tarvo {
namespace {

// A menu with a program, a sub-menu and a script in its first three choices, the others left as
// they start. The cursor column is set to the directory so that a click that picks only a row has
// a known column to keep.
MenuEditorState Level(int level) {
  MenuEditorState m;
  m.menu_level = level;
  m.column = kDirectoryColumn;
  m.choices[0].title = "Program";
  m.choices[0].kind = "P";
  m.choices[1].title = "Sub-menu";
  SetKind(m.choices[1], ChoiceKind::kMenu);
  m.choices[2].title = "Script";
  SetKind(m.choices[2], ChoiceKind::kScript);
  return m;
}

// Choice n stands on row n + 3, so row 4 is choice 1 and row 23 is choice 20. Title cells run from
// column 5 to 29, and column 30 is a gap that leads nowhere. Columns 2 and 3 pick the row alone
// and answer with the cursor's own column.
TEST(MenuClicks, CellsOfTheTableLeadToTheirFieldsAsTheArrowsReachThem) {
  struct Case {
    int level, row, column;
    MenuClickKind kind;
    int choice, field;
  };
  using K = MenuClickKind;
  const Case cases[] = {
      {0, 4, 5, K::kField, 1, kTitleColumn},       {0, 4, 29, K::kField, 1, kTitleColumn},
      {0, 4, 30, K::kNothing, 0, 0},               {0, 4, 31, K::kField, 1, kPasswordColumn},
      {0, 4, 40, K::kField, 1, kKindColumn},       {0, 4, 42, K::kField, 1, kDriveColumn},
      {0, 4, 61, K::kField, 1, kDirectoryColumn},  {0, 4, 64, K::kField, 1, kCommandColumn},
      {0, 4, 76, K::kField, 1, kParameterColumn},  {0, 4, 78, K::kNothing, 0, 0},  // Return is hidden on the main menu
      {1, 4, 78, K::kField, 1, kReturnColumn},     {2, 4, 40, K::kNothing, 0, 0},  // Kind is hidden on the lowest level
      {0, 5, 10, K::kField, 2, kTitleColumn},      {0, 5, 50, K::kNothing, 0, 0},  // a sub-menu has no directory
      {1, 6, 78, K::kField, 3, kReturnColumn},     {1, 6, 64, K::kNothing, 0, 0},  // nor a script a command
      {0, 23, 5, K::kField, 20, kTitleColumn},     {0, 6, 2, K::kRow, 3, kDirectoryColumn},
      {0, 6, 3, K::kRow, 3, kDirectoryColumn},     {0, 6, 1, K::kNothing, 0, 0},
      {0, 3, 5, K::kNothing, 0, 0},                {0, 2, 9, K::kNothing, 0, 0},   // the header
      {0, 1, 40, K::kNothing, 0, 0},               {0, 25, 66, K::kNothing, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh state. Where the click leads nowhere, choice and column are checked
    // as well and must both be 0.
    const MenuClick click = MenuClickAt(Level(c.level), c.row, c.column);
    SCOPED_TRACE(testing::Message() << "level " << c.level << " row " << c.row << " column " << c.column);
    EXPECT_EQ(click.kind, c.kind);
    EXPECT_EQ(click.choice, c.choice);
    EXPECT_EQ(click.column, c.field);
  }
}

}  // namespace
}  // namespace tarvo
