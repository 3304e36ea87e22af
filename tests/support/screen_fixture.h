// One screen drawn on a headless world without starting its program: the
// program's own drawing routines are called on a session set up as the program
// would have it, so a test sees exactly what that routine draws and nothing of
// start-up, key waits or the clock (those have tests of their own).
//
//   MenuScreen menu;
//   menu.Draw(ChoiceRecord("Editor", 'P'));            // the main menu, choice A's title current
//   EXPECT_EQ(Picture(menu.screen(), 1, 4), Rows(R"(
//   ┌──── ... ───┐
//   ...
//   )"));
//
//   SetupScreen setup;
//   setup.Draw(SetupProgramDefaults(), DefaultColors(7));
#pragma once

#include <string>

#include "menuedit/menu_session.h"
#include "setup/setup_session.h"
#include "support/headless.h"

namespace tarvo::test {

// The menu changes editor's screen of one level, as it stands when editing of
// that level begins: header window, title, column header, the twenty choices,
// the key line with its hints, the current field highlighted.
class MenuScreen {
 public:
  explicit MenuScreen(int adapter_kind = 7);

  // level 0 is the main menu; path_title names the level's own menu ("Word
  // Processing" for level 1); cursor_index is where editing begins (1: choice A's title).
  void Draw(const std::string& menu_bytes, int level = 0, const std::string& path_title = "",
            int cursor_index = 1);

  TextScreen& screen() { return world.screen(); }
  int Attr(int row, int column) { return screen().At(row, column).attr; }

  World world;
  MenuSession session{world.platform};
};

// The program setup's screen with the given settings and colours, the Banner
// Title field current.
class SetupScreen {
 public:
  explicit SetupScreen(int adapter_kind = 7);

  void Draw(const SetupRecord& setup, const ColorScheme& colors);

  TextScreen& screen() { return world.screen(); }

  World world;
  SetupSession session{world.platform};
};

}  // namespace tarvo::test
