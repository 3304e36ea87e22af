// Who a file belongs to and who may read it, for the tree's history: its
// copies of former files must be readable by no one who could not read the
// file itself, and a file brought back must get its owner, group and mode
// again. Paths, since the history lives in a directory of its own beside the
// tree's files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace tarvo {

// Who a directory belongs to (a file's: FileSystem::ReadWithOwnership, with its bytes).
std::optional<FileOwnership> DirectoryOwnership(const std::string& path);
// The group's name; its number when it has none (a user's: system_log.h).
std::string GroupNameOf(unsigned group);

// Makes the directory when it is not there, with the mode, owner and group of
// `like` (the menu directory), never more open than it; kNone also when a
// directory of the name is there already, kNotRegular when something else is.
FileError MakeDirectoryLike(const std::string& path, const std::string& like);
// A new file (never over anything of the name) holding bytes, made unreadable
// to others until it has the owner, group and mode given; where the owner
// cannot be given (the running user is not root), it stays the running
// user's, and group and others lose what a group not given would have had.
// synced: written to the disk (its name not: a directory sync does that).
FileError CreateOwnedFile(const std::string& path, std::string_view bytes, const FileOwnership& as, bool synced);
// Writes bytes into the empty regular file at path (never through a symlink)
// that the running user owns, not synced; kChanged when it is no longer that.
FileError WriteIntoEmptyFile(const std::string& path, std::string_view bytes);
// A second name for the regular file at from (never through a symlink), in
// the same file system: the same bytes, owner, group and mode without a copy.
// For a file that leaves the tree, whose contents nothing writes again.
FileError LinkFile(const std::string& from, const std::string& to);
// Gives an existing regular file (never through a symlink) the owner, group and mode.
FileError SetOwnership(const std::string& path, const FileOwnership& as);

// This process's id; whether a process of that id is running.
long ThisProcess();
bool ProcessRunning(long process);

}  // namespace tarvo
