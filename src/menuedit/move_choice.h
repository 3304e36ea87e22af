// F7: moves the current choice to a free letter of the same menu; the files of
// its sub-tree follow it.
#pragma once

#include "menuedit/menu_session.h"

namespace tarvo {

void MoveChoice(MenuSession& session);

}  // namespace tarvo
