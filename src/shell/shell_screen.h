// The menu shell's screen: the banner with the clock line, the desktop, the
// window of the menu shown with its titled choices, the key line on row 25,
// and the small windows for notices and typed answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/app_context.h"
#include "shell/shell_state.h"

namespace tarvo {

// Where the menu window stands for a number of titled choices: one column up
// to 16 choices, two columns of up to 10 beyond.
struct MenuWindowLayout {
  int top = 0, left = 0, width = 0, height = 0;  // as DrawWindow takes them
  int columns = 1, rows_per_column = 1;
};
MenuWindowLayout LayoutForChoices(int titled);
// Where Left (step -1) or Right (+1) leads from the index-th of count titled
// choices: the same row of the other column; from the last row of the left
// column, whose right neighbour is missing, to the last choice. Nowhere else
// (the index itself) in a one-column menu or at an outer column.
int ColumnNeighbour(int index, int count, int step);

// The numbers (1..20) of the titled choices, in letter order.
std::vector<int> TitledChoices(const MenuChoices& choices);
// The titled choices' numbers and rows, for ShellState::rows.
ChoiceRows MakeChoiceRows(const MenuChoices& choices);
// Where the highlighted choice stands among the titled ones; -1 when nowhere.
int HighlightedIndex(const ShellState& state);
// The title the menu window shows: "Main Menu", or the title of the sub-menu.
std::string MenuWindowTitle(const ShellState& state);
// The key line of row 25.
std::string KeyLine(int menu_level);
// The key whose label on the key line covers column (F1, F2, F3, Escape);
// none between the labels.
std::optional<Key> KeyLineLabelAt(int menu_level, int column);

// The choice (1..20) whose row of the menu window covers the cell; 0 when none does.
int ChoiceAt(const ShellState& state, int row, int column);
// The cell of the highlighted choice's letter, where the cursor stands for a
// screen reader to follow; row 0 when the menu has no choices.
CellPlace HighlightedLetter(const ShellState& state);

// The whole screen for the menu shown (the notice included, when there is one).
void DrawShellScreen(AppContext& app, const ShellState& state);
// Only the rows of the menu window's choices, after the highlight moved; the
// (hidden) cursor goes to the highlighted choice's letter. For a screen reader
// the highlighted choice has a ">" before its letter, as colours are not read.
void DrawChoiceRows(AppContext& app, const ShellState& state);
// The same after the highlight moved from the choice previous (1..20): only
// its row and the highlighted one's are drawn again, the others being as they were.
void MoveChoiceHighlight(AppContext& app, const ShellState& state, int previous);

// A window in the middle of the screen with one line of text; returns what it covers.
SavedRect ShowNotice(AppContext& app, std::string_view text);
// The window that F1 opens: the shell's keys, in the Help Windows colours.
SavedRect ShowKeysWindow(AppContext& app);

// A window asking for a line of text, in the Password Windows colours when
// masked (every character shows as an asterisk), else in the Menu Windows
// colours. Returns the screen it covers; field_row and field_column receive
// where the typed text goes.
struct PromptWindow {
  SavedRect covered;
  int field_row = 0, field_column = 0, field_width = 0, attr = 0;
};
PromptWindow ShowPrompt(AppContext& app, std::string_view label, int field_width, bool masked);
void DrawPromptField(AppContext& app, const PromptWindow& window, std::string_view typed, bool masked);

}  // namespace tarvo
