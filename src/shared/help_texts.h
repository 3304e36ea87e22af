// The menu editor's help screens (F1) and the routine that picks one.
#pragma once

#include <string>
#include <vector>

#include "shared/app_context.h"
#include "shared/popup.h"

namespace tarvo {

struct HelpContext {
  bool text_field_active = false;       // a text field is being edited
  bool selection_field_active = false;  // a two-answer column waits for a key
  int script_line = 0;                  // the script editor's current line; 0 when it is not open
};

// The help of a column 1-8 of a choice: 16 lines, the first 6 its headings.
PopupText ColumnHelpText(int column);
// The help of the script editor, laid out alike.
PopupText ScriptEditorHelpText();

// Composes the help for the context (or keeps the last popup.text when no
// field is active) and shows it. While the script editor runs, column becomes 6.
void ShowHelp(AppContext& app, PopupState& popup, const HelpContext& context, int& column);

}  // namespace tarvo
