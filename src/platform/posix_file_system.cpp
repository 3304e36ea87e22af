#include "platform/posix_file_system.h"

#include "platform/dos_names.h"
#include "platform/lock_files.h"
#include "platform/system_log.h"
#include "platform/posix_entry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarvo {

namespace {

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

bool HasWildcard(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

bool IsRegularFile(const std::string& path, struct stat* st) {
  return ::stat(path.c_str(), st) == 0 && S_ISREG(st->st_mode);
}

// DOS kept a read-only attribute; here a file without its owner's write bit plays that part,
// so that it behaves the same for root, who may write anything.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

char UpperOf(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares ASCII letters in any case; upper is in upper case already.
bool SameIgnoringCase(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (UpperOf(text[i]) != upper[i]) return false;
  return true;
}

bool StartsIgnoringCase(std::string_view text, std::string_view upper_prefix) {
  return text.size() >= upper_prefix.size() && SameIgnoringCase(text.substr(0, upper_prefix.size()), upper_prefix);
}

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

// A symlink is followed for a write only when the running user or the owner of
// its directory made it: one planted by somebody else in a shared directory
// must not steer the write to a file of their choosing.
bool TrustedLink(const struct stat& link, const std::string& dir) {
  if (link.st_uid == ::geteuid()) return true;
  struct stat dir_st;
  return ::stat(dir.c_str(), &dir_st) == 0 && dir_st.st_uid == link.st_uid;
}

// The file a write to path must replace: path itself, or, through the user's
// symlinks, the file they lead to (which need not exist yet), so that the links
// stay links. None for a loop or a link that is not to be trusted.
std::optional<std::string> WriteTarget(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    const std::string dir = DirName(path);
    if (!TrustedLink(st, dir)) return std::nullopt;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<size_t>(n) >= link.size()) return std::nullopt;
    link.resize(static_cast<size_t>(n));
    path = link[0] == '/' ? link : dir + "/" + link;
  }
  return std::nullopt;
}

// Beside a file rewritten in place: the synced copy of its former content,
// there only while the rewrite is under way (or was cut short by a crash).
std::string KeepPathOf(const std::string& target) { return DirName(target) + "/." + BaseName(target) + ".tarvo-keep"; }

bool WriteFromStart(int fd, std::string_view bytes) {
  return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAllToFile(fd, bytes) &&
         ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
}

struct flock LockRange(short type, off_t start, off_t length);

// A new hidden file for a write's next content (temp: its path, ending in
// XXXXXX), locked by this open file until it is closed: the repair at start
// then never takes it for a leftover of a save cut short. -1 when none can be made.
int CreateLockedTemp(std::string& temp) {
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  struct flock whole = LockRange(F_WRLCK, 0, 0);
  // Without locks (a file system that has none) the file is still whole; only the repair may take it sooner.
  if (fd >= 0) ::fcntl(fd, F_OFD_SETLK, &whole);
  return fd;
}

// A new hidden file beside path for its next content; -1 when none can be made.
int CreateTempBeside(const std::string& path, std::string& temp) {
  temp = DirName(path) + "/.tarvo-XXXXXX";
  return CreateLockedTemp(temp);
}

// Syncs and closes the temporary file (error: what failed so far, kNone when
// all went well) and renames it to path, durably; on any failure it is removed
// and path is as it was.
FileError InstallTemp(int fd, const std::string& temp, const std::string& path, FileError error, bool synced = true) {
  if (error == FileError::kNone && synced && ::fsync(fd) != 0) error = LastError();
  // Renamed while still open, so still locked: it is never unlocked under its temporary name.
  if (error == FileError::kNone && ::rename(temp.c_str(), path.c_str()) != 0) error = LastError();
  if (error != FileError::kNone) ::unlink(temp.c_str());
  if (::close(fd) != 0 && error == FileError::kNone) error = LastError();
  if (error != FileError::kNone) return error;
  if (synced) SyncDirectoryOf(path);
  return FileError::kNone;
}

// Writes bytes into a new hidden file beside path, synced, under the name given;
// that name therefore only ever holds a whole copy.
bool WriteSyncedCopy(const std::string& path, std::string_view bytes) {
  std::string temp;
  int fd = CreateTempBeside(path, temp);
  return fd >= 0 &&
         InstallTemp(fd, temp, path, WriteAllToFile(fd, bytes) ? FileError::kNone : LastError()) == FileError::kNone;
}

// An in-place rewrite that a crash cut short leaves its copy of the former
// content: that content is put back, so the file is whole again, as before the save.
void FinishInPlaceWrite(const std::string& target) {
  const std::string keep = KeepPathOf(target);
  int keep_fd = ::open(keep.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (keep_fd < 0) return;
  struct stat keep_st;
  std::string old;
  const bool usable = ::fstat(keep_fd, &keep_st) == 0 && S_ISREG(keep_st.st_mode) &&
                      keep_st.st_uid == ::geteuid() && ReadUpTo(keep_fd, kLargestFileRead, old);
  ::close(keep_fd);
  if (!usable) return;
  int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  const bool restored = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && WriteFromStart(fd, old);
  ::close(fd);
  if (restored) {
    ::unlink(keep.c_str());
    SyncDirectoryOf(keep);
  }
}

// Rewrites the file itself, so that every name of a hard-linked file (and its
// owner, which the user could not give a new file) keeps it. A synced copy of
// the former content stands beside it meanwhile; a failed write puts that back.
FileError WriteInPlace(const std::string& target, std::string_view bytes, const struct stat& seen) {
  int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return LastError();
  struct stat st;
  std::string old;
  // A check of ours that fails leaves no error number: kOther.
  errno = 0;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == seen.st_ino &&
            st.st_dev == seen.st_dev && ReadUpTo(fd, kLargestFileRead + 1, old) && old.size() <= kLargestFileRead;
  const std::string keep = KeepPathOf(target);
  ok = ok && WriteSyncedCopy(keep, old);
  if (!ok) {
    const FileError error = LastError();
    ::close(fd);
    return error;
  }
  errno = 0;
  const bool written = WriteFromStart(fd, bytes);
  const FileError error = written ? FileError::kNone : LastError();
  const bool settled = written || WriteFromStart(fd, old);
  ::close(fd);
  if (settled) {
    ::unlink(keep.c_str());
    SyncDirectoryOf(keep);
  }
  return error;
}

// The names of fd's extended attributes; false when they cannot be listed
// (a file system without them has none).
bool AttributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    std::string list(static_cast<size_t>(size), '\0');
    size = ::flistxattr(fd, list.data(), list.size());
    if (size < 0 && errno == ERANGE) continue;
    if (size < 0) return false;
    for (size_t at = 0; at < static_cast<size_t>(size);) {
      const size_t end = list.find('\0', at);
      names.push_back(list.substr(at, end - at));
      at = end == std::string::npos ? list.size() : end + 1;
    }
    return true;
  }
  return false;
}

// Extended attributes, POSIX ACLs among them, copied from one open file to
// another; the copy loses any the source does not have (say, from a default ACL).
bool CopyAttributes(int from, int to) {
  std::vector<std::string> names, present;
  if (!AttributeNames(from, names) || !AttributeNames(to, present)) return false;
  for (const std::string& name : present)
    if (std::find(names.begin(), names.end(), name) == names.end() && ::fremovexattr(to, name.c_str()) != 0)
      return false;
  for (const std::string& name : names) {
    ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    std::string value(static_cast<size_t>(size), '\0');
    size = ::fgetxattr(from, name.c_str(), value.data(), value.size());
    if (size < 0 || ::fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(size), 0) != 0) return false;
  }
  return true;
}

// Gives the replacement what the user set on the former file: owner (unless
// keep_owner is false) and group, extended attributes and mode (last, since a
// change of owner may clear set-id bits). False when any of it cannot be given.
bool CarryOver(const std::string& target, const struct stat& seen, int to, bool keep_owner) {
  int from = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (from < 0) return false;
  struct stat st;
  const bool ok = ::fstat(from, &st) == 0 && st.st_ino == seen.st_ino && st.st_dev == seen.st_dev &&
                  ::fchown(to, keep_owner ? st.st_uid : static_cast<uid_t>(-1), st.st_gid) == 0 &&
                  CopyAttributes(from, to) &&
                  ::fchmod(to, st.st_mode & 07777) == 0;
  ::close(from);
  return ok;
}

FileIdentity IdentityOfStat(const struct stat& st) {
  return FileIdentity{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// Writes bytes over the content of the file at path, which lstat saw as seen:
// opened never through a symlink, and only while it is still that file.
FileError RewriteSeenFile(const std::string& path, std::string_view bytes, const struct stat& seen) {
  if (!S_ISREG(seen.st_mode)) return FileError::kNotRegular;
  if (IsReadOnly(seen)) return FileError::kDenied;
  int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return LastError();
  struct stat st;
  errno = 0;
  FileError error = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == seen.st_ino &&
                            st.st_dev == seen.st_dev && WriteAllToFile(fd, bytes) &&
                            ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0
                        ? FileError::kNone
                        : LastError();
  if (::close(fd) != 0 && error == FileError::kNone) error = LastError();
  return error;
}

// The user of this number, by name where the system knows one.
std::string UserName(uid_t uid) {
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name[0] != '\0')
    return found->pw_name;
  return std::to_string(uid);
}

// Whether the running user may rename the entry seen as file in directory:
// a sticky directory (a shared one, like /tmp) lets only the file's owner, the
// directory's and root.
bool MayRename(const std::string& directory, const struct stat& file) {
  struct stat dir;
  if (::stat(directory.c_str(), &dir) != 0 || ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return false;
  const uid_t me = ::geteuid();
  return (dir.st_mode & S_ISVTX) == 0 || me == 0 || file.st_uid == me || dir.st_uid == me;
}

// Replaces the file at target (not a symlink) with bytes: through a new file
// beside it and a rename, so that a failure or a crash leaves the former file;
// in place where a new file could not be the same file to the user. Not
// synced: the new file's content and name are left to reach the disk later
// (an in-place rewrite is synced all the same: it has no former file to fall back on).
FileError ReplaceFile(const std::string& target, std::string_view bytes, bool synced) {
  FinishInPlaceWrite(target);
  struct stat st;
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return LastError();
  if (exists && !S_ISREG(st.st_mode)) return FileError::kNotRegular;
  if (exists && IsReadOnly(st)) return FileError::kDenied;
  if (exists && st.st_nlink > 1) return WriteInPlace(target, bytes, st);

  std::string temp;
  int fd = CreateTempBeside(target, temp);
  if (fd < 0) return LastError();
  FileError error = WriteAllToFile(fd, bytes) ? FileError::kNone : LastError();
  // What a new file cannot be given (another owner, say) the file itself keeps
  // when it is rewritten in place. A file the user may not write but replace
  // (their directory, somebody else's file) becomes theirs, keeping at least its group.
  if (error == FileError::kNone && exists && !CarryOver(target, st, fd, true)) {
    const FileError in_place = WriteInPlace(target, bytes, st);
    if (in_place == FileError::kNone || !CarryOver(target, st, fd, false)) {
      ::close(fd);
      ::unlink(temp.c_str());
      return in_place;
    }
  }
  if (error == FileError::kNone && !exists && ::fchmod(fd, 0644) != 0) error = LastError();
  return InstallTemp(fd, temp, target, error, synced);
}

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

struct flock LockRange(short type, off_t start, off_t length) {
  struct flock range{};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  return range;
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

PosixFileSystem::PosixFileSystem(std::string directory, IndexScope scope)
    : directory_(std::move(directory)), scope_(std::move(scope)) {
  for (std::string& e : scope_.extensions) e = UpperAscii(e);
  for (std::string& n : scope_.names) n = UpperAscii(n);
  scope_.hidden_prefix = UpperAscii(scope_.hidden_prefix);
}

bool PosixFileSystem::InScope(std::string_view name) const {
  if (scope_.everything) return true;
  if (!name.empty() && name[0] == '.')
    return !scope_.hidden_prefix.empty() && StartsIgnoringCase(name, scope_.hidden_prefix);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos)
    for (const std::string& extension : scope_.extensions)
      if (SameIgnoringCase(name.substr(dot + 1), extension)) return true;
  for (const std::string& own : scope_.names)
    if (SameIgnoringCase(name, own)) return true;
  return false;
}

// A wildcard pattern matches only 8.3 names of its extension: kept when the extension is.
bool PosixFileSystem::PatternInScope(std::string_view pattern) const {
  if (scope_.everything || !HasWildcard(pattern)) return InScope(pattern);
  const size_t dot = pattern.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = pattern.substr(dot + 1);
  if (extension.find_first_of("*?") != std::string_view::npos) return false;
  return InScope(std::string("X.") + std::string(extension));
}

std::vector<PosixFileSystem::NameIndex::Entry> PosixFileSystem::ReadEntries() const {
  std::vector<NameIndex::Entry> entries;
  DIR* dir = ::opendir(directory_.c_str());
  if (!dir) return entries;
  while (dirent* entry = ::readdir(dir)) entries.push_back(NameIndex::Entry{entry->d_name, entry->d_type == DT_REG});
  ::closedir(dir);
  return entries;
}

bool PosixFileSystem::IndexIsCurrent() const {
  struct stat st;
  return index_.valid && ::stat(directory_.c_str(), &st) == 0 && SameTime(st.st_mtim, index_.time);
}

const PosixFileSystem::NameIndex& PosixFileSystem::CurrentIndex() const {
  if (IndexIsCurrent()) return index_;
  index_ = NameIndex{};
  struct stat st;
  if (::stat(directory_.c_str(), &st) != 0) return index_;
  DIR* dir = ::opendir(directory_.c_str());
  if (!dir) return index_;
  while (dirent* entry = ::readdir(dir))
    if (InScope(entry->d_name))
      index_.names.emplace(UpperAscii(entry->d_name), NameIndex::Entry{entry->d_name, entry->d_type == DT_REG});
  ::closedir(dir);
  index_.time = st.st_mtim;
  index_.valid = true;
  return index_;
}

void PosixFileSystem::NoteChange(bool index_was_current, const std::string& removed, const std::string& added) const {
  struct stat st;
  if (!index_was_current || ::stat(directory_.c_str(), &st) != 0) {
    index_.valid = false;
    return;
  }
  if (!removed.empty()) {
    auto range = index_.names.equal_range(UpperAscii(removed));
    for (auto it = range.first; it != range.second; ++it)
      if (it->second.stored == removed) {
        index_.names.erase(it);
        break;
      }
  }
  if (!added.empty()) {
    bool present = false;
    auto range = index_.names.equal_range(UpperAscii(added));
    for (auto it = range.first; it != range.second; ++it) present = present || it->second.stored == added;
    if (!present && InScope(added)) index_.names.emplace(UpperAscii(added), NameIndex::Entry{added, true});
  }
  index_.time = st.st_mtim;
}

bool PosixFileSystem::IsFileEntry(const NameIndex::Entry& entry) const {
  // Links and entries of an unknown type are looked at; a regular file's entry suffices.
  struct stat st;
  return entry.regular || IsRegularFile(Full(entry.stored), &st);
}

std::optional<std::string> PosixFileSystem::Find(std::string_view name) const {
  if (!IsPlainFileName(name)) return std::nullopt;
  struct stat st;
  // The common case: the name as given, or in upper case as DOS programs wrote it.
  const std::string upper = UpperAscii(name);
  if (IsRegularFile(Full(name), &st)) return std::string(name);
  // A hidden name is no DOS name: it is ours, made in one letter case, and
  // looked up only so (as ListHidden matches its prefix), without the index.
  if (!name.empty() && name[0] == '.') return std::nullopt;
  if (upper != name && IsRegularFile(Full(upper), &st)) return upper;
  if (!InScope(name)) {
    for (const NameIndex::Entry& entry : ReadEntries())
      if (UpperAscii(entry.stored) == upper && IsFileEntry(entry)) return entry.stored;
    return std::nullopt;
  }
  const NameIndex& index = CurrentIndex();
  auto range = index.names.equal_range(upper);
  for (auto it = range.first; it != range.second; ++it)
    if (IsFileEntry(it->second)) return it->second.stored;
  return std::nullopt;
}

std::vector<std::string> PosixFileSystem::List(std::string_view pattern) {
  std::vector<std::string> names;
  if (pattern.empty() || pattern.size() > 64) return names;
  if (!HasWildcard(pattern)) {
    if (auto found = Find(pattern)) names.push_back(*found);
    return names;
  }
  if (pattern.find_first_of("/\\:") != std::string_view::npos) return names;
  const DosPattern wanted(pattern);
  if (!PatternInScope(pattern)) {
    for (const NameIndex::Entry& entry : ReadEntries())
      if (wanted.Matches(entry.stored) && IsFileEntry(entry)) names.push_back(entry.stored);
    return names;
  }
  for (const auto& [upper, entry] : CurrentIndex().names)
    if (wanted.Matches(upper) && IsFileEntry(entry)) names.push_back(entry.stored);
  return names;
}

bool PosixFileSystem::Exists(std::string_view pattern) {
  if (pattern.empty() || pattern.size() > 64) return false;
  return !List(pattern).empty();
}

std::optional<long> PosixFileSystem::Size(std::string_view name) {
  auto found = Find(name);
  struct stat st;
  if (!found || !IsRegularFile(Full(*found), &st)) return std::nullopt;
  return static_cast<long>(st.st_size);
}

std::optional<std::string> PosixFileSystem::Read(std::string_view name) {
  auto bytes = ReadStart(name, kLargestFileRead + 1);
  if (bytes && bytes->size() > kLargestFileRead) return std::nullopt;
  return bytes;
}

std::optional<std::string> PosixFileSystem::ReadStart(std::string_view name, size_t max_bytes) {
  auto found = Find(name);
  if (!found) return std::nullopt;
  const std::string path = Full(*found);
  if (auto target = WriteTarget(path)) FinishInPlaceWrite(*target);
  // Only a regular file is read: a FIFO or a device swapped in under the name
  // must neither block the open nor be read for ever.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::string bytes;
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadUpTo(fd, max_bytes, bytes);
  ::close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

FileError PosixFileSystem::WriteAtomic(std::string_view name, std::string_view bytes) { return Write(name, bytes, true); }

FileError PosixFileSystem::WriteDeferred(std::string_view name, std::string_view bytes) {
  return Write(name, bytes, false);
}

// The file a sync of the name reaches (a symlink of the user's followed as a write follows it), open to read.
int PosixFileSystem::OpenToSync(std::string_view name, FileError& error) const {
  auto found = Find(name);
  if (!found) {
    error = FileError::kNotFound;
    return -1;
  }
  const auto target = WriteTarget(Full(*found));
  if (!target) {
    error = FileError::kDenied;
    return -1;
  }
  const int fd = ::open(target->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) error = LastError();
  return fd;
}

FileError PosixFileSystem::SyncFile(std::string_view name) {
  FileError error = FileError::kNone;
  const int fd = OpenToSync(name, error);
  if (fd < 0) return error;
  if (::fsync(fd) != 0) error = LastError();
  ::close(fd);
  return error;
}

FileError PosixFileSystem::SyncFiles(const std::vector<std::string>& names) {
  // A whole tree's worth at once: one sync of the file system costs far less
  // than thousands of files' own. Fewer: each file's own, since the file
  // system's waits for whatever any other program has written there too.
  constexpr size_t kEachUpTo = 256;
  if (names.size() > kEachUpTo) {
    for (const std::string& name : names)
      if (!Find(name)) return FileError::kNotFound;
    const int dir_fd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return LastError();
    const FileError error = ::syncfs(dir_fd) == 0 ? FileError::kNone : LastError();
    ::close(dir_fd);
    return error;
  }
  FileError error = FileError::kNone;
  std::vector<int> fds;
  for (const std::string& name : names) {
    const int fd = OpenToSync(name, error);
    if (fd < 0) break;
    // Every file's writing started before the first wait, so that the disk takes them together.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    fds.push_back(fd);
  }
  for (const int fd : fds) {
    if (error == FileError::kNone && ::fdatasync(fd) != 0) error = LastError();
    ::close(fd);
  }
  return error;
}

FileError PosixFileSystem::Write(std::string_view name, std::string_view bytes, bool synced) {
  if (!IsPlainFileName(name)) return FileError::kBadName;
  auto existing = Find(name);
  const std::string entry = existing ? *existing : std::string(name);
  // The name itself never leaves the directory; a symlink the user put under it is theirs, and followed.
  const auto target = WriteTarget(Full(entry));
  if (!target) return FileError::kDenied;
  // A link may lead to a new file of another name here: the index is then read again.
  const bool index_current = IndexIsCurrent() && *target == Full(entry);
  const FileError error = ReplaceFile(*target, bytes, synced);
  NoteChange(index_current, "", error == FileError::kNone ? entry : "");
  return error;
}

FileError PosixFileSystem::CreateEmpty(std::string_view name) {
  if (!IsPlainFileName(name)) return FileError::kBadName;
  if (Find(name)) return FileError::kNone;
  const bool index_current = IndexIsCurrent();
  int fd = ::open(Full(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  // No regular file has the name: what holds it is something else.
  if (fd < 0) return errno == EEXIST ? FileError::kNotRegular : LastError();
  ::close(fd);
  NoteChange(index_current, "", std::string(name));
  return FileError::kNone;
}

FileError PosixFileSystem::Delete(std::string_view name) {
  auto found = Find(name);
  if (!found) return FileError::kNotFound;
  struct stat st;
  if (IsRegularFile(Full(*found), &st) && IsReadOnly(st)) return FileError::kDenied;
  const bool index_current = IndexIsCurrent();
  if (::unlink(Full(*found).c_str()) != 0) {
    const FileError error = LastError();
    NoteChange(index_current, "", "");
    return error;
  }
  NoteChange(index_current, *found, "");
  return FileError::kNone;
}

FileError PosixFileSystem::Rename(std::string_view old_name, std::string_view new_name) {
  auto found = Find(old_name);
  if (!found) return FileError::kNotFound;
  if (!IsPlainFileName(new_name)) return FileError::kBadName;
  auto clash = Find(new_name);
  // DOS refuses to rename onto an existing file; a change of case alone is no clash.
  if (clash && UpperAscii(*clash) != UpperAscii(*found)) return FileError::kExists;
  const std::string target(new_name);
  const bool index_current = IndexIsCurrent();
  if (::renameat2(AT_FDCWD, Full(*found).c_str(), AT_FDCWD, Full(target).c_str(),
                  clash ? 0 : RENAME_NOREPLACE) != 0) {
    const FileError error = LastError();
    NoteChange(index_current, "", "");
    return error;
  }
  NoteChange(index_current, *found, target);
  return FileError::kNone;
}

FileError PosixFileSystem::Writable() {
  const std::string probe = Full("TARVOPRB.$$$");
  const bool index_current = IndexIsCurrent();
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return LastError();
  ::close(fd);
  ::unlink(probe.c_str());
  NoteChange(index_current, "", "");
  return FileError::kNone;
}

std::optional<std::string> PosixFileSystem::PathOf(std::string_view name) {
  auto found = Find(name);
  if (!found) return std::nullopt;
  return Full(*found);
}

FileError PosixFileSystem::CreateSynced(std::string_view name, std::string_view bytes) {
  if (!IsPlainFileName(name)) return FileError::kBadName;
  const bool index_current = IndexIsCurrent();
  std::string temp = directory_ + "/.tarvo-XXXXXX";
  int fd = CreateLockedTemp(temp);
  if (fd < 0) return LastError();
  FileError error = WriteAllToFile(fd, bytes) && ::fsync(fd) == 0 ? FileError::kNone : LastError();
  // A link, unlike a rename, never replaces a file of the name: the new file appears whole or not at all.
  if (error == FileError::kNone && ::link(temp.c_str(), Full(name).c_str()) != 0) error = LastError();
  const bool linked = error == FileError::kNone;
  ::unlink(temp.c_str());
  if (::close(fd) != 0 && error == FileError::kNone) error = LastError();
  if (linked) error = SyncDirectory();
  if (linked && error != FileError::kNone) ::unlink(Full(name).c_str());
  NoteChange(index_current, "", error == FileError::kNone ? std::string(name) : std::string());
  return error;
}

FileError PosixFileSystem::SyncDirectory() { return SyncDirectoryAt(directory_); }

size_t PosixFileSystem::RenameEach(const std::vector<std::pair<std::string, std::string>>& renames) {
  CurrentIndex();
  const int dir_fd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return 0;
  size_t done = 0;
  for (; done < renames.size(); ++done) {
    const auto& [from, to] = renames[done];
    if (!IsPlainFileName(from) || !IsPlainFileName(to)) break;
    // As in Rename: no file of the new name in any letter case, unless it is the file itself.
    const std::string upper_to = UpperAscii(to);
    bool clash = false, regular = true;
    if (InScope(to)) {
      auto range = index_.names.equal_range(upper_to);
      for (auto it = range.first; it != range.second; ++it) clash = clash || it->second.stored != from;
    } else {
      const auto found = Find(to);
      clash = found && *found != from;
    }
    if (clash || ::renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE) != 0) break;
    auto old_range = index_.names.equal_range(UpperAscii(from));
    for (auto it = old_range.first; it != old_range.second; ++it)
      if (it->second.stored == from) {
        regular = it->second.regular;
        index_.names.erase(it);
        break;
      }
    if (InScope(to)) index_.names.emplace(upper_to, NameIndex::Entry{to, regular});
  }
  ::close(dir_fd);
  struct stat st;
  if (::stat(directory_.c_str(), &st) == 0)
    index_.time = st.st_mtim;
  else
    index_.valid = false;
  return done;
}

FileError PosixFileSystem::CreateUnsynced(std::string_view name, std::string_view bytes) {
  if (!IsPlainFileName(name)) return FileError::kBadName;
  const bool index_current = IndexIsCurrent();
  int fd = ::open(Full(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return LastError();
  // The mode a save gives a new file, whatever the umask.
  FileError error = WriteAllToFile(fd, bytes) && ::fchmod(fd, 0644) == 0 ? FileError::kNone : LastError();
  if (::close(fd) != 0 && error == FileError::kNone) error = LastError();
  if (error != FileError::kNone) ::unlink(Full(name).c_str());
  NoteChange(index_current, "", error == FileError::kNone ? std::string(name) : std::string());
  return error;
}

FileError PosixFileSystem::RewriteInPlace(std::string_view name, std::string_view bytes) {
  auto found = Find(name);
  if (!found) return FileError::kNotFound;
  const auto target = WriteTarget(Full(*found));
  if (!target) return FileError::kDenied;
  FinishInPlaceWrite(*target);
  struct stat st;
  if (::lstat(target->c_str(), &st) != 0) return LastError();
  return RewriteSeenFile(*target, bytes, st);
}

FileError PosixFileSystem::RewriteRecorded(std::string_view name, std::string_view bytes,
                                           const std::optional<FileIdentity>& recorded) {
  auto found = Find(name);
  if (!found) return FileError::kNotFound;
  const std::string path = Full(*found);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return LastError();
  if (S_ISLNK(st.st_mode)) return FileError::kSymlink;
  // A second name could be anywhere on the disk: only the file the change wrote is written so.
  if (S_ISREG(st.st_mode) && st.st_nlink != 1 && recorded != IdentityOfStat(st)) return FileError::kChanged;
  FinishInPlaceWrite(path);
  return RewriteSeenFile(path, bytes, st);
}

FileError PosixFileSystem::ReplaceEntry(std::string_view name, std::string_view bytes) {
  if (!IsPlainFileName(name)) return FileError::kBadName;
  auto existing = Find(name);
  const std::string path = Full(existing ? *existing : std::string(name));
  struct stat st;
  const bool exists = ::lstat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return LastError();
  if (exists && S_ISLNK(st.st_mode)) return FileError::kSymlink;
  if (exists && !S_ISREG(st.st_mode)) return FileError::kNotRegular;
  if (exists && IsReadOnly(st)) return FileError::kDenied;
  const bool index_current = IndexIsCurrent();
  if (exists) FinishInPlaceWrite(path);
  std::string temp;
  const int fd = CreateTempBeside(path, temp);
  if (fd < 0) return LastError();
  errno = 0;
  FileError error = WriteAllToFile(fd, bytes) ? FileError::kNone : LastError();
  const bool given = exists ? CarryOver(path, st, fd, true) || CarryOver(path, st, fd, false) : ::fchmod(fd, 0644) == 0;
  if (error == FileError::kNone && !given) error = FileError::kOther;
  error = InstallTemp(fd, temp, path, error);
  NoteChange(index_current, "", error == FileError::kNone ? BaseName(path) : std::string());
  return error;
}

size_t PosixFileSystem::PlaceEach(const std::vector<std::pair<std::string, std::string>>& renames) {
  const bool index_current = IndexIsCurrent();
  const int dir_fd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return 0;
  size_t done = 0;
  for (; done < renames.size(); ++done) {
    const auto& [from, to] = renames[done];
    if (!IsPlainFileName(from) || !IsPlainFileName(to) ||
        ::renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE) != 0)
      break;
    NoteChange(index_current, from, to);
  }
  ::close(dir_fd);
  if (done < renames.size()) NoteChange(false, "", "");
  return done;
}

bool PosixFileSystem::ReadOnly(std::string_view name) {
  struct stat st;
  // Asked of every file of a sub-tree by its name as stored: one look suffices then.
  if (IsPlainFileName(name) && IsRegularFile(Full(name), &st)) return IsReadOnly(st);
  auto found = Find(name);
  return found && IsRegularFile(Full(*found), &st) && IsReadOnly(st);
}

std::vector<std::string> PosixFileSystem::ListHidden(std::string_view prefix) {
  std::vector<std::string> names;
  auto take = [&](const NameIndex::Entry& entry) {
    const std::string& name = entry.stored;
    if (name.size() > 1 && name != ".." && name.starts_with(prefix) && IsFileEntry(entry)) names.push_back(name);
  };
  if (prefix.empty() || prefix[0] != '.') return names;
  if (InScope(prefix)) {
    for (const auto& [upper, entry] : CurrentIndex().names) take(entry);
  } else {
    for (const NameIndex::Entry& entry : ReadEntries()) take(entry);
  }
  std::sort(names.begin(), names.end());
  return names;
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

RecordFile PosixFileSystem::ReadRecord(std::string_view name, size_t max_bytes) {
  RecordFile record;
  struct stat seen;
  if (!IsPlainFileName(name) || ::lstat(Full(name).c_str(), &seen) != 0) return record;
  record.present = true;
  record.own = seen.st_uid == ::geteuid();
  if (!record.own) record.owner = UserName(seen.st_uid);
  record.movable = MayRename(directory_, seen);
  record.regular = S_ISREG(seen.st_mode);
  if (!record.regular) return record;
  const int fd = ::open(Full(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // Not readable to the running user (another's, of mode 0600 say): a regular file all the same.
  if (fd < 0) {
    record.regular = errno != ELOOP;
    return record;
  }
  struct stat st;
  std::string bytes;
  // Whatever the name holds by the time it is open is what counts: the file looked at, or nothing.
  record.regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == seen.st_ino && st.st_dev == seen.st_dev;
  if (record.regular && ReadUpTo(fd, max_bytes, bytes)) record.bytes = std::move(bytes);
  ::close(fd);
  return record;
}

std::optional<FileIdentity> PosixFileSystem::IdentityOf(std::string_view name) {
  auto found = Find(name);
  if (!found) return std::nullopt;
  const auto target = WriteTarget(Full(*found));
  struct stat st;
  if (!target || ::lstat(target->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return IdentityOfStat(st);
}

std::optional<std::string> PosixFileSystem::FindEntry(std::string_view name) const {
  if (!IsPlainFileName(name)) return std::nullopt;
  const std::string upper = UpperAscii(name);
  for (const std::string& candidate : {std::string(name), upper})
    if (KindOfPath(Full(candidate)) != EntryKind::kAbsent) return candidate;
  if (!name.empty() && name[0] == '.') return std::nullopt;
  if (!InScope(name)) {
    for (const NameIndex::Entry& entry : ReadEntries())
      if (UpperAscii(entry.stored) == upper) return entry.stored;
    return std::nullopt;
  }
  const NameIndex& index = CurrentIndex();
  const auto found = index.names.find(upper);
  if (found == index.names.end()) return std::nullopt;
  return found->second.stored;
}

EntryKind PosixFileSystem::KindOf(std::string_view name) {
  if (Find(name)) return EntryKind::kRegular;
  const std::optional<std::string> stored = FindEntry(name);
  return stored ? KindOfPath(Full(*stored)) : EntryKind::kAbsent;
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
  return error == 0 ? FileError::kNone : ErrorOf(error);
}

}  // namespace tarvo
