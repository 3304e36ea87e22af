// The help window of each setup field (F1).
#pragma once

#include <string>
#include <vector>

#include "setup/setup_session.h"

namespace tarvo {

// The help of a field: 15 lines.
PopupText SetupHelpText(SetupField field);

// The help of the current field; nothing while a Yes/No prompt is open.
void ShowSetupHelp(SetupSession& session);

}  // namespace tarvo
