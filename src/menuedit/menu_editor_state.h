// Everything the menu changes editor holds for its whole run: exactly one menu
// at a time, the path down to it, and where the editing cursor stands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/file_snapshot.h"
#include "formats/menu_file.h"
#include "menuedit/cursor_moves.h"
#include "platform/text_screen.h"
#include "shared/field_editor.h"

namespace tarvo {

// What decides which of the status line's hints are lit, and in what colours.
struct HintLighting {
  bool save_lit = false, menu_hint = false, titled = false, holds_anything = false, menu_full = false;
  int bright = 0, dim = 0, hint_bright = 0, hint_dim = 0;
  bool operator==(const HintLighting&) const = default;
};

struct MenuEditorState {
  int menu_level = 0;                      // 0 main menu, 1 and 2 sub-menus; -1 ends the program
  std::string menu_name{kMainMenuName};    // base name of the menu's file
  std::array<std::string, 3> menu_path;    // title of the menu at each level of the path
  std::array<int, 3> level_cursor{1, 1, 1};  // where editing of each level resumes
  MenuChoices choices;
  FileSnapshot menu_seen;  // the menu file as read or last written
  int choice_count = 0;  // titled choices
  bool menu_changed = false;
  CursorPlace cursor;  // where the next field is (menuedit/cursor_moves.h)
  char current_drive_letter = 'C';
  bool first_drawing = true;  // the choice letters are still to be drawn
  bool editing_started = false;  // a choice has been current (names the next level's menu)

  // Set by PlaceCursor: the current choice and column and the field on screen.
  int choice = 1;
  int column = kTitleColumn;
  int field_row = 4, field_column = 5, field_width = 25;

  // The selection columns (Kind, Parameter, Return).
  bool keep_selection_window = false;
  bool selection_field_active = false;
  SavedRect selection_window_under;

  // Attributes, packed from the colour scheme.
  int menu_attr = 0x1F, field_attr = 0xF1, status_attr = 0x4F, hint_bright_attr = 0x4F, hint_dim_attr = 0x47;
  // The hints as UpdateHints last lit them (menuedit/menu_screen.h).
  RowPainting<HintLighting> hints_shown;

  MenuChoice& current() { return choices[static_cast<size_t>(choice - 1)]; }
  const MenuChoice& current() const { return choices[static_cast<size_t>(choice - 1)]; }
};

}  // namespace tarvo
