// The system calls the parts of PosixFileSystem share (the name index, the
// writes, the locks, the entries): errors as FileError, paths, whole reads and
// writes of an open file, directory syncs.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace tarvo::posix_io {

// What the system's error number (errno) means to the programs; 0 (no number
// was set, the failure was found by a check of ours) is kOther.
FileError ErrorOf(int error);
FileError LastError();
bool IsRegularFile(const std::string& path, struct stat* st);
// DOS kept a read-only attribute; here a file without its owner's write bit plays that part,
// so that it behaves the same for root, who may write anything.
bool IsReadOnly(const struct stat& st);
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);
// Makes the names in a directory durable: a rename or a new file survives a power loss.
FileError SyncDirectoryAt(const std::string& directory);
// The same for the directory path is in, quietly.
void SyncDirectoryOf(const std::string& path);
// Reads from fd until its end or max_bytes; false on a read error.
bool ReadUpTo(int fd, size_t max_bytes, std::string& bytes);
// A range of a file for fcntl's locks (length 0: to the end, however long).
struct flock LockRange(short type, off_t start, off_t length);

}  // namespace tarvo::posix_io
