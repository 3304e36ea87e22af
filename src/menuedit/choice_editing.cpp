#include "menuedit/choice_editing.h"

#include "menuedit/menu_screen.h"
#include "shared/frame.h"
#include "shared/text.h"

namespace tarvo {
namespace {

constexpr int kWindowInnerWidth = 57;
constexpr int kWindowInnerHeight = 5;
constexpr int kTitleFill = 35;

struct SelectionColumn {
  const char* title;
  const char* question;
  int question_offset;                    // from the window's left column
  int first_answer_offset, first_answer_width, second_answer_offset, second_answer_width;
  int arrow_column;                       // the column's screen column
};

const SelectionColumn& ColumnText(int column) {
  static const SelectionColumn kKind{"Menu / Program", "Is this choice a Menu or a Program?  Menu  Program", 4,
                                     40, 6, 46, 9, 40};
  static const SelectionColumn kParameter{"Parameter Passing", "Do you want Variable Parameter Passing?  Yes  No",
                                          5, 45, 5, 50, 4, 76};
  static const SelectionColumn kReturn{"Return to Main Menu", "Should control return to the Main Menu?  Yes  No",
                                       5, 45, 5, 50, 4, 78};
  return column == kKindColumn ? kKind : column == kParameterColumn ? kParameter : kReturn;
}

bool ShownFirstAtOpening(const AppContext& app, const MenuChoice& c, int column) {
  if (column == kKindColumn) return c.kind == "M";
  if (column == kParameterColumn) return c.parameter == "Y";
  return c.return_flag == "Y" || (c.return_flag < "N" && app.setup.return_to_main == "1");
}

std::string StoredValue(int column, bool first) {
  if (column == kKindColumn) return first ? "M" : "P";
  return first ? "Y" : "N";
}

void StoreValue(MenuChoice& c, int column, const std::string& value) {
  if (column == kKindColumn) c.kind = value;
  else if (column == kParameterColumn) c.parameter = value;
  else c.return_flag = value;
}

// The selected answer's cells in the question line.
void MarkAnswer(TextScreen& screen, const SelectionColumn& text, int row, int left, bool first, int window_attr,
                int option_attr) {
  screen.SetRectAttr(row, left + text.first_answer_offset, row, left + 57, window_attr);
  const int offset = first ? text.first_answer_offset : text.second_answer_offset;
  const int width = first ? text.first_answer_width : text.second_answer_width;
  screen.SetRectAttr(row, left + offset, row, left + offset + width - 1, option_attr);
}

int ExitOfKey(const KeyPress& key) {
  if (!key.raw.extended()) {
    switch (key.upper) {
      case 27: return kExitEscape;
      case 9:
      case 13: return kExitNext;
      default: return kExitNone;
    }
  }
  switch (key.raw.scan) {
    case scan::kRight: return kExitNext;
    case scan::kUp: return kExitUp;
    case scan::kDown: return kExitDown;
    case scan::kLeft:
    case scan::kShiftTab: return kExitPrevious;
    default: return kExitNone;
  }
}

}  // namespace

SelectionWindowGeometry SelectionWindowFor(int column, int row) {
  const int left = column == kKindColumn ? 1 : 21;
  if (row + 5 <= 21) return {row + 1, left, true};
  return {row - 6, left, false};
}

void EditSelectionField(MenuSession& session) {
  AppContext& app = session.app;
  MenuEditorState& m = session.m;
  TextScreen& screen = app.screen();
  const int column = m.column;
  const int row = m.field_row;
  const SelectionColumn& text = ColumnText(column);
  const SelectionWindowGeometry g = SelectionWindowFor(column, row);
  const int window_attr = PackColor(app.colors[3], app.colors[4]);
  const int title_attr = PackColor(app.colors[1], app.colors[2]);

  // Opening.
  if (!m.keep_selection_window) {
    const int saved_bottom = g.below ? g.top + 6 : g.top + 5;
    m.selection_window_under = screen.SaveRect(g.top, g.left, saved_bottom, g.left + 59);
    WindowSpec window;
    window.foreground = app.colors[3];
    window.background = app.colors[4];
    window.top = g.top;
    window.left = g.left;
    window.width = kWindowInnerWidth;
    window.height = kWindowInnerHeight;
    window.style = 1;
    window.shadow = g.below;
    DrawWindow(app, window);
  }
  const int option_attr = app.colors[4] == 7 ? PackColor(7, 0) : PackColor(0, 7);
  MarkField(m, screen);

  screen.PutText(g.top, g.left + 19, Repeat(static_cast<char>(196), kTitleFill), window_attr);
  screen.PutText(g.top, g.left + 19, std::string(" ") + text.title + " ", title_attr);
  const int arrow_row = g.below ? g.top : g.top + 5;
  screen.PutText(arrow_row, g.left + 55, Repeat(static_cast<char>(196), 3), window_attr);
  screen.PutText(arrow_row, text.arrow_column, std::string(1, static_cast<char>(g.below ? 24 : 25)), window_attr);
  const int question_row = g.top + 2;
  screen.FillRect(question_row, g.left + 1, question_row, g.left + 56, window_attr);
  screen.PutText(question_row, g.left + text.question_offset, text.question, window_attr);

  MenuChoice& c = m.current();
  m.first_option_selected = ShownFirstAtOpening(app, c, column);
  if (column == kKindColumn) UpdateHints(m, screen, m.first_option_selected);
  screen.PutText(g.top + 4, g.left + 9, "Press the SPACE BAR to choose an option.", kKeepColors);
  const bool first_at_opening = m.first_option_selected;

  const std::string shown = StoredValue(column, m.first_option_selected);
  if (column == kKindColumn && m.first_option_selected)
    screen.PutText(row, 40, MenuText(), option_attr);
  else
    screen.PutText(row, m.field_column, shown, option_attr);
  StoreValue(c, column, shown);
  MarkAnswer(screen, text, question_row, g.left, m.first_option_selected, window_attr, option_attr);

  app.field_cursor.active = false;
  m.selection_field_active = true;
  int exit = kExitNone;

  // Key loop.
  while (exit == kExitNone) {
    const KeyPress key = session.WaitKey();
    if (key.accepted) {
      exit = key.pending;
      break;
    }
    if (!key.raw.extended()) {
      uint8_t k = key.upper;
      if (column == kKindColumn) k = k == 'M' ? 'Y' : k == 'P' ? 'N' : k;
      if (k == ' ') m.first_option_selected = !m.first_option_selected;
      else if (k == 'Y') m.first_option_selected = true;
      else if (k == 'N') m.first_option_selected = false;
    }
    exit = ExitOfKey(key);
    if (exit != kExitNone) break;

    MarkAnswer(screen, text, question_row, g.left, m.first_option_selected, window_attr, option_attr);
    if (column != kKindColumn) {
      screen.PutText(row, m.field_column, StoredValue(column, m.first_option_selected), kKeepColors);
    } else if (m.first_option_selected) {
      screen.PutText(row, 40, MenuText(), m.field_attr);
    } else {
      screen.FillRect(row, 40, row, 79, m.menu_attr);
      screen.PutText(row, 40, "P", m.field_attr);
      for (int col : {kDriveColumn, kDirectoryColumn, kCommandColumn, kParameterColumn, kReturnColumn}) {
        const ColumnLayout& l = LayoutOf(col);
        const std::string& v = col == kDriveColumn       ? c.drive
                               : col == kDirectoryColumn ? c.directory
                               : col == kCommandColumn   ? c.command
                               : col == kParameterColumn ? c.parameter
                                                         : c.return_flag;
        screen.PutText(row, l.screen_column, v.substr(0, static_cast<size_t>(l.width)), m.menu_attr);
      }
    }
    if (column == kKindColumn) UpdateHints(m, screen, m.first_option_selected);
  }

  // Closing.
  const std::string value = StoredValue(column, m.first_option_selected);
  StoreValue(c, column, value);
  m.keep_selection_window = (exit == kExitNext && column == kParameterColumn && m.menu_level > 0) ||
                            (exit == kExitPrevious && column == kReturnColumn && !c.IsScript());
  if (!m.keep_selection_window) screen.RestoreRect(m.selection_window_under);
  if (column == kKindColumn && m.first_option_selected) {
    screen.PutText(row, 40, MenuText(), option_attr);
    screen.SetRectAttr(row, 40, row, 79, m.menu_attr);
  } else {
    screen.PutText(row, m.field_column, value, option_attr);
  }
  m.last_exit = exit;
  UnmarkField(m, screen);
  app.field_cursor.active = true;
  m.selection_field_active = false;
  if (m.first_option_selected != first_at_opening) m.menu_changed = true;
}

}  // namespace tarvo
