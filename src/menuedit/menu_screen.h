// The menu screen: the table of twenty choices, its column header, the title
// line, the status line hints, the highlighted field, and where the cursor may stand.
#pragma once

#include <string>
#include <string_view>

#include "menuedit/menu_editor_state.h"
#include "shared/app_context.h"

namespace tarvo {

struct ColumnLayout {
  int screen_column, width, label_first, label_last;
};
const ColumnLayout& LayoutOf(int column);

extern const std::string_view kColumnHeader;
extern const std::string_view kStatusLine;
// "MENU" and 35 dots; "SCRIPT" and 31 dots (two more on the main menu).
std::string MenuText();
std::string ScriptText(int menu_level);
// "Main Menu", or "Menu Level 2: WORD PROCESSING".
std::string TitleLine(int menu_level, std::string_view path_title);

// The attributes of the level, from the colour scheme.
void ComputeLevelAttributes(const AppContext& app, MenuEditorState& m);

void DrawMenuScreen(AppContext& app, MenuEditorState& m);
void PlaceCursor(MenuEditorState& m, TextScreen& screen);
// kind_shows_menu: while the Kind column is edited, whether its window shows "Menu".
void UpdateHints(MenuEditorState& m, TextScreen& screen, bool kind_shows_menu = false);
// The field and its header label lit; the label stays lit when the cursor came by Up or Down.
void MarkField(MenuEditorState& m, TextScreen& screen);
// left_by: Up or Down keep the column, so its header label stays lit for the next field.
void UnmarkField(MenuEditorState& m, TextScreen& screen, FieldExit left_by);

// Writes a choice's columns 3-8 as the menu screen shows them (menu text,
// script text, or the program fields), from column 40 on.
void DrawProgramColumns(const MenuEditorState& m, TextScreen& screen, int choice, int attr);

}  // namespace tarvo
