// The window routine with its title band and shadow, and title centring.
#pragma once

#include <string_view>

#include "shared/app_context.h"

namespace tarvo {

struct WindowLayout {
  int foreground = 7, background = 0;
  int top = 1, left = 1;
  int width = 78;   // inner width: the right border is at left + width + 1
  int height = 2;   // the bottom border is at top + height
  int style = 2;    // DrawBox style; 0 means 2
  bool shadow = false;
  int band_first = 0, band_last = 0;  // title band rows in the Banner colours; 0: none
};

// A box filled in its colours, its title band in the Banner colours; the
// shadow is drawn only on a colour screen.
void DrawWindow(AppContext& app, const WindowLayout& window);

// The menu editor's header: a single-line box over rows 1 to 3, its inside
// blank, in the Menu Windows colours (the menu screen and the script editor).
void DrawHeaderWindow(AppContext& app);

// CenterTitle of the menu editor: the text centred on row, in fg on bg when both
// are above 0, else keeping the colours on the screen.
void CenterTitle(AppContext& app, int row, std::string_view text, int foreground, int background);

// Writes the text centred by the program's own rule, keeping the colours (CenterPrint).
void CenterPrint(AppContext& app, int row, std::string_view text);

}  // namespace tarvo
