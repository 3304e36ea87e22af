#include "shared/popup.h"

#include <algorithm>
#include <cstdlib>

#include "formats/text.h"
#include "shared/clock.h"
#include "shared/frame.h"
#include "shared/key_wait.h"

namespace tarvo {
namespace {

// Under this many milliseconds after a window closed, a program with the
// reopen guard opens none: a held F1 would otherwise reopen help as soon as its repeat closed it.
constexpr long kReopenGuardMs = 200;

// The error title's last character blends into the frame line.
constexpr std::string_view kErrorTitle = " Error Window \xCD";
constexpr std::string_view kHelpTitle = " Help Window ";
constexpr int kHelpTitleColumn = 33;

long MillisecondOfDay(const LocalTime& t) {
  return ((t.hour * 60L + t.minute) * 60L + t.second) * 1000L + t.millisecond;
}

// Line k (from 1) of the window.
std::string_view LineOf(const PopupText& text, int k) { return text.lines[static_cast<size_t>(k - 1)]; }

void WaitForAnyKey(AppContext& app) {
  while (!AnyKeyPressed(app)) {
    const Wake wake = UpdateClock(app);
    app.console().WaitForInput(wake);
  }
}

}  // namespace

PopupGeometry PopupLayout(const PopupText& text, Program program) {
  PopupGeometry g;
  g.lines = std::min(static_cast<int>(text.lines.size()), kScreenRows);
  const ProgramVariant& variant = Variant(program);
  if (variant.popup_headings) g.headings = std::max(0, text.headings);
  size_t longest = 0;
  for (int k = 1; k <= g.lines; ++k) longest = std::max(longest, LineOf(text, k).size());
  g.width = static_cast<int>(longest) + 4;
  g.left = static_cast<int>(RoundHalfEven((78 - g.width) / 2.0));
  g.top = static_cast<int>(RoundHalfEven((variant.popup_rows - g.lines) / 2.0 + variant.popup_row_offset));
  g.height = g.lines + 2;
  return g;
}

namespace {

// The window's title: where it stands on the top line and what it says.
struct PopupTitle {
  std::string_view text;
  int column;
};

PopupTitle TitleOf(const AppContext& app, WindowKind kind) {
  if (kind == WindowKind::kError) return {kErrorTitle, CenterColumn(app.CenterBase(), kErrorTitle.size())};
  return {kHelpTitle, kHelpTitleColumn};
}

// The box with its shadow, its title and its lines.
void DrawPopup(AppContext& app, const PopupState& popup, const PopupGeometry& g, const PopupTitle& title) {
  const ProgramVariant& variant = app.variant();
  TextScreen& screen = app.screen();
  const bool error = popup.kind == WindowKind::kError;
  const ScreenElement element = error ? ScreenElement::kErrorAction : ScreenElement::kHelp;
  DrawWindow(app, WindowLayout{.foreground = app.colors.Foreground(element),
                               .background = app.colors.Background(element),
                               .top = g.top,
                               .left = g.left,
                               .width = g.width,
                               .height = g.height,
                               .style = variant.popup_style,
                               .shadow = true});
  screen.PutText(g.top, title.column, title.text, error ? kKeepColors : app.colors.Attr(variant.help_title));
  for (int k = 1; k <= g.lines; ++k) {
    const std::string_view line = LineOf(popup.text, k);
    const bool centred = !variant.popup_headings || k <= g.headings || k == g.lines;
    const int column = centred ? CenterColumn(app.CenterBase(), line.size()) : g.left + 2;
    screen.PutText(g.top + k + 1, column, line, kKeepColors);
  }
}

}  // namespace

void PopupWindow(AppContext& app, PopupState& popup) {
  const ProgramVariant& variant = app.variant();
  Console& console = app.console();
  if (variant.popup_reopen_guard && popup.last_closed_ms &&
      std::labs(MillisecondOfDay(console.Now()) - *popup.last_closed_ms) < kReopenGuardMs)
    return;

  TextScreen& screen = app.screen();
  const PopupGeometry g = PopupLayout(popup.text, app.program);
  const PopupTitle title = TitleOf(app, popup.kind);
  // The box with its shadow, and the title on its top line, which is wider
  // than a narrow box: all of it goes back when the window closes.
  const int last_title_column = title.column + static_cast<int>(title.text.size()) - 1;
  const SavedRect under = screen.SaveRect(g.top, std::min(g.left, title.column), g.top + g.height + 1,
                                          std::max(g.left + g.width + 2, last_title_column));
  DrawPopup(app, popup, g, title);
  const bool help = popup.kind == WindowKind::kHelp;
  const bool cursor_was_active = app.field_cursor.active;
  if (help) {
    app.field_cursor.active = false;
    screen.cursor.visible = false;
  }

  // The (hidden) cursor on the window's first line, for a screen reader.
  const CursorState cursor = screen.cursor;
  screen.cursor.row = g.top + 2;
  screen.cursor.column = g.left + 2;
  // Keys typed before the window appeared must not close it.
  app.keyboard().ClearKeyboard();
  if (popup.wait_for_key) {
    popup.wait_for_key();
  } else {
    WaitForAnyKey(app);
  }
  screen.cursor.row = cursor.row;
  screen.cursor.column = cursor.column;

  if (variant.popup_redraws_clock) InvalidateClock(app);
  screen.RestoreRect(under);
  if (help) {
    app.field_cursor.active = cursor_was_active;
    if (cursor_was_active) screen.cursor.visible = true;
  }
  if (variant.popup_reopen_guard) {
    popup.kind = WindowKind::kNone;
    popup.last_closed_ms = MillisecondOfDay(console.Now());
  }
}

}  // namespace tarvo
