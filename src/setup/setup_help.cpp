/*
 * Builds the text of the help window for the setup field under the cursor and shows it. The
 * field's table row supplies the title and three lines of help, and its kind decides which block
 * of key hints follows. Both blocks come to seven lines, so the text has the same length for each
 * kind.
 */
#include "setup/setup_help.h"

#include <array>

#include "formats/text.h"

namespace tarvo {
namespace {

// Each line is padded to 65 characters, the width the other block's heading is also fitted to.
constexpr std::array<const char*, 7> kEditingKeys = {
    "Editing Keys:                                                    ",
    "Home/End          - Moves to the beginning/end of the line.      ",
    "Insert            - Toggles insert and overstrike mode.          ",
    "Enter/Up/Down/Tab - Accepts the line and moves the cursor.       ",
    "Left/Right Arrows - Moves the cursor to the left or the right    ",
    "                    on the line currently being edited.          ",
    "Esc               - Exits Program Setup Screen and Saves changes.",
};

constexpr std::array<const char*, 5> kChoiceKeys = {
    "Up/Down Arrow    - Moves up/down from selection to selection.    ",
    "Right/Left Arrow - Rotates up/down through the available choices.",
    "Enter/Tab        - Moves to the next row/column.                 ",
    "Shift+Tab        - Moves to the previous row/column.             ",
    "Esc              - Exits Program Setup Screen and Saves changes. ",
};

}  // namespace

PopupText SetupHelpText(SetupField field) {
  const SetupFieldRow& entry = RowOf(field);
  const std::string title = entry.help.title;
  std::vector<std::string> text = {title};
  // A title's trailing blanks take no underline.
  const size_t underline = title.find_last_not_of(' ') + 1;
  // find_last_not_of gives npos for a title of blanks alone, and adding 1 wraps it to 0, so no
  // underline is drawn. "Exit  " gives four line characters and two blanks.
  text.push_back(Repeat('\xDF', underline) + std::string(title.size() - underline, ' '));
  for (const char* line : entry.help.lines) text.emplace_back(line);
  text.emplace_back("");
  if (IsTyped(entry.kind)) {
    for (const char* line : kEditingKeys) text.emplace_back(line);
  } else {
    text.push_back(FitWidth("Choice Selection Keys:", 65));
    text.emplace_back("");
    for (const char* line : kChoiceKeys) text.emplace_back(line);
  }
  text.emplace_back("");
  text.emplace_back("Press any key to continue.");
  return PopupText{std::move(text)};
}

void ShowSetupHelp(SetupSession& session) {
  // SaveSetupPrompt sets this flag before it asks and clears it only when editing goes on.
  if (session.s.in_prompt) return;
  session.popup.kind = WindowKind::kHelp;
  session.popup.text = SetupHelpText(session.s.field);
  PopupWindow(session.app, session.popup);
}

}  // namespace tarvo
