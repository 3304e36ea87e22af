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

// The lines shown: entries 2..n+1 of the text; missing entries count as empty.
std::string_view LineOf(const std::vector<std::string>& text, int k) {
  const size_t index = static_cast<size_t>(k);
  return index < text.size() ? std::string_view(text[index]) : std::string_view();
}

int Number(std::string_view text) { return static_cast<int>(std::max(0L, NumberOfText(text))); }

void WaitForAnyKey(AppContext& app) {
  while (!AnyKeyPressed(app)) {
    UpdateClock(app);
    app.console().WaitForInput();
  }
}

}  // namespace

PopupGeometry PopupLayout(const std::vector<std::string>& text, Program program) {
  PopupGeometry g;
  std::string_view layout = text.empty() ? std::string_view() : std::string_view(text[0]);
  while (!layout.empty() && layout.front() == ' ') layout.remove_prefix(1);
  g.lines = std::min(Number(layout), kScreenRows);
  const ProgramVariant& variant = Variant(program);
  const size_t space = layout.find(' ');
  if (variant.popup_headings && space != std::string_view::npos) {
    g.headings = Number(layout.substr(space + 1));
  }
  size_t longest = 0;
  for (int k = 1; k <= g.lines; ++k) longest = std::max(longest, LineOf(text, k).size());
  g.width = static_cast<int>(longest) + 4;
  g.left = static_cast<int>(RoundHalfEven((78 - g.width) / 2.0));
  g.top = static_cast<int>(RoundHalfEven((variant.popup_rows - g.lines) / 2.0 + variant.popup_row_offset));
  g.height = g.lines + 2;
  return g;
}

void PopupWindow(AppContext& app, PopupState& popup) {
  const ProgramVariant& variant = app.variant();
  Console& console = app.console();
  if (variant.popup_reopen_guard && popup.last_closed_ms &&
      std::labs(MillisecondOfDay(console.Now()) - *popup.last_closed_ms) < kReopenGuardMs)
    return;

  TextScreen& screen = app.screen();
  const PopupGeometry g = PopupLayout(popup.text, app.program);
  const bool error = popup.kind == WindowKind::kError;
  const std::string_view title = error ? kErrorTitle : kHelpTitle;
  const int title_column = error ? CenterColumn(app.CenterBase(), title.size()) : kHelpTitleColumn;
  // The box with its shadow, and the title on its top line, which is wider
  // than a narrow box: all of it goes back when the window closes.
  const int last_title_column = title_column + static_cast<int>(title.size()) - 1;
  const SavedRect under = screen.SaveRect(g.top, std::min(g.left, title_column), g.top + g.height + 1,
                                          std::max(g.left + g.width + 2, last_title_column));

  const ScreenElement element = error ? ScreenElement::kErrorAction : ScreenElement::kHelp;
  WindowSpec window;
  window.foreground = app.colors.Foreground(element);
  window.background = app.colors.Background(element);
  window.top = g.top;
  window.left = g.left;
  window.width = g.width;
  window.height = g.height;
  window.style = variant.popup_style;
  window.shadow = true;
  DrawWindow(app, window);

  const bool help = popup.kind == WindowKind::kHelp;
  const bool cursor_was_active = app.field_cursor.active;
  if (error) {
    screen.PutText(g.top, title_column, title, kKeepColors);
  } else {
    screen.PutText(g.top, title_column, title, app.colors.Attr(variant.help_title));
  }
  if (help) {
    app.field_cursor.active = false;
    screen.cursor.visible = false;
  }

  for (int k = 1; k <= g.lines; ++k) {
    const std::string_view line = LineOf(popup.text, k);
    const bool centred = !variant.popup_headings || k <= g.headings || k == g.lines;
    const int column = centred ? CenterColumn(app.CenterBase(), line.size()) : g.left + 2;
    screen.PutText(g.top + k + 1, column, line, kKeepColors);
  }

  // Keys typed before the window appeared must not close it.
  app.keyboard().ClearKeyboard();
  if (popup.wait_for_key) {
    popup.wait_for_key();
  } else {
    WaitForAnyKey(app);
  }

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
