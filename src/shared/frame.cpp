/*
 * Draws boxed windows and centred lines on the app's text screen. DrawWindow turns a layout into
 * border, colours and shadow, and the header box goes through it with fixed measures. The two
 * centring functions differ in the width they centre over and in whether they can set colours.
 */
#include "shared/frame.h"

#include "formats/text.h"

namespace tarvo {

void DrawWindow(AppContext& app, const WindowLayout& window) {
  TextScreen& screen = app.screen();
  const int attr = PackColor(window.foreground, window.background);
  // Left 1 and width 78 put the right border on column 80; top 1 and height 2 put the bottom
  // border on row 3.
  const int right = window.left + window.width + 1;
  const int bottom = window.top + window.height;
  const int style = window.style == 0 ? 2 : window.style;
  screen.DrawBox(window.top, window.left, bottom, right, style, attr);
  if (window.band_first > 0) {
    const int banner = app.colors.Attr(ScreenElement::kBanner);
    screen.SetRectAttr(window.band_first, window.left, window.band_last, right, banner);
    // The rows between the band and the bottom border, if there are any, go back to the window's
    // own colours.
    if (window.band_last + 1 <= bottom - 1) screen.SetRectAttr(window.band_last + 1, window.left, bottom - 1, right, attr);
  } else if (bottom - 1 >= window.top + 1 && right - 1 >= window.left + 1) {
    screen.FillRect(window.top + 1, window.left + 1, bottom - 1, right - 1, attr);
  }
  if (window.shadow && !app.mono_screen) {
    screen.SetRectAttr(bottom + 1, window.left + 1, bottom + 1, right + 1, 8);
    screen.SetRectAttr(window.top + 1, right + 1, bottom, right + 1, 8);
  }
}

void DrawHeaderWindow(AppContext& app) {
  DrawWindow(app, {.foreground = app.colors.Foreground(ScreenElement::kMenu),
                   .background = app.colors.Background(ScreenElement::kMenu),
                   .width = 78,
                   .height = 2,
                   .style = 1});
}

void CenterTitle(AppContext& app, int row, std::string_view text, int foreground, int background) {
  // One colour of 0 is enough to keep the screen's colours, so black cannot be asked for here.
  const int attr = foreground > 0 && background > 0 ? PackColor(foreground, background) : kKeepColors;
  app.screen().PutText(row, CenterColumn(79, text.size()), text, attr);
}

void CenterPrint(AppContext& app, int row, std::string_view text) {
  app.screen().PutText(row, CenterColumn(app.CenterBase(), text.size()), text, kKeepColors);
}

}  // namespace tarvo
