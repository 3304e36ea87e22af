// Where the editing cursor of the menu screen goes. The screen is twenty
// choices (A to T, one a row) of eight columns; a field's exit moves the
// cursor through them, and it stands only on a column that the level and the
// choice under it have. Pure rules: the level loop keeps the result, and the
// screen places the next field where it says.
#pragma once

#include "formats/menu_file.h"
#include "shared/field_editor.h"

namespace tarvo {

inline constexpr int kColumnsPerChoice = 8;

// The eight columns of a choice row.
enum Column : int {
  kTitleColumn = 1,
  kPasswordColumn,
  kKindColumn,
  kDriveColumn,
  kDirectoryColumn,
  kCommandColumn,
  kParameterColumn,
  kReturnColumn,
};

constexpr int kCursorPositions = kChoicesPerMenu * kColumnsPerChoice;  // an index runs 1..160

inline int ChoiceOfIndex(int index) { return (index - 1) / kColumnsPerChoice + 1; }
inline int ColumnOfIndex(int index) { return index - (ChoiceOfIndex(index) - 1) * kColumnsPerChoice; }
inline int IndexOf(int choice, int column) { return (choice - 1) * kColumnsPerChoice + column; }
inline int WrapIndex(int index) {
  if (index < 1) return index + kCursorPositions;
  if (index > kCursorPositions) return index - kCursorPositions;
  return index;
}


// How the cursor came to its place: this decides where it stands on a choice
// that lacks the column, and whether the column's header label is lit already.
enum class Arrival {
  kForward,  // Next, or back to editing after Escape: on past what the choice lacks
  kAcross,   // Up, Down, a click on a choice's letter: the same column, its label still lit
  kOther,    // Previous, a click on a field, a function key's action, the start of a level
};

struct CursorPlace {
  int index = 1;            // (choice - 1) * 8 + column, 1..160
  bool kept_row = false;    // the last move kept the row's place (Up, Down, Previous)
  Arrival arrival = Arrival::kOther;
  // What the next field does to the column header (row 2) before it lights its
  // own label: clear the whole row first (on a script choice, or when the
  // cursor was put off a menu choice's columns), and whether its label is lit already.
  bool header_cleared = false;
  bool label_lit = false;
};

// The step of an exit alone: Next and Previous one column, Up and Down one
// choice, past the level's hidden column, round from T to A and back. Escape
// (back to editing) and the other exits leave the index where it is.
CursorPlace StepCursor(FieldExit exit, CursorPlace from, int menu_level);

// The place put on a column the choice under it has: a menu choice has only
// Title and Password, a script choice Title, Password and (below the main menu) Return.
CursorPlace FitCursor(CursorPlace place, int menu_level, const MenuChoices& choices);

// Where a field's exit puts the cursor, as the next field finds it.
inline CursorPlace CursorAfterExit(FieldExit exit, CursorPlace from, int menu_level, const MenuChoices& choices) {
  return FitCursor(StepCursor(exit, from, menu_level), menu_level, choices);
}

}  // namespace tarvo
