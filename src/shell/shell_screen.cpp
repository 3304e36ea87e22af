#include "shell/shell_screen.h"

#include <algorithm>
#include <vector>

#include "formats/text.h"
#include "platform/keys.h"
#include "shared/clock.h"
#include "shared/frame.h"
#include "shared/status_line.h"

namespace tarvo {
namespace {

constexpr int kItemWidth = kChoiceRowWidth;
constexpr int kOneColumnMost = 16;  // more than this and the choices go in two columns
constexpr int kDesktopTop = 4, kDesktopBottom = 24;
constexpr char kSubMenuMarker = 16;  // "►"
constexpr int kPopupTop = 11;
constexpr int kLetterOffset = 2;  // where an item's letter stands in it
constexpr char kScreenReaderMark = '>';

int Attr(const AppContext& app, ScreenElement element) {
  return PackColor(app.colors.Foreground(element), app.colors.Background(element));
}

// The highlight of a menu window: its colours swapped, as the editors mark a field.
int HighlightAttr(const AppContext& app) {
  const int fg = app.colors.Foreground(ScreenElement::kMenu), bg = app.colors.Background(ScreenElement::kMenu);
  return bg == 7 ? PackColor(7, 0) : PackColor(bg, fg);
}

std::string ItemText(const MenuChoice& choice, int number) {
  std::string text = "  ";
  text.push_back(ChoiceLetter(number));
  text += "  " + FitWidth(choice.title, 25) + " ";
  text.push_back(KindOf(choice) == ChoiceKind::kMenu ? kSubMenuMarker : ' ');
  return text + " ";
}

// The first cell of the index-th titled choice's row in the menu window.
CellPlace ItemPlace(const MenuWindowLayout& layout, int index) {
  const int column = index / layout.rows_per_column;
  return {layout.top + 3 + index % layout.rows_per_column, layout.left + 1 + column * kItemWidth};
}

// The focus of a window for a screen reader: its text's first character.
void PlaceCursor(TextScreen& screen, int row, int column) {
  screen.cursor.row = row;
  screen.cursor.column = column;
}

int CenteredLeft(int inner_width) { return (kScreenColumns - (inner_width + 2)) / 2 + 1; }

SavedRect SaveWithShadow(const TextScreen& screen, int top, int left, int bottom, int right) {
  return screen.SaveRect(top, left, std::min(bottom + 1, kScreenRows), std::min(right + 1, kScreenColumns));
}

}  // namespace

MenuWindowLayout LayoutForChoices(int titled) {
  MenuWindowLayout layout;
  const int shown = std::max(titled, 1);
  layout.columns = shown > kOneColumnMost ? 2 : 1;
  layout.rows_per_column = (shown + layout.columns - 1) / layout.columns;
  layout.width = kItemWidth * layout.columns;
  layout.height = layout.rows_per_column + 3;  // title row, rule, choices
  const int rows_used = layout.height + 2;      // the bottom border and the shadow below it
  layout.top = kDesktopTop + (kDesktopBottom - kDesktopTop + 1 - rows_used) / 2;
  layout.left = CenteredLeft(layout.width);
  return layout;
}

int ColumnNeighbour(int index, int count, int step) {
  const MenuWindowLayout layout = LayoutForChoices(count);
  if (layout.columns == 1 || index < 0 || index >= count) return index;
  const int target = index + step * layout.rows_per_column;
  if (target < 0) return index;
  if (target >= count) return index < layout.rows_per_column ? count - 1 : index;
  return target;
}

std::vector<int> TitledChoices(const MenuChoices& choices) {
  std::vector<int> numbers;
  for (int n = 1; n <= kChoicesPerMenu; ++n)
    if (!choices[static_cast<size_t>(n - 1)].title.empty()) numbers.push_back(n);
  return numbers;
}

std::string MenuWindowTitle(const ShellState& state) {
  if (state.menu_level == 0) return "Main Menu";
  return state.path_titles[static_cast<size_t>(state.menu_level)];
}

std::string KeyLine(int menu_level) {
  const std::string escape = menu_level == 0 ? "Esc: Leave" : "Esc: Back";
  const std::string text =
      "A-T \x18\x19\x1B\x1A Enter: Choose   F1: Help   " + escape + "   F2: Setup   F3: Change Menus";
  const size_t left = (kScreenColumns - text.size()) / 2;
  return FitWidth(std::string(left, ' ') + text, kScreenColumns);
}

std::optional<Key> KeyLineLabelAt(int menu_level, int column) {
  const KeyLabel labels[] = {{"F1: Help", Extended(scan::kF1)},
                             {menu_level == 0 ? "Esc: Leave" : "Esc: Back", Plain(keys::kEscape)},
                             {"F2: Setup", Extended(scan::kF2)},
                             {"F3: Change Menus", Extended(scan::kF3)}};
  return KeyOfLabelAt(KeyLine(menu_level), labels, column);
}

ChoiceRows MakeChoiceRows(const MenuChoices& choices) {
  ChoiceRows rows;
  rows.index_of.fill(-1);
  const std::vector<int> titled = TitledChoices(choices);
  const MenuWindowLayout layout = LayoutForChoices(static_cast<int>(titled.size()));
  for (const int number : titled) {
    const auto i = static_cast<size_t>(rows.count);
    const std::string text = ItemText(choices[static_cast<size_t>(number - 1)], number);
    std::copy(text.begin(), text.end(), rows.texts[i].begin());
    rows.numbers[i] = number;
    rows.places[i] = ItemPlace(layout, rows.count);
    rows.index_of[static_cast<size_t>(number)] = rows.count++;
  }
  return rows;
}

namespace {

// Where choice number (0..20, 0: none) stands among the titled ones; -1 when nowhere.
int IndexOfChoice(const ChoiceRows& rows, int number) {
  return number >= 0 && number <= kChoicesPerMenu ? rows.index_of[static_cast<size_t>(number)] : -1;
}

}  // namespace

int HighlightedIndex(const ShellState& state) {
  return IndexOfChoice(state.rows, state.cursor[static_cast<size_t>(state.menu_level)]);
}

int ChoiceAt(const ShellState& state, int row, int column) {
  for (int i = 0; i < state.rows.count; ++i) {
    const CellPlace item = state.rows.places[static_cast<size_t>(i)];
    if (row == item.row && column >= item.column && column < item.column + kItemWidth)
      return state.rows.numbers[static_cast<size_t>(i)];
  }
  return 0;
}

CellPlace HighlightedLetter(const ShellState& state) {
  const int index = HighlightedIndex(state);
  if (index < 0) return {};
  CellPlace place = state.rows.places[static_cast<size_t>(index)];
  place.column += kLetterOffset;
  return place;
}

namespace {

// The index-th titled choice's row, highlighted or not; the highlighted one
// marked for a screen reader.
void DrawChoiceRow(AppContext& app, const ShellState& state, int index, bool highlighted) {
  std::array<char, kChoiceRowWidth> text = state.rows.texts[static_cast<size_t>(index)];
  if (highlighted && app.console().Options().screen_reader) text[1] = kScreenReaderMark;
  const CellPlace item = state.rows.places[static_cast<size_t>(index)];
  app.screen().PutText(item.row, item.column, std::string_view(text.data(), text.size()),
                       highlighted ? HighlightAttr(app) : Attr(app, ScreenElement::kMenu));
}

// The same for a row that shows its text already (the highlight moving from
// or to it): its colours, and the screen reader's mark before the letter.
void RecolourChoiceRow(AppContext& app, const ShellState& state, int index, bool highlighted) {
  const CellPlace item = state.rows.places[static_cast<size_t>(index)];
  const int attr = highlighted ? HighlightAttr(app) : Attr(app, ScreenElement::kMenu);
  TextScreen& screen = app.screen();
  screen.SetRectAttr(item.row, item.column, item.row, item.column + kChoiceRowWidth - 1, attr);
  const bool marked = highlighted && app.console().Options().screen_reader;
  const char mark = marked ? kScreenReaderMark : state.rows.texts[static_cast<size_t>(index)][1];
  screen.Set(item.row, item.column + 1, Cell{static_cast<uint8_t>(mark), static_cast<uint8_t>(attr)});
}

void PlaceOnHighlightedLetter(TextScreen& screen, const ShellState& state) {
  const CellPlace letter = HighlightedLetter(state);
  if (letter.row != 0) PlaceCursor(screen, letter.row, letter.column);
}

}  // namespace

void DrawChoiceRows(AppContext& app, const ShellState& state) {
  TextScreen& screen = app.screen();
  if (state.rows.count == 0) {
    const CellPlace first = ItemPlace(LayoutForChoices(0), 0);
    screen.PutText(first.row, first.column, FitWidth("  This menu has no choices yet.", kItemWidth),
                   Attr(app, ScreenElement::kMenu));
    PlaceCursor(screen, first.row, first.column + kLetterOffset);
    return;
  }
  const int current = HighlightedIndex(state);
  for (int i = 0; i < state.rows.count; ++i) DrawChoiceRow(app, state, i, i == current);
  PlaceOnHighlightedLetter(screen, state);
}

void MoveChoiceHighlight(AppContext& app, const ShellState& state, int previous) {
  const int current = HighlightedIndex(state);
  if (state.rows.count == 0 || current < 0) return DrawChoiceRows(app, state);
  const int before = IndexOfChoice(state.rows, previous);
  if (before >= 0 && before != current) RecolourChoiceRow(app, state, before, false);
  RecolourChoiceRow(app, state, current, true);
  PlaceOnHighlightedLetter(app.screen(), state);
}

void DrawShellScreen(AppContext& app, const ShellState& state) {
  TextScreen& screen = app.screen();
  screen.cursor.visible = false;
  const int banner_attr = Attr(app, ScreenElement::kBanner);
  DrawWindow(app, WindowLayout{app.colors.Foreground(ScreenElement::kBanner),
                             app.colors.Background(ScreenElement::kBanner), 1, 1, 78, 2, 2, false, 0, 0});
  CenterPrint(app, 2, app.setup.banner_title.substr(0, 76));
  screen.FillRect(kDesktopTop, 1, kDesktopBottom, kScreenColumns, Attr(app, ScreenElement::kDesktop));

  const MenuWindowLayout layout = LayoutForChoices(state.rows.count);
  const int menu_fg = app.colors.Foreground(ScreenElement::kMenu), menu_bg = app.colors.Background(ScreenElement::kMenu);
  DrawWindow(app, WindowLayout{menu_fg, menu_bg, layout.top, layout.left, layout.width, layout.height, 2, true, 0, 0});
  const int menu_attr = PackColor(menu_fg, menu_bg);
  const std::string title = FitWidth(MenuWindowTitle(state), static_cast<size_t>(layout.width - 2));
  const std::string shown = Trim(title);
  screen.PutText(layout.top + 1, layout.left + 1 + (layout.width - static_cast<int>(shown.size())) / 2, shown,
                 menu_attr);
  screen.PutText(layout.top + 2, layout.left,
                 "\xC7" + Repeat('\xC4', static_cast<size_t>(layout.width)) + "\xB6", menu_attr);
  DrawChoiceRows(app, state);

  screen.PutText(kScreenRows, 1, KeyLine(state.menu_level), banner_attr);
  InvalidateClock(app);
  UpdateClock(app);
}

namespace {

constexpr size_t kNoticeWidth = 74;

// The text in lines of at most kNoticeWidth characters, broken at blanks
// (a word longer than a line is cut).
std::vector<std::string> NoticeLines(std::string_view text) {
  std::vector<std::string> lines;
  while (text.size() > kNoticeWidth) {
    size_t cut = text.rfind(' ', kNoticeWidth);
    if (cut == std::string_view::npos || cut == 0) cut = kNoticeWidth;
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  lines.emplace_back(text);
  return lines;
}

}  // namespace

SavedRect ShowNotice(AppContext& app, std::string_view text) {
  const std::vector<std::string> lines = NoticeLines(text);
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  const int width = static_cast<int>(longest) + 2;
  const int height = static_cast<int>(lines.size()) + 1;
  const int left = CenteredLeft(width), right = left + width + 1;
  SavedRect covered = SaveWithShadow(app.screen(), kPopupTop, left, kPopupTop + height, right);
  DrawWindow(app, WindowLayout{app.colors.Foreground(ScreenElement::kErrorAction),
                             app.colors.Background(ScreenElement::kErrorAction), kPopupTop, left, width, height, 2,
                             true, 0, 0});
  for (size_t i = 0; i < lines.size(); ++i)
    app.screen().PutText(kPopupTop + 1 + static_cast<int>(i), left + 2, lines[i], kKeepColors);
  PlaceCursor(app.screen(), kPopupTop + 1, left + 2);
  return covered;
}

SavedRect ShowKeysWindow(AppContext& app) {
  static constexpr std::string_view kLines[] = {
      "A-T            Runs or opens that choice",
      "\x18 \x19            Moves to the choice above or below",
      "\x1B \x1A            Moves to the other column",
      "Home End       Moves to the first or the last choice",
      "Enter          Runs or opens the highlighted choice",
      "Esc            Goes back a menu; leaves on the main menu",
      "F1             Shows these keys",
      "F2             Starts the program setup",
      "F3             Starts the menu changes editor here",
      "",
      "Press any key to return to the menu",
  };
  const int lines = static_cast<int>(std::size(kLines));
  int width = 0;
  for (std::string_view line : kLines) width = std::max(width, static_cast<int>(line.size()));
  width += 4;
  const int height = lines + 3;  // a blank row above and below the lines
  const int top = kDesktopTop + (kDesktopBottom - kDesktopTop + 1 - (height + 2)) / 2;
  const int left = CenteredLeft(width);
  SavedRect covered = SaveWithShadow(app.screen(), top, left, top + height, left + width + 1);
  DrawWindow(app, WindowLayout{app.colors.Foreground(ScreenElement::kHelp), app.colors.Background(ScreenElement::kHelp),
                             top, left, width, height, 2, true, 0, 0});
  app.screen().PutText(top, left + (width + 2 - 6) / 2, " Keys ", kKeepColors);
  for (int i = 0; i < lines; ++i) app.screen().PutText(top + 2 + i, left + 3, kLines[i], kKeepColors);
  PlaceCursor(app.screen(), top + 2, left + 3);
  return covered;
}

PromptWindow ShowPrompt(AppContext& app, std::string_view label, int field_width, bool masked) {
  const ScreenElement element = masked ? ScreenElement::kPassword : ScreenElement::kMenu;
  const int fg = app.colors.Foreground(element), bg = app.colors.Background(element);
  const int width = static_cast<int>(label.size()) + field_width + 4;
  const int left = CenteredLeft(width), right = left + width + 1;
  PromptWindow window;
  window.covered = SaveWithShadow(app.screen(), kPopupTop, left, kPopupTop + 2, right);
  DrawWindow(app, WindowLayout{fg, bg, kPopupTop, left, width, 2, 2, true, 0, 0});
  app.screen().PutText(kPopupTop + 1, left + 2, label, kKeepColors);
  window.field_row = kPopupTop + 1;
  window.field_column = left + 2 + static_cast<int>(label.size()) + 1;
  window.field_width = field_width;
  window.attr = PackColor(fg, bg);
  return window;
}

void DrawPromptField(AppContext& app, const PromptWindow& window, std::string_view typed, bool masked) {
  TextScreen& screen = app.screen();
  const std::string shown = masked ? MaskedText(typed) : std::string(typed);
  screen.PutText(window.field_row, window.field_column, FitWidth(shown, static_cast<size_t>(window.field_width)),
                 window.attr);
  screen.cursor.row = window.field_row;
  screen.cursor.column = window.field_column + std::min(static_cast<int>(typed.size()), window.field_width - 1);
  screen.cursor.visible = true;
}

}  // namespace tarvo
