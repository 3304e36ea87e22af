// F9: deletes the current choice after its question, with every file of its sub-tree.
#pragma once

#include <string>

#include "menuedit/menu_session.h"

namespace tarvo {

// The question for a choice letter and the counts of its sub-tree's menu and script files.
std::string DeleteQuestion(char letter, int menu_count, int script_count);

void DeleteChoice(MenuSession& session);

}  // namespace tarvo
