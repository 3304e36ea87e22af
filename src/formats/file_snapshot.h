// What a program saw of a file when it read it, so that a save can tell whether
// somebody else changed the file since, and ask before writing over that change.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace tarvo {

constexpr size_t kWholeFile = 0;

struct FileSnapshot {
  bool taken = false;    // nothing was read: no change can be told
  bool present = false;  // a file was there
  bool readable = false;
  std::optional<long> size;
  size_t limit = 0;  // how much of it was read; kWholeFile: all (FileSystem::Read)
  size_t hash = 0;   // of the bytes read
  bool operator==(const FileSnapshot&) const = default;
};

// Reads up to max_bytes of the file (as FileSystem::ReadStart; kWholeFile: as
// FileSystem::Read) and notes what was seen.
std::optional<std::string> ReadNoting(FileSystem& files, std::string_view name, size_t max_bytes,
                                      FileSnapshot& seen);
// What the file is after this program wrote bytes to it (none: it removed the file).
FileSnapshot SnapshotOfWrite(std::optional<std::string_view> bytes, size_t limit);
// True when the file is no longer what the snapshot saw: other content, another
// size, created or removed since. An untaken snapshot never counts as changed.
bool ChangedOnDisk(FileSystem& files, std::string_view name, const FileSnapshot& seen);

// The question a save asks before it writes over another program's change,
// as "MAINMENU.VAR was changed on disk. Overwrite ( / )? ".
std::string OverwriteQuestion(std::string_view file_name);

}  // namespace tarvo
