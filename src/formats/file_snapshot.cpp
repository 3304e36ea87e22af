/*
 * Records a file's presence, size and content hash when it is read or written, so that a later
 * look can tell whether it changed since. ReadNoting and ChangedOnDisk both go through Look, and
 * SnapshotOfWrite builds the same record from bytes in memory.
 */
#include "formats/file_snapshot.h"

#include <functional>

namespace tarvo {
namespace {

FileSnapshot Look(FileSystem& files, std::string_view name, size_t max_bytes, std::optional<std::string>* bytes) {
  FileSnapshot seen;
  seen.taken = true;
  seen.limit = max_bytes;
  seen.size = files.Size(name);
  std::optional<std::string> read = max_bytes == kWholeFile ? files.Read(name) : files.ReadStart(name, max_bytes);
  // A file whose size is known but whose contents cannot be read counts as present, not readable.
  seen.present = seen.size.has_value() || read.has_value();
  seen.readable = read.has_value();
  if (read) seen.hash = std::hash<std::string_view>{}(*read);
  if (bytes) *bytes = std::move(read);
  return seen;
}

}  // namespace

std::optional<std::string> ReadNoting(FileSystem& files, std::string_view name, size_t max_bytes,
                                      FileSnapshot& seen) {
  std::optional<std::string> bytes;
  seen = Look(files, name, max_bytes, &bytes);
  return bytes;
}

FileSnapshot SnapshotOfWrite(std::optional<std::string_view> bytes, size_t limit) {
  FileSnapshot seen;
  seen.taken = true;
  seen.limit = limit;
  if (!bytes) return seen;
  seen.present = seen.readable = true;
  seen.size = static_cast<long>(bytes->size());
  // Must match what Look would record: with a limit of 4, "ABCDEF" has size 6 but the hash of
  // "ABCD".
  seen.hash = std::hash<std::string_view>{}(limit == kWholeFile ? *bytes : bytes->substr(0, limit));
  return seen;
}

bool ChangedOnDisk(FileSystem& files, std::string_view name, const FileSnapshot& seen) {
  // Without an earlier look there is nothing to compare, so no change is reported.
  if (!seen.taken) return false;
  return !(Look(files, name, seen.limit, nullptr) == seen);
}

std::string OverwriteQuestion(std::string_view file_name) {
  return std::string(file_name) + " was changed on disk. Overwrite ( / )? ";
}

}  // namespace tarvo
