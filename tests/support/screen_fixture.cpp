/*
 * Draws either program's screen from a session filled in by hand. The constructors fix the clock
 * and the adapter, and Draw sets the remaining state before it calls the drawing routines. Both
 * screens write to the world's grid, which the tests then read.
 */
#include "support/screen_fixture.h"

#include "menuedit/menu_screen.h"
#include "setup/setup_screen.h"
#include "shared/frame.h"

namespace tarvo::test {

MenuScreen::MenuScreen(int adapter_kind) : world({1990, 1, 5, 9, 5, 30, 0}, adapter_kind) {
  AppContext& app = session.app;
  app.adapter_kind = adapter_kind;
  app.colors = DefaultColors(adapter_kind);
  app.mono_screen = adapter_kind <= 2;
  app.setup = MenuEditorSetupDefaults();
}

void MenuScreen::Draw(const std::string& menu_bytes, int level, const std::string& path_title, int cursor_index) {
  AppContext& app = session.app;
  MenuEditorState& m = session.m;
  m.menu_level = level;
  m.menu_path[0] = "Main Menu";
  // At level 0 path_title is ignored and the path is just "Main Menu".
  if (level > 0) m.menu_path[static_cast<size_t>(level)] = path_title;
  m.choices = ParseMenuFile(menu_bytes, &m.choice_count);
  m.menu_attr = app.colors.Attr(ScreenElement::kMenu);
  screen().Clear(m.menu_attr);
  DrawHeaderWindow(app);
  m.first_drawing = true;
  DrawMenuScreen(app, m);
  // The wanted index is fitted to the parsed choices before the cursor is placed and the field
  // marked, since both work from m.cursor.
  m.cursor = FitCursor(CursorPlace{.index = cursor_index}, level, m.choices);
  PlaceCursor(m);
  UpdateHints(m, screen());
  MarkField(m, screen());
}

SetupScreen::SetupScreen(int adapter_kind) : world({1990, 1, 5, 21, 5, 30, 0}, adapter_kind) {
  AppContext& app = session.app;
  app.adapter_kind = adapter_kind;
  // Adapter kind 0 is not mono here, while MenuScreen counts it as mono.
  app.mono_screen = adapter_kind == 1 || adapter_kind == 2;
}

void SetupScreen::Draw(const SetupRecord& setup, const ColorScheme& colors) {
  AppContext& app = session.app;
  app.setup = setup;
  app.colors = colors;
  // These are the adapter's defaults whatever scheme was passed, so they can differ from
  // app.colors.
  session.s.original_colors = DefaultColors(app.adapter_kind);
  session.s.field = SetupField::kBannerTitle;
  screen().Clear(0x00);
  DrawSetupScreen(session);
}

}  // namespace tarvo::test
