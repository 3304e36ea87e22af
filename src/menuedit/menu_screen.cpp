/*
 * Draws the table of choices and keeps the highlighted field and the status hints in step with the
 * cursor. DrawMenuScreen sets the level's attributes first, since the other painting here reads
 * them from the shared MenuEditorState. For each field, PlaceCursor stores its rectangle,
 * MarkField lights it and UnmarkField dims the same rectangle, so they have to run in that order.
 * UpdateHints repaints the status line from a snapshot of what the hints depend on.
 */
#include "menuedit/menu_screen.h"

#include <array>

#include "formats/text.h"
#include "platform/ascii.h"
#include "shared/clock.h"
#include "shared/frame.h"

namespace tarvo {
namespace {

// Indexed by column number, with an unused entry 0 so that columns run from 1 to 8. The label
// cells must agree with kColumnHeader, which is printed from screen column 9: "Directory" starts
// 40 characters into it and so stands at 49 to 57, although its field starts at 44.
constexpr std::array<ColumnLayout, 9> kLayouts = {{
    {0, 0, 0, 0},
    {5, 25, 9, 23},    // Title
    {31, 8, 31, 38},   // Password
    {40, 1, 40, 40},   // Kind ("M")
    {42, 1, 42, 46},   // Drive
    {44, 18, 49, 57},  // Directory
    {64, 11, 64, 70},  // Command
    {76, 1, 76, 76},   // Parameter ("P")
    {78, 1, 78, 78},   // Return ("R")
}};

// The length of MenuText: 4 letters and 35 dots, filling columns 40 to 78.
constexpr int kMenuTextWidth = 39;

// Cuts a long value to the column's width but does not pad a short one, so old text has to be
// cleared beforehand.
void PutField(TextScreen& screen, int row, int column, std::string_view value, int attr) {
  const ColumnLayout& l = LayoutOf(column);
  screen.PutText(row, l.screen_column, value.substr(0, static_cast<size_t>(l.width)), attr);
}

}  // namespace

const std::string_view kColumnHeader = "Selection Title       Password M Drive  Directory      Command     P R";

// A column past the table, or a negative one, throws from at() instead of reading stray memory.
const ColumnLayout& LayoutOf(int column) { return kLayouts.at(static_cast<size_t>(column)); }

std::string MenuText() { return "MENU" + Repeat('.', 35); }
// On the main menu the text is 39 wide, like MenuText. Deeper levels get 37, ending at column 76,
// which leaves column 78 free for the Return flag.
std::string ScriptText(int menu_level) { return "SCRIPT" + Repeat('.', menu_level == 0 ? 33 : 31); }

std::string TitleLine(int menu_level, std::string_view path_title) {
  if (menu_level == 0) return "Main Menu";
  return "Menu Level " + std::to_string(menu_level + 1) + ": " + UpperAscii(path_title);
}

void ComputeLevelAttributes(const AppContext& app, MenuEditorState& m) {
  const ColorScheme& c = app.colors;
  const int menu_fg = c.Foreground(ScreenElement::kMenu), menu_bg = c.Background(ScreenElement::kMenu);
  const int action_bg = c.Background(ScreenElement::kErrorAction);
  m.menu_attr = PackColor(menu_fg, menu_bg);
  // The field is the menu's colours swapped: 7 on 1 becomes 1 on 7. A menu background of 7 takes 7
  // on 0 instead, whatever its foreground.
  m.field_attr = menu_bg == 7 ? PackColor(7, 0) : PackColor(menu_bg, menu_fg);
  m.status_attr = c.Attr(ScreenElement::kErrorAction);
  m.hint_bright_attr = PackColor(15, action_bg);
  m.hint_dim_attr = PackColor(7, action_bg);
}

void DrawProgramColumns(const MenuEditorState& m, TextScreen& screen, int choice, int attr) {
  const MenuChoice& c = m.choices[static_cast<size_t>(choice - 1)];
  // Choices 1 to 20 stand on rows 4 to 23; PlaceCursor uses the same offset.
  const int row = choice + 3;
  switch (KindOf(c)) {
    case ChoiceKind::kMenu:
      screen.PutText(row, 40, MenuText(), attr);
      break;
    case ChoiceKind::kScript:
      screen.PutText(row, 40, ScriptText(m.menu_level), attr);
      if (m.menu_level > 0) PutField(screen, row, kReturnColumn, c.return_flag, attr);
      break;
    case ChoiceKind::kProgram:
    // An undecided choice is drawn like a program, so fields that are already filled in stay
    // visible.
    case ChoiceKind::kUndecided:
      PutField(screen, row, kParameterColumn, c.parameter, attr);
      PutField(screen, row, kCommandColumn, c.command, attr);
      PutField(screen, row, kDirectoryColumn, c.directory, attr);
      PutField(screen, row, kDriveColumn, c.drive, attr);
      PutField(screen, row, kKindColumn, c.kind, attr);
      if (m.menu_level > 0) PutField(screen, row, kReturnColumn, c.return_flag, attr);
      break;
  }
}

void DrawMenuScreen(AppContext& app, MenuEditorState& m) {
  TextScreen& screen = app.screen();
  const ColorScheme& colors = app.colors;
  // The status line is painted below, before the level's editing starts: its
  // colours must come from the setup file on the very first screen too.
  ComputeLevelAttributes(app, m);
  screen.FillRect(kPromptRow, 1, kPromptRow, 79, m.menu_attr);
  screen.PutText(1, 15, Repeat(static_cast<char>(196), 48), m.menu_attr);
  // menu_path must already hold an entry for the current level, even on the main menu, where
  // TitleLine ignores it.
  const std::string title = TitleLine(m.menu_level, m.menu_path[static_cast<size_t>(m.menu_level)]);
  CenterTitle(app, 1, title, colors.Foreground(ScreenElement::kErrorAction),
              colors.Background(ScreenElement::kErrorAction));

  screen.PutText(2, 9, kColumnHeader, kKeepColors);
  // The header is one fixed string, so labels are blanked afterwards: "M" on level 2, and "R" on
  // the main menu, where DrawProgramColumns draws no Return flag.
  if (m.menu_level == 2) screen.PutText(2, 40, " ", kKeepColors);
  if (m.menu_level == 0) screen.PutText(2, 78, " ", kKeepColors);

  screen.PutText(kStatusRow, 1, kStatusLine, m.status_attr);
  PaintStatusRegion(screen, hint::kSave, m.hint_dim_attr);
  PaintStatusRegion(screen, hint::kOr, m.hint_dim_attr);
  InvalidateClock(app);

  // The table is written unseen and then shown in one pass.
  const int hidden = PackColor(colors.Background(ScreenElement::kMenu), colors.Background(ScreenElement::kMenu));
  // Starts at column 4 to spare the choice letters in columns 2 and 3, which are written only on
  // the first drawing.
  screen.FillRect(4, 4, 23, 80, hidden);
  for (int k = kChoicesPerMenu; k >= 1; --k) {
    const int row = k + 3;
    const MenuChoice& c = m.choices[static_cast<size_t>(k - 1)];
    if (m.first_drawing) screen.PutText(row, 2, std::string(1, ChoiceLetter(k)) + ".", hidden);
    PutField(screen, row, kTitleColumn, c.title, hidden);
    PutField(screen, row, kPasswordColumn, MaskedText(c.password), hidden);
    DrawProgramColumns(m, screen, k, hidden);
  }
  m.first_drawing = false;
  // Text in the background's own colour becomes readable here, so all table text has to be written
  // before this line.
  screen.SetRectAttr(4, 1, 23, 79, m.menu_attr);
}

void PlaceCursor(MenuEditorState& m) {
  m.choice = ChoiceOfIndex(m.cursor.index);
  m.column = ColumnOfIndex(m.cursor.index);
  const ColumnLayout& l = LayoutOf(m.column);
  m.field_row = m.choice + 3;
  m.field_column = l.screen_column;
  // The Kind field starts at the full menu text width; MarkField narrows it to one cell when the
  // choice is not a menu.
  m.field_width = m.column == kKindColumn ? kMenuTextWidth : l.width;
}

void LightColumnLabel(MenuEditorState& m, TextScreen& screen) {
  // Clearing has to come before lighting, or it would wipe the label just lit.
  if (m.cursor.header_cleared) screen.SetRectAttr(2, 2, 2, 79, m.menu_attr);
  if (!m.cursor.label_lit) {
    const ColumnLayout& l = LayoutOf(m.column);
    screen.SetRectAttr(2, l.label_first, 2, l.label_last, m.field_attr);
  }
}

void MarkField(MenuEditorState& m, TextScreen& screen) {
  if (m.column == kKindColumn && KindOf(m.current()) != ChoiceKind::kMenu) m.field_width = 1;
  screen.SetRectAttr(m.field_row, m.field_column, m.field_row, m.field_column + m.field_width - 1, m.field_attr);
  LightColumnLabel(m, screen);
}

void DimColumnLabel(MenuEditorState& m, TextScreen& screen, FieldExit left_by) {
  if (left_by == FieldExit::kUp || left_by == FieldExit::kDown) return;
  const ColumnLayout& l = LayoutOf(m.column);
  screen.SetRectAttr(2, l.label_first, 2, l.label_last, m.menu_attr);
}

// Works from the stored rectangle, so it must run before PlaceCursor moves on to the next field;
// otherwise the old field would stay lit.
void UnmarkField(MenuEditorState& m, TextScreen& screen, FieldExit left_by) {
  screen.SetRectAttr(m.field_row, m.field_column, m.field_row, m.field_column + m.field_width - 1, m.menu_attr);
  DimColumnLabel(m, screen, left_by);
}

namespace {

HintLighting LightingFor(const MenuEditorState& m, bool kind_shows_menu) {
  const MenuChoice& c = m.current();
  const bool titled = !c.title.empty();
  const bool menu = KindOf(c) == ChoiceKind::kMenu;
  // Bits 4 to 6 hold the background; the mask drops the top bit, so 0x9F and 0x1F both give 1.
  const int background = (m.status_attr >> 4) & 7;
  return HintLighting{
      .save_lit = m.menu_changed,
      .menu_hint = (titled && menu && m.column != kKindColumn) || (m.column == kKindColumn && kind_shows_menu),
      .titled = titled,
      .holds_anything = c.HoldsAnything(),
      .menu_full = m.choice_count >= kChoicesPerMenu,
      .bright = PackColor(15, background),
      .dim = PackColor(7, background),
      .hint_bright = m.hint_bright_attr,
      .hint_dim = m.hint_dim_attr,
  };
}

void PaintHints(TextScreen& screen, const HintLighting& lit) {
  auto region = [&](StatusRegion r, int attr) { PaintStatusRegion(screen, r, attr); };
  // Save is only ever lit here. Its dim state comes from DrawMenuScreen.
  if (lit.save_lit) region(hint::kSave, lit.hint_bright);
  if (lit.menu_hint) {
    region(hint::kSubMenuKey, lit.bright);
    region(hint::kSubMenu, lit.bright);
    region(hint::kScript, lit.dim);
  } else if (lit.titled) {
    region(hint::kSubMenuKey, lit.bright);
    region(hint::kScript, lit.bright);
    region(hint::kSubMenu, lit.dim);
  } else {
    region(hint::kSubMenuKey, lit.dim);
    region(hint::kSubMenu, lit.dim);
    region(hint::kScript, lit.dim);
  }
  region(hint::kHelp, lit.hint_bright);
  // The regions overlap, so later calls win. On a choice that holds nothing, kChoiceKeys dims
  // everything from F3 on, including the sub-menu hints painted above.
  if (lit.holds_anything) {
    region(hint::kDelete, lit.hint_bright);
    if (!lit.menu_full) region(hint::kMoveAndDelete, lit.hint_bright);
  } else {
    region(hint::kChoiceKeys, lit.hint_dim);
  }
  // Comes last so that a full menu always shows Move dim, while Delete keeps its light on a choice
  // that holds something.
  if (lit.menu_full) region(hint::kMoveWithBlanks, lit.hint_dim);
}

}  // namespace

// PaintHints sees nothing but the HintLighting, which is also what the comparison uses. Anything
// new that affects the hints has to become a field of it, or a change could go unpainted.
void UpdateHints(MenuEditorState& m, TextScreen& screen, bool kind_shows_menu) {
  const HintLighting lit = LightingFor(m, kind_shows_menu);
  // The same lighting painted over a status row that nothing has changed since
  // would change no cell: on most moves the hints stay as they are.
  if (m.hints_shown.Holds(screen, kStatusRow, lit)) return;
  PaintHints(screen, lit);
  m.hints_shown.Note(screen, kStatusRow, lit);
}

}  // namespace tarvo
