#include "menuedit/cursor_moves.h"

namespace tarvo {
namespace {

// Column 8 is hidden on the main menu, column 3 on the lowest level.
int HiddenColumn(int level) { return level == 0 ? kReturnColumn : level == 2 ? kKindColumn : 0; }

// Moves by `by` places; a move that lands on the level's hidden column goes
// one step further the same way. Only Previous skips backwards: Up and Down
// keep the column, so they never land on a hidden one.
int MovedIndex(int index, int by, int level) {
  const int choice_before = ChoiceOfIndex(index);
  int moved = index + by;
  const int hidden = HiddenColumn(level);
  // The column counted from the choice the move left: 0 is the previous choice's last.
  int column = moved - (choice_before - 1) * kColumnsPerChoice;
  if (column == 0) column = kColumnsPerChoice;
  if (hidden != 0 && column == hidden) moved += by == -1 ? -1 : 1;
  return WrapIndex(moved);
}

// A menu choice has only its Title and Password: the cursor goes to one of
// them. Coming forward it is the next choice's Title; otherwise the Password
// of this row when the row was kept, else of the next.
int OffMenuColumns(const CursorPlace& place) {
  const int choice = ChoiceOfIndex(place.index);
  const int column = place.arrival == Arrival::kForward ? kTitleColumn : kPasswordColumn;
  return WrapIndex(choice * kColumnsPerChoice + column - (place.kept_row ? kColumnsPerChoice : 0));
}

// A script choice has its Title, Password and (below the main menu) Return.
// Coming forward from its hidden program columns the cursor goes on to Return,
// or on the main menu to the next choice's Title; otherwise back to Password.
int OffScriptColumns(const CursorPlace& place, int level) {
  int choice = ChoiceOfIndex(place.index);
  int column = ColumnOfIndex(place.index);
  if (column <= kPasswordColumn || column >= kReturnColumn) return place.index;
  if (place.arrival == Arrival::kForward && column <= kCommandColumn) {
    if (level > 0) {
      column = kReturnColumn;
    } else {
      choice = choice % kChoicesPerMenu + 1;
      column = kTitleColumn;
    }
  } else {
    column = kPasswordColumn;
  }
  return IndexOf(choice, column);
}

}  // namespace

CursorPlace StepCursor(FieldExit exit, CursorPlace from, int menu_level) {
  auto moved = [&](int by, bool kept_row, Arrival arrival) {
    return CursorPlace{.index = MovedIndex(from.index, by, menu_level), .kept_row = kept_row, .arrival = arrival};
  };
  switch (exit) {
    case FieldExit::kNext: return moved(1, false, Arrival::kForward);
    case FieldExit::kDown: return moved(kColumnsPerChoice, true, Arrival::kAcross);
    case FieldExit::kUp: return moved(-kColumnsPerChoice, true, Arrival::kAcross);
    case FieldExit::kPrevious: return moved(-1, true, Arrival::kOther);
    case FieldExit::kEscape: return CursorPlace{.index = from.index, .kept_row = false, .arrival = Arrival::kForward};
    case FieldExit::kFunctionKey:
    case FieldExit::kClick: break;
  }
  return CursorPlace{.index = from.index, .kept_row = from.kept_row, .arrival = Arrival::kOther};
}

CursorPlace FitCursor(CursorPlace place, int menu_level, const MenuChoices& choices) {
  const MenuChoice& choice = choices[static_cast<size_t>(ChoiceOfIndex(place.index) - 1)];
  const bool across = place.arrival == Arrival::kAcross;
  place.header_cleared = false;
  place.label_lit = across;
  switch (KindOf(choice)) {
    case ChoiceKind::kMenu:
      if (ColumnOfIndex(place.index) > kPasswordColumn) {
        place.index = OffMenuColumns(place);
        place.header_cleared = true;
        place.label_lit = false;
      }
      break;
    case ChoiceKind::kScript:
      place.index = OffScriptColumns(place, menu_level);
      place.header_cleared = true;
      break;
    case ChoiceKind::kProgram:
    case ChoiceKind::kUndecided:
      break;
  }
  return place;
}

}  // namespace tarvo
