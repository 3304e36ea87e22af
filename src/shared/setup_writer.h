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

// The program setup's start when tarvo.cfg gave no setup: the defaults in
// memory are written there, but over something that is there only once it is
// kept aside (KeepSetupFileAside); one that cannot be kept is left as it is.
// What to tell the user, "tarvo.cfg is 94 bytes, not 93: kept as tarvo.cfg.bad,
// and a new one written."; empty when there was nothing to keep.
std::string ReplaceInvalidSetupFile(AppContext& app, PopupState& popup, FileSnapshot* seen);

}  // namespace tarvo
