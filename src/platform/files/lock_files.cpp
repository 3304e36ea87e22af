#include "platform/files/lock_files.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/dos_names.h"
#include "platform/files/posix_file_system.h"
#include "platform/files/posix_io.h"
#include "platform/system_log.h"

namespace tarvo {

namespace {

// A user as the directory's permissions see one: the user id and every group it is in.
struct Credentials {
  uid_t uid = 0;
  std::vector<gid_t> groups;
};

bool MayWrite(const struct stat& directory, const Credentials& who) {
  if (who.uid == 0 || who.uid == directory.st_uid || (directory.st_mode & S_IWOTH) != 0) return true;
  return (directory.st_mode & S_IWGRP) != 0 &&
         std::find(who.groups.begin(), who.groups.end(), directory.st_gid) != who.groups.end();
}

// A user of the user database, with the groups it lists (none when it has no entry).
Credentials UserCredentials(uid_t uid) {
  Credentials who{uid, {}};
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return who;
  int count = 64;
  who.groups.resize(static_cast<size_t>(count));
  if (::getgrouplist(found->pw_name, found->pw_gid, who.groups.data(), &count) < 0) {
    who.groups.resize(static_cast<size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, who.groups.data(), &count) < 0) count = 0;
  }
  who.groups.resize(static_cast<size_t>(count));
  return who;
}

// A running process as the kernel lists it: its effective user and all its
// groups. None when there is no such process (or no /proc to ask).
std::optional<Credentials> ProcessCredentials(long pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  Credentials who;
  bool has_uid = false;
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    unsigned long real = 0, effective = 0;
    if (key == "State:" && line.find("(zombie)") != std::string::npos) return std::nullopt;
    if (key == "Uid:" && (fields >> real >> effective)) {
      who.uid = static_cast<uid_t>(effective);
      has_uid = true;
    } else if (key == "Gid:" && (fields >> real >> effective)) {
      who.groups.push_back(static_cast<gid_t>(effective));
    } else if (key == "Groups:") {
      for (unsigned long group = 0; fields >> group;) who.groups.push_back(static_cast<gid_t>(group));
    }
  }
  if (!has_uid) return std::nullopt;
  return who;
}

}  // namespace

using namespace posix_io;

namespace {

// An open-file-description lock: it belongs to this open file alone, so that
// two locks in one process exclude each other as two processes' do, and the
// kernel drops it when the file is closed or the process ends.
class OpenFileLock : public FileLock {
 public:
  explicit OpenFileLock(int fd) : fd_(fd) {}
  ~OpenFileLock() override { ::close(fd_); }
  OpenFileLock(const OpenFileLock&) = delete;
  OpenFileLock& operator=(const OpenFileLock&) = delete;

 private:
  int fd_;
};

constexpr int kLockOpenFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// Made only where it is missing, with the mode and owner of the directory's
// writers (lock_files.h). One another program made meanwhile is opened as it is.
int CreateLockFile(const std::string& path, const std::string& directory) {
  struct stat dir;
  if (::stat(directory.c_str(), &dir) != 0) return -1;
  const int fd = ::open(path.c_str(), kLockOpenFlags | O_CREAT | O_EXCL, 0600);
  if (fd < 0 && errno == EEXIST) return ::open(path.c_str(), kLockOpenFlags);
  if (fd >= 0) SuitLockFileToDirectory(fd, dir);
  return fd;
}

// Why the lock file at path could not be opened (errno still tells), and what is there.
void RefuseLockFile(const std::string& path, LockAttempt& attempt) {
  const int error = errno;
  struct stat st;
  const bool there = ::lstat(path.c_str(), &st) == 0;
  const std::string kind = there ? NotPlainKind(st) : "";
  attempt.error = error == ELOOP || !kind.empty() ? FileError::kNotRegular : ErrorOf(error);
  if (attempt.error == FileError::kNotRegular) attempt.file_kind = kind.empty() ? "not a plain file" : kind;
  if (there) attempt.holder.file_owner = UserNameOf(st.st_uid);
}

// The lock file, a hidden name of the directory, never through a link (a
// symlink is refused, and so is a file with a second name, which could be
// another user's file linked in), and never waiting on a FIFO put in its place.
// One found is used as it is: its mode is its owner's to set, never ours.
int OpenLockFile(std::string_view name, const std::string& path, const std::string& directory, LockAttempt& attempt) {
  if (name.empty() || name[0] != '.' || !IsPlainFileName(name)) {
    attempt.error = FileError::kBadName;
    return -1;
  }
  // Opened as it is first, and made only when missing: an open that may create
  // takes the directory's lock for its lookup, which in a directory of
  // thousands of files just changed was seen to take up to 2 ms.
  int fd = ::open(path.c_str(), kLockOpenFlags);
  if (fd < 0 && errno == ENOENT) fd = CreateLockFile(path, directory);
  if (fd < 0) {
    RefuseLockFile(path, attempt);
    return -1;
  }
  struct stat st;
  const std::string kind = ::fstat(fd, &st) == 0 ? NotPlainKind(st) : "not a plain file";
  if (!kind.empty()) {
    ::close(fd);
    attempt.error = FileError::kNotRegular;
    attempt.file_kind = kind;
    attempt.holder.file_owner = UserNameOf(st.st_uid);
    return -1;
  }
  return fd;
}

// The holder's id as it wrote it into the lock file; 0 when not (yet) there.
long HolderWritten(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

// A write lock on the lock file, by another open file: found by asking for a
// read lock, which only a write lock is in the way of. A reader's read lock
// (these programs never take one) is no holder's.
std::optional<struct flock> WriteLockOn(int fd) {
  struct flock probe = LockRange(F_RDLCK, 0, 0);
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return std::nullopt;
  return probe;
}

// Who holds the lock file fd, process standing for the id its holder gave: a
// process named only when the id is one of the directory's writers' word.
LockHeld HeldBy(int fd, long process, const std::string& directory) {
  LockHeld held;
  struct stat file, dir;
  if (::fstat(fd, &file) != 0) return held;
  held.file_owner = UserNameOf(file.st_uid);
  if (::stat(directory.c_str(), &dir) == 0 && OnlyWritersWrite(file, dir) && IsWriterProcess(process, dir))
    held.process = process;
  return held;
}

}  // namespace

mode_t NewLockFileMode(const struct stat& directory) {
  if ((directory.st_mode & S_IWOTH) != 0) return 0666;
  return (directory.st_mode & S_IWGRP) != 0 ? 0660 : 0600;
}

void SuitLockFileToDirectory(int fd, const struct stat& directory) {
  const bool root_in_another_users = ::geteuid() == 0 && directory.st_uid != 0;
  [[maybe_unused]] const int owned =
      ::fchown(fd, root_in_another_users ? directory.st_uid : static_cast<uid_t>(-1), directory.st_gid);
  // After the owner: a change of owner takes a set-id bit away, and the mode is set whatever the umask.
  [[maybe_unused]] const int mode = ::fchmod(fd, NewLockFileMode(directory));
}

bool OnlyWritersWrite(const struct stat& file, const struct stat& directory) {
  if ((directory.st_mode & S_IWOTH) != 0) return true;
  if ((file.st_mode & S_IWOTH) != 0) return false;
  const bool group_may = (directory.st_mode & S_IWGRP) != 0 && file.st_gid == directory.st_gid;
  if ((file.st_mode & S_IWGRP) != 0 && !group_may) return false;
  // The owner may always widen its file's mode, so the owner must be one of the writers.
  return MayWrite(directory, UserCredentials(file.st_uid));
}

bool IsWriterProcess(long pid, const struct stat& directory) {
  // A process id is a positive int: a larger number would be cut down to another process's id.
  if (pid <= 0 || pid > INT_MAX) return false;
  const std::optional<Credentials> who = ProcessCredentials(pid);
  return who && MayWrite(directory, *who);
}

std::string NotPlainKind(const struct stat& file) {
  if (S_ISLNK(file.st_mode)) return "a symbolic link";
  if (S_ISFIFO(file.st_mode)) return "a FIFO";
  if (S_ISDIR(file.st_mode)) return "a directory";
  if (S_ISSOCK(file.st_mode)) return "a socket";
  if (S_ISCHR(file.st_mode) || S_ISBLK(file.st_mode)) return "a device";
  if (!S_ISREG(file.st_mode)) return "not a plain file";
  return file.st_nlink > 1 ? "a file with a second name" : "";
}

LockAttempt PosixFileSystem::LockExclusive(std::string_view name) {
  LockAttempt attempt;
  const int fd = OpenLockFile(name, Full(name), directory_, attempt);
  if (fd < 0) return attempt;
  struct flock range = LockRange(F_WRLCK, 0, 0);
  if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
    const bool held = errno == EAGAIN || errno == EACCES;
    attempt.error = held ? FileError::kExists : LastError();
    // Held by a reader alone, the id in the file is the last writer's, who may still run: no holder.
    if (held) attempt.holder = HeldBy(fd, WriteLockOn(fd) ? HolderWritten(fd) : 0, directory_);
    ::close(fd);
    return attempt;
  }
  // A fixed width, written over the last holder's: a reader never sees a mix of two ids.
  char text[24];
  std::snprintf(text, sizeof text, "%-20ld\n", static_cast<long>(::getpid()));
  // Only a courtesy to whoever finds the lock held: the lock holds without it.
  [[maybe_unused]] const ssize_t written = ::pwrite(fd, text, std::strlen(text), 0);
  attempt.lock = std::make_unique<OpenFileLock>(fd);
  return attempt;
}

LockAttempt PosixFileSystem::MarkPresence(std::string_view name) {
  LockAttempt attempt;
  const int fd = OpenLockFile(name, Full(name), directory_, attempt);
  if (fd < 0) return attempt;
  // Each process locks the one byte at its own id: a look over the whole file
  // finds another's byte, and its offset names that process. The look comes
  // first, so that it never sees this process's own byte.
  if (const auto other = WriteLockOn(fd)) attempt.holder = HeldBy(fd, static_cast<long>(other->l_start), directory_);
  struct flock mine = LockRange(F_WRLCK, static_cast<off_t>(::getpid()), 1);
  if (::fcntl(fd, F_OFD_SETLK, &mine) != 0) {
    attempt.error = LastError();
    ::close(fd);
    return attempt;
  }
  attempt.lock = std::make_unique<OpenFileLock>(fd);
  return attempt;
}

std::optional<LockHeld> PosixFileSystem::LockHolder(std::string_view name) {
  if (name.empty() || name[0] != '.' || !IsPlainFileName(name)) return std::nullopt;
  const int fd = ::open(Full(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<LockHeld> holder;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && WriteLockOn(fd)) holder = HeldBy(fd, HolderWritten(fd), directory_);
  ::close(fd);
  return holder;
}

}  // namespace tarvo
