#include "platform/files/posix_entry.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/posix_file_system.h"
#include "platform/files/posix_io.h"

namespace tarvo {

EntryKind KindOfPath(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return EntryKind::kAbsent;
  if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) return EntryKind::kBrokenLink;
  if (S_ISREG(st.st_mode)) return EntryKind::kRegular;
  if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
  if (S_ISFIFO(st.st_mode)) return EntryKind::kFifo;
  return EntryKind::kOther;
}

namespace {

// The source file's owner and group where they can be given (root; a group this
// user is in), and its permission bits less those of a group it could not give.
int TakeAccessOf(int fd, const struct stat& source) {
  if (::fchown(fd, source.st_uid, source.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), source.st_gid) != 0) {
    // Neither could be given: the group the copy has is looked at below.
  }
  struct stat made;
  if (::fstat(fd, &made) != 0) return errno;
  mode_t mode = source.st_mode & 0777;
  if (made.st_gid != source.st_gid) mode &= static_cast<mode_t>(~S_IRWXG);
  return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

}  // namespace

int CopyWithAccessOf(const std::string& source, const std::string& copy, std::string_view bytes) {
  struct stat st;
  if (::stat(source.c_str(), &st) != 0) return errno;
  // Nobody but this user can open it until it has the source's access.
  const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int error = TakeAccessOf(fd, st);
  if (error == 0 && !WriteAllToFile(fd, bytes)) error = errno ? errno : EIO;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(copy.c_str());
  return error;
}

int MoveEntryAside(const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

FileError PosixFileSystem::KeepAside(std::string_view name, std::string_view keep_name) {
  if (!IsPlainFileName(keep_name)) return FileError::kBadName;
  const std::optional<std::string> stored = FindEntry(name);
  if (!stored) return FileError::kNotFound;
  // Read never opens anything but a regular file, nor waits on one.
  const std::optional<std::string> bytes = Read(*stored);
  const int error = bytes ? CopyWithAccessOf(Full(*stored), Full(keep_name), *bytes)
                          : MoveEntryAside(Full(*stored), Full(keep_name));
  NoteChange(false, "", "");
  return error == 0 ? FileError::kNone : posix_io::ErrorOf(error);
}

}  // namespace tarvo
