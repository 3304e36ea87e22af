// The one place where the tree tool meets the menu editor's record of a move or
// a delete in progress and its own temporary files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tarvo {

// One line describing a move or delete that did not finish; none when there is none.
std::optional<std::string> FindUnfinishedTreeChange(FileSystem& files);
// Finishes or undoes it and removes its temporary files; the line saying what was done.
std::optional<std::string> RepairUnfinishedTreeChange(FileSystem& files);
// A file the programs write for a moment and rename or remove (left behind by a kill).
bool IsTreeTemporaryFile(std::string_view name);

}  // namespace tarvo
