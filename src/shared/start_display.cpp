/*
 * Starts and blanks the screen where the variant asks, then detects the adapter that decides
 * colours and monochrome flag.
 */
#include "shared/start_display.h"

namespace tarvo {

void StartDisplay(AppContext& app) {
  if (app.variant().starts_screen_with_display) {
    app.console().StartScreen();
    app.screen().Clear(PackColor(0, 0));
  }
  app.adapter_kind = app.console().DetectAdapter();
  app.colors = DefaultColors(app.adapter_kind);
  app.mono_screen = IsMonochromeAdapter(app.adapter_kind);
}

}  // namespace tarvo
