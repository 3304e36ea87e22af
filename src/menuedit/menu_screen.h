// The menu screen: the table of twenty choices, its column header, the title
// line, the status line hints, the highlighted field, and where the cursor may stand.
#pragma once

#include <string>
#include <string_view>

#include "menuedit/menu_editor_state.h"
#include "shared/app_context.h"
#include "shared/status_line.h"

namespace tarvo {

struct ColumnLayout {
  int screen_column, width, label_first, label_last;
};
const ColumnLayout& LayoutOf(int column);

extern const std::string_view kColumnHeader;
inline constexpr std::string_view kStatusLine =
    "    Esc: Exit/Save   F1: Help   F3: Sub-Menu/Script   F7: Move   F9: Delete     ";

// The hints of the status line. Each region takes the blanks around its label
// that have always been painted with it, so every cell keeps its colours.
namespace hint {
inline constexpr StatusRegion kSave = RegionOf(kStatusLine, "/Save ");          // lit once the menu has changed
inline constexpr StatusRegion kHelp = RegionOf(kStatusLine, "  F1: Help ");
inline constexpr StatusRegion kSubMenuKey = RegionOf(kStatusLine, "F3:");       // lit on a choice with a title
inline constexpr StatusRegion kSubMenu = RegionOf(kStatusLine, " Sub-Menu");    // lit on a menu choice
inline constexpr StatusRegion kOr = RegionOf(kStatusLine, "/", "Sub-Menu");
inline constexpr StatusRegion kScript = RegionOf(kStatusLine, "Script");        // lit on a titled choice not a menu
inline constexpr StatusRegion kMove = RegionOf(kStatusLine, "F7: Move");
inline constexpr StatusRegion kMoveWithBlanks = RegionOf(kStatusLine, " F7: Move  ");  // dim on a full menu
inline constexpr StatusRegion kDelete = RegionOf(kStatusLine, " F9: Delete   ");
inline constexpr StatusRegion kMoveAndDelete = RegionOf(kStatusLine, "F7: Move   F9: Delete   ");
// From F3 on: dim on a choice that holds nothing.
inline constexpr StatusRegion kChoiceKeys{kSubMenuKey.first, kMoveAndDelete.last};
// All but "Esc: Exit", dimmed under the editor's questions.
inline constexpr StatusRegion kAllButExit{kSave.first, kScreenColumns - 1};
// Under a deletion's question only Delete stays lit; under a move only Move.
inline constexpr StatusRegion kBeforeDelete{kSave.first, kMove.last};
inline constexpr StatusRegion kBeforeMove{kSave.first, kMove.first - 1};
inline constexpr StatusRegion kAfterMove{kMove.last + 1, kScreenColumns};
}  // namespace hint

// "MENU" and 35 dots; "SCRIPT" and 31 dots (two more on the main menu).
std::string MenuText();
std::string ScriptText(int menu_level);
// "Main Menu", or "Menu Level 2: WORD PROCESSING".
std::string TitleLine(int menu_level, std::string_view path_title);

// The attributes of the level, from the colour scheme.
void ComputeLevelAttributes(const AppContext& app, MenuEditorState& m);

void DrawMenuScreen(AppContext& app, MenuEditorState& m);
// The current choice, column and field from where the cursor stands.
void PlaceCursor(MenuEditorState& m);
// kind_shows_menu: while the Kind column is edited, whether its window shows "Menu".
void UpdateHints(MenuEditorState& m, TextScreen& screen, bool kind_shows_menu = false);
// The field and its header label lit, the header row first cleared when the
// cursor's place says so; the label stays lit when the cursor came across (Up, Down).
void MarkField(MenuEditorState& m, TextScreen& screen);
// MarkField's header part alone, for a field whose cells are written in their colours anyway.
void LightColumnLabel(MenuEditorState& m, TextScreen& screen);
// left_by: Up or Down keep the column, so its header label stays lit for the next field.
void UnmarkField(MenuEditorState& m, TextScreen& screen, FieldExit left_by);
// UnmarkField's header part alone.
void DimColumnLabel(MenuEditorState& m, TextScreen& screen, FieldExit left_by);

// Writes a choice's columns 3-8 as the menu screen shows them (menu text,
// script text, or the program fields), from column 40 on.
void DrawProgramColumns(const MenuEditorState& m, TextScreen& screen, int choice, int attr);

}  // namespace tarvo
