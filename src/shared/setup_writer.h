// Writes tarvo.cfg, the one 93-byte setup record, for the program setup.
#pragma once

#include "formats/file_snapshot.h"
#include "shared/app_context.h"
#include "shared/popup.h"

namespace tarvo {

// The record and colours in memory, written whole and atomically.
// When the disk cannot take it (a write-protected floppy, a read-only file, a
// full disk, a failed rename) the error window is shown, the former file stays
// as it was, and false is returned.
// seen, when given, then notes what the file holds.
bool WriteSetupFile(AppContext& app, PopupState& popup, FileSnapshot* seen = nullptr);

}  // namespace tarvo
