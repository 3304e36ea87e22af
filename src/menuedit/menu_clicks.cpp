#include "menuedit/menu_clicks.h"

#include "menuedit/menu_screen.h"

namespace tarvo {
namespace {

constexpr int kFirstChoiceRow = 4;
constexpr int kLetterColumn = 2, kLetterLast = 3;  // "A."

// The column whose cells hold the screen column; 0 between columns.
int ColumnAtScreenColumn(int screen_column) {
  for (int column = kTitleColumn; column <= kReturnColumn; ++column) {
    const ColumnLayout& l = LayoutOf(column);
    if (screen_column >= l.screen_column && screen_column < l.screen_column + l.width) return column;
  }
  return 0;
}

// Whether the cursor can stand on the column of this choice on this level.
bool ColumnReachable(const MenuEditorState& m, const MenuChoice& choice, int column) {
  if ((m.menu_level == 0 && column == kReturnColumn) || (m.menu_level == 2 && column == kKindColumn)) return false;
  switch (KindOf(choice)) {
    case ChoiceKind::kMenu: return column <= kPasswordColumn;
    case ChoiceKind::kScript: return column <= kPasswordColumn || column == kReturnColumn;
    case ChoiceKind::kProgram:
    case ChoiceKind::kUndecided: return true;
  }
  return false;
}

}  // namespace

MenuClick MenuClickAt(const MenuEditorState& m, int row, int column) {
  const int choice = row - kFirstChoiceRow + 1;
  if (choice < 1 || choice > kChoicesPerMenu) return {};
  if (column >= kLetterColumn && column <= kLetterLast) return {MenuClickKind::kRow, choice, m.column};
  const int field = ColumnAtScreenColumn(column);
  if (field == 0 || !ColumnReachable(m, m.choices[static_cast<size_t>(choice - 1)], field)) return {};
  return {MenuClickKind::kField, choice, field};
}

}  // namespace tarvo
