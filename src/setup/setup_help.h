// The help window of each setup field (F1).
#pragma once

#include <string>
#include <vector>

#include "setup/setup_session.h"

namespace tarvo {

// The popup text (layout line "15" and 15 lines) of a field.
std::vector<std::string> SetupHelpText(SetupField field);

// ShowSetupHelp: the help of the current field; nothing while a Yes/No prompt is open.
void ShowSetupHelp(SetupSession& session);

}  // namespace tarvo
