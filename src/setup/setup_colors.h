// The colour cells and the restore of the original colours (F10).
#pragma once

#include "setup/setup_session.h"

namespace tarvo {

// The colour of the current field one on (step 1, Right) or back (-1, Left), shown at
// once on everything that element colours.
void RotateColor(SetupSession& session, int step);

// The prompt on row 23; on Yes the adapter's default
// colours come back and the whole screen is redrawn.
void RestoreOriginalColors(SetupSession& session);

}  // namespace tarvo
