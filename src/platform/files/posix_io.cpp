#include "platform/files/posix_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/posix_file_system.h"

namespace tarvo {
namespace posix_io {

// What the system's error number (errno) means to the programs; 0 (no number
// was set, the failure was found by a check of ours) is kOther.
FileError ErrorOf(int error) {
  switch (error) {
    case ENOENT: return FileError::kNotFound;
    case EEXIST: return FileError::kExists;
    case ENAMETOOLONG: return FileError::kBadName;
    case EACCES:
    case EPERM:
    case EROFS: return FileError::kDenied;
    case ENOSPC:
    case EDQUOT: return FileError::kNoSpace;
    case EISDIR: return FileError::kNotRegular;
    default: return FileError::kOther;
  }
}

FileError LastError() { return ErrorOf(errno); }

bool IsRegularFile(const std::string& path, struct stat* st) {
  return ::stat(path.c_str(), st) == 0 && S_ISREG(st->st_mode);
}

// DOS kept a read-only attribute; here a file without its owner's write bit plays that part,
// so that it behaves the same for root, who may write anything.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

std::string DirName(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the names in a directory durable: a rename or a new file survives a power loss.
FileError SyncDirectoryAt(const std::string& directory) {
  const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return LastError();
  const FileError error = ::fsync(dir_fd) == 0 ? FileError::kNone : LastError();
  ::close(dir_fd);
  return error;
}

void SyncDirectoryOf(const std::string& path) { SyncDirectoryAt(DirName(path)); }

// Reads from fd until its end or max_bytes; false on a read error.
bool ReadUpTo(int fd, size_t max_bytes, std::string& bytes) {
  char buffer[65536];
  while (bytes.size() < max_bytes) {
    ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, max_bytes - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

struct flock LockRange(short type, off_t start, off_t length) {
  struct flock range{};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  return range;
}

}  // namespace posix_io

bool WriteAllToFile(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace tarvo
