#include "platform/files/file_owners.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/posix_file_system.h"
#include "platform/files/posix_io.h"

namespace tarvo {
namespace {

FileOwnership OwnershipFrom(const struct stat& st) {
  return {static_cast<unsigned>(st.st_mode & 07777), static_cast<unsigned>(st.st_uid),
          static_cast<unsigned>(st.st_gid), static_cast<unsigned long>(st.st_nlink)};
}

// What a file of `as` may be read by when its owner could not be given: the
// owner's bits stay (the running user could read the file copied), the group's
// only when the group was given, the others' as they were.
unsigned ModeWithout(const FileOwnership& as, bool owner_given, bool group_given) {
  unsigned mode = as.mode & 0777;
  if (!owner_given && !group_given) mode &= ~0070u;
  return mode;
}

// Gives the open file the owner, group and mode as far as this user may.
FileError Suit(int fd, const FileOwnership& as) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return posix_io::LastError();
  bool owner_given = st.st_uid == as.owner;
  bool group_given = st.st_gid == as.group;
  if (!owner_given || !group_given) {
    if (::fchown(fd, as.owner, as.group) == 0) {
      owner_given = group_given = true;
    } else if (::fchown(fd, static_cast<uid_t>(-1), as.group) == 0) {
      group_given = true;
    }
  }
  return ::fchmod(fd, owner_given ? (as.mode & 07777) : ModeWithout(as, owner_given, group_given)) == 0
             ? FileError::kNone
             : posix_io::LastError();
}

}  // namespace

std::optional<FileOwnership> DirectoryOwnership(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return OwnershipFrom(st);
}

std::string GroupNameOf(unsigned group) {
  struct group entry {};
  struct group* found = nullptr;
  char buffer[4096];
  if (::getgrgid_r(group, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr && found->gr_name[0] != '\0')
    return found->gr_name;
  return std::to_string(group);
}

FileError MakeDirectoryLike(const std::string& path, const std::string& like) {
  const std::optional<FileOwnership> menu = DirectoryOwnership(like);
  if (!menu) return FileError::kNotFound;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? FileError::kNone : FileError::kNotRegular;
  // Made closed first, so that nothing is put in it before it has its owner.
  if (::mkdir(path.c_str(), 0700) != 0) return errno == EEXIST ? FileError::kNone : posix_io::LastError();
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return posix_io::LastError();
  // The sticky and set-group bits of a shared directory stay: they keep its users' files apart.
  FileOwnership as = *menu;
  const FileError suited = Suit(fd, as);
  ::close(fd);
  posix_io::SyncDirectoryOf(path);
  return suited;
}

FileError CreateOwnedFile(const std::string& path, std::string_view bytes, const FileOwnership& as, bool synced) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return posix_io::LastError();
  FileError error = Suit(fd, as);
  if (error == FileError::kNone && !WriteAllToFile(fd, bytes)) error = posix_io::LastError();
  if (error == FileError::kNone && synced && ::fsync(fd) != 0) error = posix_io::LastError();
  ::close(fd);
  if (error != FileError::kNone) ::unlink(path.c_str());
  return error;
}

FileError SetOwnership(const std::string& path, const FileOwnership& as) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return posix_io::LastError();
  struct stat st {};
  FileError error = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? Suit(fd, as) : FileError::kNotRegular;
  ::close(fd);
  return error;
}

FileError WriteIntoEmptyFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return posix_io::LastError();
  struct stat st {};
  FileError error = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 && st.st_uid == ::geteuid()
                        ? FileError::kNone
                        : FileError::kChanged;
  if (error == FileError::kNone && !WriteAllToFile(fd, bytes)) error = posix_io::LastError();
  ::close(fd);
  return error;
}

FileError LinkFile(const std::string& from, const std::string& to) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return posix_io::LastError();
  if (!S_ISREG(st.st_mode)) return FileError::kNotRegular;
  return ::link(from.c_str(), to.c_str()) == 0 ? FileError::kNone : posix_io::LastError();
}

long ThisProcess() { return static_cast<long>(::getpid()); }

bool ProcessRunning(long process) {
  if (process <= 0) return false;
  return ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

}  // namespace tarvo
