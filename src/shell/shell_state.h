// What the menu shell holds while it runs: the menu shown, the path of titles
// that leads to it and where the highlight stands on each level.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "formats/menu_file.h"

namespace tarvo {

// The width of a choice's row in the menu window: "  A  " + title (25) + " " + marker + " ".
inline constexpr int kChoiceRowWidth = 33;

// A cell of the screen, rows and columns from 1.
struct CellPlace {
  int row = 0, column = 0;
};

// The menu's titled choices in letter order, each one's row of the menu window
// as it shows without the highlight and where that row stands: made once as
// the menu is loaded, so that a key only copies the rows it changes.
struct ChoiceRows {
  std::array<int, kChoicesPerMenu> numbers{};  // the titled choices (1..20), count of them
  int count = 0;
  std::array<std::array<char, kChoiceRowWidth>, kChoicesPerMenu> texts{};  // by index in numbers
  std::array<CellPlace, kChoicesPerMenu> places{};  // the first cell of each row, by index
  // By choice number (0..20): its index in numbers; -1 for an untitled choice and for 0.
  std::array<int, kChoicesPerMenu + 1> index_of{};
};

struct ShellState {
  int menu_level = 0;                    // 0 main menu, 1 and 2 sub-menus
  std::string menu_name{kMainMenuName};  // MAINMENU, D, DE
  std::array<std::string, 3> path_titles;  // [1] title of the level-1 menu, [2] of the level-2 menu
  std::array<int, 3> cursor{};           // highlighted choice (1..20, 0: none) per level
  MenuChoices choices;
  ChoiceRows rows;                       // of choices, made again whenever they change
  std::string notice;                    // shown over the menu until the next key
};

// What the shell is given by its main.
struct ShellOptions {
  std::string menu_editor_path;  // tarvo3; empty when it was not found
  std::string setup_path;        // tarvo2; empty when it was not found
  // The menu an editor was started on, handed through the editor's run back to
  // this start, so that the user comes back where they were.
  std::string return_menu;
  // Called with the menu's name just before an editor is started in place of the shell.
  std::function<void(const std::string&)> remember_menu;
  // The shell's own program file: the SHELL of programs run while an exit
  // password keeps the user in.
  std::string own_path;
  // Started as a login shell: a start that cannot show the menus ends the session.
  bool login = false;
  // The user the programs run as, for the system log.
  std::string user;
  // Whether that user may write a file or directory (by path).
  std::function<bool(const std::string&)> user_may_write;
};

}  // namespace tarvo
