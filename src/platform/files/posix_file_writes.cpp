// PosixFileSystem's writes: files replaced through a temporary file and a
// rename, or rewritten in place beside a synced copy, keeping the owner,
// group, mode and extended attributes; the user's symlinks followed; new
// files made; the syncs of their content.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_names.h"
#include "platform/files/posix_file_system.h"
#include "platform/files/posix_io.h"

namespace tarvo {

using namespace posix_io;

namespace {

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

// The files a synced write makes durable first (SyncFirst), with their
// directory, and the write's own new file (fd; -1 for none). Every file's
// bytes are written out before the first sync, so that one commit of the
// file system's journal takes all of them and the later syncs find little to do.
FileError SyncFirstFiles(const SyncFirst& first, int fd) {
  std::vector<int> fds;
  FileError error = FileError::kNone;
  for (const std::string& path : first.files) {
    const int each = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (each < 0) {
      error = LastError();
      break;
    }
    fds.push_back(each);
  }
  if (fd >= 0) fds.push_back(fd);
  for (const int each : fds) ::sync_file_range(each, 0, 0, SYNC_FILE_RANGE_WRITE);
  constexpr unsigned kWritten = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
  for (const int each : fds) ::sync_file_range(each, 0, 0, kWritten);
  // The write's own file first: its sync (with its owner and mode) commits the others' bytes with it.
  if (fd >= 0 && error == FileError::kNone && ::fsync(fd) != 0) error = LastError();
  for (const int each : fds) {
    if (error == FileError::kNone && each != fd && ::fdatasync(each) != 0) error = LastError();
    if (each != fd) ::close(each);
  }
  if (error == FileError::kNone && !first.directory.empty()) error = SyncDirectoryAt(first.directory);
  return error;
}

// Syncs and closes the temporary file (error: what failed so far, kNone when
// all went well) and renames it to path, durably; on any failure it is removed
// and path is as it was. A synced write makes `first` durable before the rename.
FileError InstallTemp(int fd, const std::string& temp, const std::string& path, FileError error, bool synced = true,
                      const SyncFirst& first = {}) {
  if (error == FileError::kNone && synced && (!first.files.empty() || !first.directory.empty()))
    error = SyncFirstFiles(first, fd);
  else if (error == FileError::kNone && synced && ::fsync(fd) != 0)
    error = LastError();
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

// Replaces the file at target (not a symlink) with bytes: through a new file
// beside it and a rename, so that a failure or a crash leaves the former file;
// in place where a new file could not be the same file to the user. Not
// synced: the new file's content and name are left to reach the disk later
// (an in-place rewrite is synced all the same: it has no former file to fall back on).
FileError ReplaceTarget(const std::string& target, std::string_view bytes, bool synced, const SyncFirst& first) {
  FinishInPlaceWrite(target);
  struct stat st;
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return LastError();
  if (exists && !S_ISREG(st.st_mode)) return FileError::kNotRegular;
  if (exists && IsReadOnly(st)) return FileError::kDenied;
  // A rewrite in place changes the file from its first byte on: what must be durable first is made so now.
  const auto in_place = [&] {
    const FileError error = synced ? SyncFirstFiles(first, -1) : FileError::kNone;
    return error == FileError::kNone ? WriteInPlace(target, bytes, st) : error;
  };
  if (exists && st.st_nlink > 1) return in_place();

  std::string temp;
  int fd = CreateTempBeside(target, temp);
  if (fd < 0) return LastError();
  FileError error = WriteAllToFile(fd, bytes) ? FileError::kNone : LastError();
  // What a new file cannot be given (another owner, say) the file itself keeps
  // when it is rewritten in place. A file the user may not write but replace
  // (their directory, somebody else's file) becomes theirs, keeping at least its group.
  if (error == FileError::kNone && exists && !CarryOver(target, st, fd, true)) {
    const FileError rewritten = in_place();
    if (rewritten == FileError::kNone || !CarryOver(target, st, fd, false)) {
      ::close(fd);
      ::unlink(temp.c_str());
      return rewritten;
    }
  }
  if (error == FileError::kNone && !exists && ::fchmod(fd, 0644) != 0) error = LastError();
  return InstallTemp(fd, temp, target, error, synced, first);
}

}  // namespace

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

FileError PosixFileSystem::SyncFiles(const std::vector<std::string>& names) {
  // One file (a move's menu, saved without waiting): its data and its size, with its times.
  if (names.size() == 1) {
    FileError error = FileError::kNone;
    const int fd = OpenToSync(names.front(), error);
    if (fd < 0) return error;
    if (::fsync(fd) != 0) error = LastError();
    ::close(fd);
    return error;
  }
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

FileError PosixFileSystem::ReplaceFile(std::string_view name, std::string_view bytes, WriteDurability durability,
                                       const SyncFirst& first) {
  if (!IsPlainFileName(name)) return FileError::kBadName;
  auto existing = Find(name);
  const std::string entry = existing ? *existing : std::string(name);
  // The name itself never leaves the directory; a symlink the user put under it is theirs, and followed.
  const auto target = WriteTarget(Full(entry));
  if (!target) return FileError::kDenied;
  // A link may lead to a new file of another name here: the index is then read again.
  const bool index_current = IndexIsCurrent() && *target == Full(entry);
  const FileError error = ReplaceTarget(*target, bytes, durability == WriteDurability::kSynced, first);
  NoteChange(index_current, "", error == FileError::kNone ? entry : "");
  return error;
}

FileError PosixFileSystem::CreateFile(std::string_view name, std::string_view bytes, NewFile how) {
  if (!IsPlainFileName(name)) return FileError::kBadName;
  const bool index_current = IndexIsCurrent();
  const FileError error = how == NewFile::kSynced ? CreateSyncedFile(name, bytes) : CreateUnsyncedFile(name, bytes, how);
  NoteChange(index_current, "", error == FileError::kNone ? std::string(name) : std::string());
  return error;
}

FileError PosixFileSystem::CreateSyncedFile(std::string_view name, std::string_view bytes) {
  std::string temp = directory_ + "/.tarvo-XXXXXX";
  int fd = CreateLockedTemp(temp);
  if (fd < 0) return LastError();
  FileError error = WriteAllToFile(fd, bytes) && ::fsync(fd) == 0 ? FileError::kNone : LastError();
  // A link, unlike a rename, never replaces a file of the name: the new file appears whole or not at all.
  if (error == FileError::kNone && ::link(temp.c_str(), Full(name).c_str()) != 0) error = LastError();
  const bool linked = error == FileError::kNone;
  ::unlink(temp.c_str());
  if (::close(fd) != 0 && error == FileError::kNone) error = LastError();
  if (linked) error = SyncDirectoryAt(directory_);
  if (linked && error != FileError::kNone) ::unlink(Full(name).c_str());
  return error;
}

FileError PosixFileSystem::CreateUnsyncedFile(std::string_view name, std::string_view bytes, NewFile how) {
  // Made unreadable to others: a file opened by anyone while it is open to
  // them could be read through that open file once its bytes are written.
  int fd = ::open(Full(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  how == NewFile::kEmpty ? 0644 : 0600);
  if (fd < 0) return LastError();
  // The mode a save gives a new file, whatever the umask; an empty file made
  // where none was takes the umask's; a private one keeps 0600 for its caller to widen.
  const bool given = how == NewFile::kEmpty || how == NewFile::kPrivate || ::fchmod(fd, 0644) == 0;
  FileError error = WriteAllToFile(fd, bytes) && given ? FileError::kNone : LastError();
  if (::close(fd) != 0 && error == FileError::kNone) error = LastError();
  if (error != FileError::kNone) ::unlink(Full(name).c_str());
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

std::optional<FileIdentity> PosixFileSystem::IdentityOf(std::string_view name) {
  auto found = Find(name);
  if (!found) return std::nullopt;
  const auto target = WriteTarget(Full(*found));
  struct stat st;
  if (!target || ::lstat(target->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return IdentityOfStat(st);
}

}  // namespace tarvo
