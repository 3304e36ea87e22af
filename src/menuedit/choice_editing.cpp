/*
 * Lets the user pick one of two answers for a column of the current choice, the selection held as
 * a single bool in a SelectionWindow. EditSelectionField opens the window, then puts each key or
 * mouse event to the function keys, the answers and the exits until one of them ends the loop. The
 * choice is written twice: at opening with the answer shown, and at closing with the final one; in
 * between only the screen follows. The saved screen area and the flag that keeps the window open
 * live in MenuEditorState, because the neighbouring column is edited by another SelectionWindow.
 */
#include "menuedit/choice_editing.h"

#include <optional>

#include "formats/text.h"
#include "menuedit/menu_screen.h"
#include "platform/keys.h"
#include "shared/frame.h"

namespace tarvo {
namespace {

constexpr int kWindowInnerWidth = 57;
constexpr int kWindowInnerHeight = 5;
// Wide enough to wipe the title of the column before when the window was kept open: "Return to
// Main Menu" with its two blanks takes 21 cells, "Parameter Passing" only 19.
constexpr int kTitleFill = 35;

// The answer offsets count from the window's left column and take in one blank on each side of the
// word. "Menu" stands 37 characters into a question that starts at offset 4, so at 41; its cells
// are 40 to 45, and those of " Program " follow at 46 to 54. A changed question needs its offsets
// counted anew.
struct SelectionColumn {
  const char* title;
  const char* question;
  int question_offset;                    // from the window's left column
  int first_answer_offset, first_answer_width, second_answer_offset, second_answer_width;
  int arrow_column;                       // the column's screen column
};

// The texts are static, so the reference a SelectionWindow keeps stays valid. Any column but Kind
// and Parameter gets the texts of Return.
const SelectionColumn& ColumnText(int column) {
  static const SelectionColumn kKind{"Menu / Program", "Is this choice a Menu or a Program?  Menu  Program", 4,
                                     40, 6, 46, 9, 40};
  static const SelectionColumn kParameter{"Parameter Passing", "Do you want Variable Parameter Passing?  Yes  No",
                                          5, 45, 5, 50, 4, 76};
  static const SelectionColumn kReturn{"Return to Main Menu", "Should control return to the Main Menu?  Yes  No",
                                       5, 45, 5, 50, 4, 78};
  return column == kKindColumn ? kKind : column == kParameterColumn ? kParameter : kReturn;
}

// Decides what an unanswered column starts with: a kind other than Menu shows as Program, and a
// parameter other than "Y" as No.
bool ShownFirstAtOpening(const AppContext& app, const MenuChoice& c, int column) {
  if (column == kKindColumn) return KindOf(c) == ChoiceKind::kMenu;
  if (column == kParameterColumn) return c.parameter == "Y";
  // An empty or blank flag sorts before "N" and takes the setup's default; a stored "N" does not,
  // so an explicit No is kept even when the default is "1".
  return c.return_flag == "Y" || (c.return_flag < "N" && app.setup.return_to_main == "1");
}

std::string StoredValue(int column, bool first) {
  if (column == kKindColumn) return first ? "M" : "P";
  return first ? "Y" : "N";
}

// The kind goes through SetKind rather than into a field as a letter; the other two columns hold
// their letter directly.
void StoreValue(MenuChoice& c, int column, bool first) {
  if (column == kKindColumn) SetKind(c, first ? ChoiceKind::kMenu : ChoiceKind::kProgram);
  else if (column == kParameterColumn) c.parameter = StoredValue(column, first);
  else c.return_flag = StoredValue(column, first);
}

// The selected answer's cells in the question line.
void MarkAnswer(TextScreen& screen, const SelectionColumn& text, int row, int left, bool first, int window_attr,
                int option_attr) {
  // Both answers lose the mark first, so the same call serves to draw it and to move it.
  screen.SetRectAttr(row, left + text.first_answer_offset, row, left + 57, window_attr);
  const int offset = first ? text.first_answer_offset : text.second_answer_offset;
  const int width = first ? text.first_answer_width : text.second_answer_width;
  // The end column is inclusive, hence the - 1: Program in a window at left 1 is marked from 47 to
  // 55.
  screen.SetRectAttr(row, left + offset, row, left + offset + width - 1, option_attr);
}

// The keys that leave the column; none for the others.
std::optional<FieldExit> ExitOfKey(const KeyPress& key) {
  if (!key.raw.extended()) {
    switch (key.upper) {
      case keys::kEscape: return FieldExit::kEscape;
      case keys::kTab:
      case keys::kEnter: return FieldExit::kNext;
      default: return std::nullopt;
    }
  }
  switch (key.raw.scan) {
    case scan::kRight: return FieldExit::kNext;
    case scan::kUp: return FieldExit::kUp;
    case scan::kDown: return FieldExit::kDown;
    case scan::kLeft:
    case scan::kShiftTab: return FieldExit::kPrevious;
    default: return std::nullopt;
  }
}

}  // namespace

FunctionKeys ChoiceFunctionKeys(const MenuSession& session) {
  // Opening, moving and deleting all write; looking may not.
  if (session.look_only) return FunctionKeys{};
  const MenuEditorState& m = session.m;
  const MenuChoice& c = m.current();
  // Worked out afresh for each key, from the choice as it stands after Open has stored its answer.
  return FunctionKeys{.f3 = !c.title.empty(),
                      .f7 = c.HoldsAnything() && m.choice_count < kChoicesPerMenu,
                      .f9 = c.HoldsAnything()};
}

SelectionWindowGeometry SelectionWindowFor(int column, int row) {
  // Parameter and Return share one left column, so on the same row their windows coincide and one
  // can be handed to the other.
  const int left = column == kKindColumn ? 1 : 21;
  // Row 16 is the last with its window below, at top 17. Row 17 gets top 11, whose last line, top
  // + 5, is row 16, just above the choice.
  if (row + 5 <= 21) return {row + 1, left, true};
  return {row - 6, left, false};
}

namespace {

// One opening of a two-answer column: where its window stands and its colours.
class SelectionWindow {
 public:
  // Column and row are copied here, so the window keeps its place for the whole edit. The mark's
  // two colours are exchanged when the desktop's background is 7, to set it off from the window.
  SelectionWindow(AppContext& app, MenuEditorState& m)
      : app_(app),
        m_(m),
        screen_(app.screen()),
        column_(m.column),
        row_(m.field_row),
        text_(ColumnText(m.column)),
        g_(SelectionWindowFor(m.column, m.field_row)),
        window_attr_(app.colors.Attr(ScreenElement::kDesktop)),
        option_attr_(app.colors.Background(ScreenElement::kDesktop) == 7 ? PackColor(7, 0) : PackColor(0, 7)) {}

  // Opening: the window (unless the previous column left it open), its texts,
  // and the answer shown stored in the choice at once.
  void Open() {
    // A kept window must not be saved again: the area would then hold the window itself, and
    // closing would restore that instead of the menu beneath.
    if (!m_.keep_selection_window) {
      // One row more below the choice, where the window has a shadow.
      const int saved_bottom = g_.below ? g_.top + 6 : g_.top + 5;
      m_.selection_window_under = screen_.SaveRect(g_.top, g_.left, saved_bottom, g_.left + 59);
      WindowLayout window;
      window.foreground = app_.colors.Foreground(ScreenElement::kDesktop);
      window.background = app_.colors.Background(ScreenElement::kDesktop);
      window.top = g_.top;
      window.left = g_.left;
      window.width = kWindowInnerWidth;
      window.height = kWindowInnerHeight;
      window.style = 1;
      window.shadow = g_.below;
      DrawWindow(app_, window);
    }
    MarkField(m_, screen_);
    // The frame line is redrawn before the title, as a kept window still shows the other column's
    // title.
    screen_.PutText(g_.top, g_.left + 19, Repeat(static_cast<char>(196), kTitleFill), window_attr_);
    const int title_attr = app_.colors.Attr(ScreenElement::kBanner);
    screen_.PutText(g_.top, g_.left + 19, std::string(" ") + text_.title + " ", title_attr);
    const int arrow_row = g_.below ? g_.top : g_.top + 5;
    // Cells 76 to 78 in a window at left 21: this removes the arrow of either Parameter (76) or
    // Return (78) before the new one is drawn.
    screen_.PutText(arrow_row, g_.left + 55, Repeat(static_cast<char>(196), 3), window_attr_);
    // Characters 24 and 25 are the up and down arrows of the PC character set; the arrow points
    // from the window to the choice's row.
    const char arrow = static_cast<char>(g_.below ? 24 : 25);
    screen_.PutText(arrow_row, text_.arrow_column, std::string(1, arrow), window_attr_);
    screen_.FillRect(QuestionRow(), g_.left + 1, QuestionRow(), g_.left + 56, window_attr_);
    screen_.PutText(QuestionRow(), g_.left + text_.question_offset, text_.question, window_attr_);

    first_selected_ = ShownFirstAtOpening(app_, m_.current(), column_);
    if (column_ == kKindColumn) UpdateHints(m_, screen_, first_selected_);
    screen_.PutText(g_.top + 4, g_.left + 9, "Press the SPACE BAR to choose an option.", kKeepColors);

    const std::string shown = StoredValue(column_, first_selected_);
    if (column_ == kKindColumn && first_selected_)
      screen_.PutText(row_, 40, MenuText(), option_attr_);
    else
      screen_.PutText(row_, m_.field_column, shown, option_attr_);
    // Leaving at once therefore still gives an unanswered column a value.
    StoreValue(m_.current(), column_, first_selected_);
    MarkAnswer(screen_, text_, QuestionRow(), g_.left, first_selected_, window_attr_, option_attr_);
  }

  bool first_selected() const { return first_selected_; }

  // A click on an answer of the question selects it; true when it was on one.
  bool ApplyClick(const MouseEvent& click) {
    if (click.row != QuestionRow()) return false;
    // The end is exclusive: with left 21, Yes answers to columns 66 to 70 and No to 71 to 74, with
    // no gap between them.
    auto within = [&](int offset, int width) {
      return click.column >= g_.left + offset && click.column < g_.left + offset + width;
    };
    if (within(text_.first_answer_offset, text_.first_answer_width)) {
      first_selected_ = true;
    } else if (within(text_.second_answer_offset, text_.second_answer_width)) {
      first_selected_ = false;
    } else {
      return false;
    }
    return true;
  }

  // The (hidden) cursor on the selected answer, where a screen reader looks,
  // and the answer the focus it is given to say.
  void PlaceCursorOnAnswer() {
    const int offset = first_selected_ ? text_.first_answer_offset : text_.second_answer_offset;
    const int width = first_selected_ ? text_.first_answer_width : text_.second_answer_width;
    screen_.cursor.row = QuestionRow();
    screen_.cursor.column = g_.left + offset;
    screen_.focus = FocusSpan{QuestionRow(), g_.left + offset, g_.left + offset + width - 1};
  }

  // The answer keys: the space bar toggles; Y and N (in the Kind column also M and P) choose.
  void ApplyAnswerKey(const KeyPress& key) {
    if (key.raw.extended()) return;
    uint8_t k = key.upper;
    // The Kind letters are turned into Y and N, so P becomes N and selects Program. In the other
    // columns M and P do nothing.
    if (column_ == kKindColumn) k = k == 'M' ? 'Y' : k == 'P' ? 'N' : k;
    if (k == ' ') first_selected_ = !first_selected_;
    else if (k == 'Y') first_selected_ = true;
    else if (k == 'N') first_selected_ = false;
  }

  // After an answer key: the answers and the choice's row follow the selection.
  void ShowSelection() {
    const MenuChoice& c = m_.current();
    MarkAnswer(screen_, text_, QuestionRow(), g_.left, first_selected_, window_attr_, option_attr_);
    if (column_ != kKindColumn) {
      screen_.PutText(row_, m_.field_column, StoredValue(column_, first_selected_), kKeepColors);
    } else if (first_selected_) {
      screen_.PutText(row_, 40, MenuText(), m_.field_attr);
    } else {
      // The menu text was written over the program columns, so they are cleared and drawn again
      // from the choice, whose fields the toggling has not touched.
      screen_.FillRect(row_, 40, row_, 79, m_.menu_attr);
      screen_.PutText(row_, 40, "P", m_.field_attr);
      for (int col : {kDriveColumn, kDirectoryColumn, kCommandColumn, kParameterColumn, kReturnColumn}) {
        // The main menu has no Return column: its header is blank.
        if (col == kReturnColumn && m_.menu_level == 0) continue;
        const ColumnLayout& l = LayoutOf(col);
        const std::string& v = col == kDriveColumn       ? c.drive
                               : col == kDirectoryColumn ? c.directory
                               : col == kCommandColumn   ? c.command
                               : col == kParameterColumn ? c.parameter
                                                         : c.return_flag;
        // Cut to the column's width, or a long value would run into the next column.
        screen_.PutText(row_, l.screen_column, v.substr(0, static_cast<size_t>(l.width)), m_.menu_attr);
      }
    }
    if (column_ == kKindColumn) UpdateHints(m_, screen_, first_selected_);
  }

  // Closing: the final answer stored and shown; the window stays open only for
  // the neighbouring column that uses it too.
  void Close(FieldExit exit) {
    const MenuChoice& c = m_.current();
    const std::string value = StoredValue(column_, first_selected_);
    StoreValue(m_.current(), column_, first_selected_);
    // Asked after the store, since c refers to the same choice and its kind may just have been
    // set.
    const bool script = KindOf(c) == ChoiceKind::kScript;
    // Next from Parameter leads to Return only below the main menu, which has no such column.
    // Previous from Return leads to Parameter except for a script choice, where the cursor goes
    // back to Password.
    m_.keep_selection_window = (exit == FieldExit::kNext && column_ == kParameterColumn && m_.menu_level > 0) ||
                               (exit == FieldExit::kPrevious && column_ == kReturnColumn && !script);
    // When the window is kept, the saved area stays in the state for the column that closes it
    // later.
    if (!m_.keep_selection_window) screen_.RestoreRect(m_.selection_window_under);
    if (column_ == kKindColumn && first_selected_) {
      screen_.PutText(row_, 40, MenuText(), option_attr_);
      screen_.SetRectAttr(row_, 40, row_, 79, m_.menu_attr);
    } else {
      screen_.PutText(row_, m_.field_column, value, option_attr_);
    }
    UnmarkField(m_, screen_, exit);
  }

 private:
  int QuestionRow() const { return g_.top + 2; }

  AppContext& app_;
  MenuEditorState& m_;
  TextScreen& screen_;
  const int column_, row_;
  const SelectionColumn& text_;
  const SelectionWindowGeometry g_;
  const int window_attr_, option_attr_;
  bool first_selected_ = false;  // the first answer (Menu, Yes) is selected
};

// A click on an answer picks it; elsewhere it leaves the column as a click
// leaves a field; the wheel as Up and Down.
std::optional<FieldExit> ExitOfMouse(SelectionWindow& window, const MouseEvent& mouse) {
  // The wheel leaves the column wherever the pointer is; only a click is compared with the
  // answers.
  switch (mouse.action) {
    case MouseAction::kWheelUp: return FieldExit::kUp;
    case MouseAction::kWheelDown: return FieldExit::kDown;
    case MouseAction::kClick: break;
  }
  if (window.ApplyClick(mouse)) return std::nullopt;
  return FieldExit::kClick;
}

}  // namespace

FieldResult EditSelectionField(MenuSession& session) {
  AppContext& app = session.app;
  MenuEditorState& m = session.m;
  SelectionWindow window(app, m);
  window.Open();
  const bool first_at_opening = window.first_selected();
  // Both flags are set back after the loop, so every way out of it must be a break, not a return.
  app.field_cursor.active = false;
  m.selection_field_active = true;

  FieldResult result;
  for (;;) {
    window.PlaceCursorOnAnswer();
    const KeyPress key = session.keys.WaitForKey();
    // Function keys come first; one the choice does not take goes on below, where it neither
    // selects nor leaves.
    if (ChoiceFunctionKeys(session).Takes(key)) {
      result.exit = FieldExit::kFunctionKey;
      result.function_key = key.raw.scan;
      break;
    }
    if (key.mouse) {
      if (const std::optional<FieldExit> exit = ExitOfMouse(window, *key.mouse)) {
        result.exit = *exit;
        result.click = *key.mouse;
        break;
      }
      window.ShowSelection();
      continue;
    }
    window.ApplyAnswerKey(key);
    if (const std::optional<FieldExit> exit = ExitOfKey(key)) {
      result.exit = *exit;
      break;
    }
    window.ShowSelection();
  }

  // Runs for every exit, Escape included: the selected answer is stored, not taken back.
  window.Close(result.exit);
  app.field_cursor.active = true;
  m.selection_field_active = false;
  // Compared with the answer at opening, so pressing the space bar twice does not count as a
  // change. The flag is only ever set here, never cleared, to keep earlier changes known.
  if (window.first_selected() != first_at_opening) m.menu_changed = true;
  return result;
}

}  // namespace tarvo
