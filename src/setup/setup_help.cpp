#include "setup/setup_help.h"

#include <algorithm>
#include <array>

#include "shared/text.h"

namespace tarvo {
namespace {

struct FieldHelp {
  const char* title;
  std::array<const char*, 3> lines;
};

const std::array<FieldHelp, 9> kFieldHelp = {{
    {"MENU BANNER TITLE",
     {"Type in text for a banner which will appear at the  ", "top of every menu.  This banner will look similar to",
      "the 'Program Setup' banner at the top of the screen."}},
    {"COMMAND TO RUN ON 'EXIT' PROGRAM",
     {"Type in a DOS command or program name which you wish to", "run when you exit from TARVO and return to DOS.",
      ""}},
    {"'EXIT' PROGRAM PASSWORD",
     {"This optional password prevents unauthorized users from ",
      "exiting out of the menu and returning to the DOS prompt,",
      "thus keeping them within the menuing environment.       "}},
    {"PASSWORD TO MODIFY PROGRAM",
     {"This optional password prevents unauthorized users from   ",
      "changing the program and menu setup screens.  It should   ",
      "always be used when there are program or 'Exit' passwords."}},
    {"SCREEN BLANKING",
     {"This option will blank your screen if you do not press", "a key within the number of minutes that you choose.   ",
      "You can select from 'Off' (No Blanking) to 60 minutes."}},
    {"TIME FORMAT", {"Select from among several choices for the time ", "display which appears at the top of the screen.", ""}},
    {"DATE FORMAT", {"Select from among several choices for the date ", "display which appears at the top of the screen.", ""}},
    {"RETURN TO MAIN MENU BY DEFAULT",
     {"Yes:  Return to the Main Menu when returning from a program.          ",
      " No:  Return to the program sub-menu when returning to the menu.      ",
      "Individual menu items can be changed by using the Menu Changes Editor."}},
    {"COLOR CHOICES  ",
     {"", "Enables you to customize the look of every type of screen",
      "by selecting colors which are suitable to your taste."}},
}};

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

std::vector<std::string> SetupHelpText(int field) {
  const FieldHelp& help = kFieldHelp[static_cast<size_t>(field >= kFirstColorField ? 8 : std::max(field, 1) - 1)];
  const std::string title = help.title;
  std::vector<std::string> text = {"15", title};
  // The colour title keeps two trailing blanks that its underline does not take.
  const size_t underline = field >= kFirstColorField ? 13 : title.size();
  text.push_back(Repeat('\xDF', underline) + std::string(title.size() - underline, ' '));
  for (const char* line : help.lines) text.emplace_back(line);
  text.emplace_back("");
  if (field <= 4) {
    for (const char* line : kEditingKeys) text.emplace_back(line);
  } else {
    text.push_back(FitWidth("Choice Selection Keys:", 65));
    text.emplace_back("");
    for (const char* line : kChoiceKeys) text.emplace_back(line);
  }
  text.emplace_back("");
  text.emplace_back("Press any key to continue.");
  return text;
}

void ShowSetupHelp(SetupSession& session) {
  if (session.s.in_prompt) return;
  session.popup.kind = WindowKind::kHelp;
  session.popup.text = SetupHelpText(session.s.field);
  PopupWindow(session.app, session.popup);
}

}  // namespace tarvo
