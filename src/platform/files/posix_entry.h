// Entries of a directory that need not be regular files: what one is, and
// keeping one aside under a new name before its name is given to a new file.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace tarvo {

// What is at the path, the path's own entry looked at without opening it (a
// symbolic link by the kind of what it leads to).
EntryKind KindOfPath(const std::string& path);

// Creates copy, a new file, holding bytes, with the owner, group and mode of
// source where the system lets this process give them: a group it cannot
// give loses the group's access, so that the copy is never readable by more
// than the source. 0 when done, else the system's error number (EEXIST: copy
// is taken); a failure leaves no copy.
int CopyWithAccessOf(const std::string& source, const std::string& copy, std::string_view bytes);

// Renames the entry, whatever it is, to to, never over another: 0 or the system's error number.
int MoveEntryAside(const std::string& from, const std::string& to);

}  // namespace tarvo
