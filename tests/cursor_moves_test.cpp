// Where a field's exit puts the menu editor's cursor, on a menu laid out as
// the screen shows it: choices A to T, one a row, each of eight columns.
#include "menuedit/cursor_moves.h"

#include <gtest/gtest.h>

#include "support/menu_fixture.h"

namespace tarvo {
namespace {

// A and B are programs, C a sub-menu, D a script, E to T empty.
MenuChoices Layout() {
  // Only four records are given, for A to D in order; the tests rely on the parser to leave E to T
  // as empty choices. D carries the same 'P' as A and B, so what makes it a script lies in the
  // arguments after that letter.
  const std::string records = test::ChoiceRecord("Edit", 'P') + test::ChoiceRecord("Mail", 'P') +
                              test::ChoiceRecord("Games", 'M') +
                              test::ChoiceRecord("Backup", 'P', 'N', '\xAF', std::string(18, '\xAF'), "", 'N');
  // The call needs somewhere to put its count, but these tests look only at the choices it
  // returns.
  int count = 0;
  return ParseMenuFile(records, &count);
}

// Choices are numbered from 1, so 'A' gives 1 and 'T' gives 20. The letter must be a capital from
// A to T to name a row of the layout.
int At(char letter, int column) { return IndexOf(letter - 'A' + 1, column); }

// One exit from one field. The rows below fill the members by position, so a member added or moved
// here means changing every row.
struct Move {
  const char* what;
  // 0 is the main menu, which has no Return column; 2 is the lowest level, which has no Kind; 1
  // shows both.
  int level;
  FieldExit exit;
  int from;
  int to;
};

TEST(CursorAfterExit, MovesThroughTheChoicesAsTheScreenLaysThemOut) {
  // Rows come in pairs or groups that differ in one thing, so a failure points at one rule. Down
  // from B's Title lands on C's Title, but down from B's Directory lands on C's Password, since a
  // sub-menu offers no Directory. Back from E's Title reaches D's Return at level 1 and D's
  // Password at level 0.
  const Move moves[] = {
      {"Tab to the next column", 1, FieldExit::kNext, At('A', kTitleColumn), At('A', kPasswordColumn)},
      {"Tab from Return to the next choice", 1, FieldExit::kNext, At('A', kReturnColumn), At('B', kTitleColumn)},
      {"the main menu has no Return", 0, FieldExit::kNext, At('A', kParameterColumn), At('B', kTitleColumn)},
      {"the lowest level has no Kind", 2, FieldExit::kNext, At('A', kPasswordColumn), At('A', kDriveColumn)},
      {"back past the hidden Kind", 2, FieldExit::kPrevious, At('A', kDriveColumn), At('A', kPasswordColumn)},
      {"back from a Title to the choice above", 1, FieldExit::kPrevious, At('B', kTitleColumn),
       At('A', kReturnColumn)},
      {"back from A round to T", 1, FieldExit::kPrevious, At('A', kTitleColumn), At('T', kReturnColumn)},
      {"back from A round to T, no Return", 0, FieldExit::kPrevious, At('A', kTitleColumn),
       At('T', kParameterColumn)},
      {"down keeps the column", 1, FieldExit::kDown, At('E', kCommandColumn), At('F', kCommandColumn)},
      {"down from T round to A", 0, FieldExit::kDown, At('T', kCommandColumn), At('A', kCommandColumn)},
      {"up from A round to T", 2, FieldExit::kUp, At('A', kDriveColumn), At('T', kDriveColumn)},
      {"down onto a sub-menu's Title", 1, FieldExit::kDown, At('B', kTitleColumn), At('C', kTitleColumn)},
      {"down onto a sub-menu: its Password", 1, FieldExit::kDown, At('B', kDirectoryColumn),
       At('C', kPasswordColumn)},
      {"up onto a sub-menu: its Password", 1, FieldExit::kUp, At('D', kDirectoryColumn), At('C', kPasswordColumn)},
      {"back from a script onto a sub-menu", 0, FieldExit::kPrevious, At('D', kTitleColumn),
       At('C', kPasswordColumn)},
      {"a sub-menu's Password on to the next choice", 1, FieldExit::kNext, At('C', kPasswordColumn),
       At('D', kTitleColumn)},
      {"a script's Password on to its Return", 1, FieldExit::kNext, At('D', kPasswordColumn),
       At('D', kReturnColumn)},
      {"a script's Password on to the next choice", 0, FieldExit::kNext, At('D', kPasswordColumn),
       At('E', kTitleColumn)},
      {"up onto a script: its Password", 1, FieldExit::kUp, At('E', kCommandColumn), At('D', kPasswordColumn)},
      {"down onto a script's Return", 1, FieldExit::kDown, At('C', kReturnColumn), At('D', kReturnColumn)},
      {"back onto a script's Return", 1, FieldExit::kPrevious, At('E', kTitleColumn), At('D', kReturnColumn)},
      {"back onto a script without Return", 0, FieldExit::kPrevious, At('E', kTitleColumn),
       At('D', kPasswordColumn)},
      {"back to editing after Escape: where it was", 1, FieldExit::kEscape, At('A', kDriveColumn),
       At('A', kDriveColumn)},
      {"a function key's action: where it left it", 1, FieldExit::kFunctionKey, At('B', kCommandColumn),
       At('B', kCommandColumn)},
      // Kind was just set to Menu on C: the cursor goes on past its program columns.
      {"Tab from a new sub-menu's Kind", 1, FieldExit::kNext, At('C', kKindColumn), At('D', kTitleColumn)},
      {"back to editing on a new sub-menu's Kind", 1, FieldExit::kEscape, At('C', kKindColumn),
       At('D', kTitleColumn)},
  };
  const MenuChoices choices = Layout();
  for (const Move& move : moves) {
    // Only the index is set, so each row starts from a fresh place and nothing carries over from
    // the row before.
    const CursorPlace to = CursorAfterExit(move.exit, CursorPlace{.index = move.from}, move.level, choices);
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch; the text names the
    // row, as an index alone would not.
    EXPECT_EQ(to.index, move.to) << move.what << " (level " << move.level << ")";
  }
}

// The column header: Up and Down keep the column, so its label stays lit; a
// script's row, or a sub-menu's where the cursor was put on another column,
// starts from a cleared header.
TEST(CursorAfterExit, SaysWhatTheColumnHeaderShows) {
  struct Header {
    const char* what;
    FieldExit exit;
    int from;
    // The two flags are independent: moving down from C's Title onto the script D expects both,
    // and a Tab from A's Title expects neither.
    bool cleared, lit;
  };
  // Both sub-menu rows go down from B to C. Title is open on C, so the label stays lit and the
  // header is kept; Drive is not, so the cursor is put on another column, the header is cleared
  // and no label is lit.
  const Header headers[] = {
      {"down onto a program", FieldExit::kDown, At('E', kCommandColumn), false, true},
      {"tab on a program", FieldExit::kNext, At('A', kTitleColumn), false, false},
      {"down onto a sub-menu's Title", FieldExit::kDown, At('B', kTitleColumn), false, true},
      {"down onto a sub-menu's Drive", FieldExit::kDown, At('B', kDriveColumn), true, false},
      {"down onto a script", FieldExit::kDown, At('C', kTitleColumn), true, true},
      {"tab on a script", FieldExit::kNext, At('D', kTitleColumn), true, false},
  };
  const MenuChoices choices = Layout();
  for (const Header& h : headers) {
    // Level 1 serves for all rows, as this table varies only the exit and the starting field.
    const CursorPlace to = CursorAfterExit(h.exit, CursorPlace{.index = h.from}, 1, choices);
    EXPECT_EQ(to.header_cleared, h.cleared) << h.what;
    EXPECT_EQ(to.label_lit, h.lit) << h.what;
  }
}

}  // namespace
}  // namespace tarvo
