/*
 * Builds the text of the F1 help windows and hands it to the popup routine. Each help text is put
 * together from two parts: six heading lines taken from a table entry, then ten lines about keys,
 * chosen by whether the column takes typed text or one of two answers. ShowHelp picks the text
 * from the caller's context, stores it in the popup state and opens the window. The heading count
 * travels with the lines, because the popup uses it to decide which lines are centred and which
 * start at the left edge.
 */
#include "shared/help_texts.h"

#include <array>

namespace tarvo {
namespace {

struct HelpScreen {
  const char* title;
  std::array<const char*, 4> lines;  // lines 3 to 6; an empty text stays empty
  size_t padded;                     // explanation lines are padded so centring aligns their left edges
};

// Indexed by column number less one, so the order of the entries must match the columns. The
// widest text is column 8's, at 70 characters: PopupLayout adds 4 for a width of 74 and a left
// edge of 2, which puts the right border on column 77 and the shadow on 78. A longer line widens
// the window.
const std::array<HelpScreen, 8> kColumnScreens = {{
    {"SELECTION TITLE",
     {"Type up to 25 characters identifying your Menu or Program name.",
      "This name will appear as a selection on the menu.              ", "",
      "Example:  Word Perfect Version 5.0                             "},
     63},
    {"PASSWORD",
     {"Type an optional password of up to 8 characters for this program.",
      "This password will provide security for your programs and data.  ", "",
      "Example:  HX47QB2M                                               "},
     65},
    {"MENU / PROGRAM SELECTION",
     {"HiLite 'Menu' if this selection will call a sub-menu...         ",
      "       (i.e. If this menu choice will have sub-menus below it.) ", "",
      "HiLite 'Program' if this selection will run a program or Script."},
     64},
    {"DRIVE",
     {"Enter the letter of the Disk Drive where your program is located.",
      "If you leave this blank, your current disk drive will be entered.",
      "If you enter a period, any current drive will be used.           ",
      "Example:  C tells the menu that your program is on Disk Drive C. "},
     65},
    {"DIRECTORY",
     {"Enter the directory name where your program is located.           ",
      "Remember to use the included '\\' if necessary.                    ", "",
      "Example:  \\LOTUS tells the menu to switch to the \\LOTUS directory."},
     66},
    {"COMMAND",
     {"Enter the command which this menu choice will run.  To run any",
      "non-batch command, simply type its DOS name (Example:  LOTUS).",
      "To run a batch file, please type .BAT after the file name.    ",
      "Example: To run a 'PRINTER' batch file, type  PRINTER.BAT .   "},
     62},
    {"PARAMETER PASSING",
     {"HiLite 'Yes' to enter additional parameters when this menu is chosen.",
      "HiLite 'No'  to run a program without additional parameters.         ", "",
      "Example: COPY <PARAMETER>  or  WP <PARAMETERS>                       "},
     69},
    {"RETURN TO MAIN MENU AFTER A PROGRAM IS RUN",
     {"HiLite 'Yes' to return to the Main Menu after a program is run.       ",
      "HiLite 'No'  to return to the menu from which a program was chosen.   ", "",
      "Note: A default setting of Yes or No can be chosen from Program Setup."},
     70},
}};

// Used in place of the column table while the script editor is open; it has the same shape, so the
// same composing code serves both.
const HelpScreen kScriptScreen{"SCRIPT EDITOR",
                               {"Scripts are entered in the same way as a DOS Batch file.         ",
                                "Execute up to 20 programs or commands (1 per line) with a script.", "",
                                "Ex.:  Line A. cd \\  B. wp my.doc  C. backup my.doc b:  D. dir b: "},
                               65};

constexpr const char* kPressAnyKey = "Press any key to continue.";

// Fills a line with blanks up to length. Centring goes by the line's size, trailing blanks
// included, so lines of equal size start in the same column. A 61-character line with length 63
// gains two blanks; a longer line is kept whole, not cut.
std::string Padded(const char* text, size_t length) {
  std::string line(text);
  if (!line.empty() && line.size() < length) line.resize(length, ' ');
  return line;
}

// Lines 1 to 6, the window's headings.
constexpr int kHeadings = 6;
// Gives the title, a blank line and the four explanation lines, 2 + 4 = 6, which must stay equal
// to kHeadings. The title is not padded, so it is centred by its own length.
std::vector<std::string> ScreenLines(const HelpScreen& screen) {
  std::vector<std::string> text = {screen.title, ""};
  for (const char* line : screen.lines) text.push_back(Padded(line, screen.padded));
  return text;
}

// Lines 7 to 16, the editing keys.
void AddEditingKeys(std::vector<std::string>& text) {
  // Ten lines, which bring the window to 16. The prompt has to stay last: where the popup uses
  // headings, it centres the headings and the final line and sets the others at the left edge.
  text.insert(text.end(), {
                              "",
                              "EDITING KEYS:",
                              "Home/End         - Moves to the beginning/end of the field.",
                              "Enter/Tab/Arrows - Moves the cursor from field to field.",
                              "Left/Right Arrow - Moves the cursor left/right within a field.",
                              "Insert           - Toggles between insert and type-over mode.",
                              "Ctrl D / Ctrl R  - Deletes / Restores the contents of a field.",
                              "Escape           - Exits to previous screen & asks to Save Changes.",
                              "",
                              kPressAnyKey,
                          });
}

// Lines 7 to 16, the selection keys of column 3 (Menu/Program) or 7 and 8 (Yes/No).
void AddSelectionKeys(std::vector<std::string>& text, int column) {
  // Any column other than 3 gets the Yes/No wording, so the caller must have checked that the
  // column is a selection column.
  const bool menu_or_program = column == 3;
  text.insert(text.end(), {
                              "",
                              "SELECTION KEYS:",
                              "",
                              menu_or_program ? "'M' / 'P'        - Selects either 'Menu' or 'Program'. "
                                              : "'Y' / 'N'        - Selects either 'Yes' or 'No'.  ",
                              menu_or_program ? "Space Bar        - Toggles between 'Menu' and 'Program'."
                                              : "Space Bar        - Toggles between 'Yes' and 'No'.",
                              "Enter/Tab/Arrows - Accepts the current choice and moves the cursor",
                              "                   from field to field.",
                              "Escape           - Exits to previous screen & asks to Save Changes.",
                              "",
                              kPressAnyKey,
                          });
}

// These numbers must agree with the order of kColumnScreens, or a screen would be shown with the
// wrong set of keys.
bool IsSelectionColumn(int column) { return column == 3 || column == 7 || column == 8; }

}  // namespace

PopupText ColumnHelpText(int column) {
  // A number outside the table falls back to the COMMAND screen, which also keeps the index below
  // in range: 0 and 9 both become 6, entry 5. The parameter is a copy, so the caller's column
  // stays as it was.
  if (column < 1 || column > 8) column = 6;
  std::vector<std::string> text = ScreenLines(kColumnScreens[static_cast<size_t>(column - 1)]);
  if (IsSelectionColumn(column)) {
    AddSelectionKeys(text, column);
  } else {
    AddEditingKeys(text);
  }
  return PopupText{std::move(text), kHeadings};
}

PopupText ScriptEditorHelpText() {
  std::vector<std::string> text = ScreenLines(kScriptScreen);
  AddEditingKeys(text);
  return PopupText{std::move(text), kHeadings};
}

// With a field active, the script editor's text takes precedence over the column's. With none
// active, kind and text are left as the popup state holds them. The call returns after the window
// has closed, or at once when the popup's reopen guard holds it back.
void ShowHelp(AppContext& app, PopupState& popup, const HelpContext& context, int& column) {
  const bool in_script_editor = context.script_line > 0;
  if (context.text_field_active || context.selection_field_active) {
    popup.kind = WindowKind::kHelp;
    popup.text = in_script_editor ? ScriptEditorHelpText() : ColumnHelpText(column);
  }
  // Written through the reference, so the caller's column is 6 afterwards, even when no field was
  // active and no new text was composed.
  if (in_script_editor) column = 6;
  PopupWindow(app, popup);
}

}  // namespace tarvo
