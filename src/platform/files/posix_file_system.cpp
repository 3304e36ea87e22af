// PosixFileSystem's changes of names (deletes, renames), its directory sync,
// its probe and its looks at single entries. The name index is in
// posix_name_index.cpp, the writes in posix_file_writes.cpp, the locks in
// lock_files.cpp, the entries of any kind in posix_entry.cpp.
#include "platform/files/posix_file_system.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_names.h"
#include "platform/files/posix_io.h"
#include "platform/system_log.h"

namespace tarvo {

using namespace posix_io;

namespace {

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

}  // namespace

std::optional<long> PosixFileSystem::Size(std::string_view name) {
  auto found = Find(name);
  struct stat st;
  if (!found || !IsRegularFile(Full(*found), &st)) return std::nullopt;
  return static_cast<long>(st.st_size);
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

FileError PosixFileSystem::RenameEntry(std::string_view from, std::string_view to, RenameOnto onto) {
  if (!IsPlainFileName(from) || !IsPlainFileName(to)) return FileError::kBadName;
  const bool index_current = IndexIsCurrent();
  // RENAME_NOREPLACE: the kernel itself refuses a file of exactly the new name, however it came there.
  if (::renameat2(RenameAt(), RenamePath(from).c_str(), RenameAt(), RenamePath(to).c_str(),
                  onto == RenameOnto::kItself ? 0 : RENAME_NOREPLACE) != 0) {
    const FileError error = LastError();
    NoteChange(index_current, "", "");
    return error;
  }
  NoteChange(index_current, std::string(from), std::string(to));
  return FileError::kNone;
}

void PosixFileSystem::BeginRenames() {
  if (batch_.depth++ > 0) return;
  // O_PATH: held for the renames alone, so a directory this user may not list still serves.
  batch_.directory_fd = ::open(directory_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  batch_.index_trusted = false;
}

void PosixFileSystem::EndRenames() {
  if (batch_.depth == 0 || --batch_.depth > 0) return;
  if (batch_.directory_fd >= 0) ::close(batch_.directory_fd);
  batch_.directory_fd = -1;
  const bool kept_up = batch_.index_trusted;
  batch_.index_trusted = false;
  // The batch's changes are in the index: it now takes the directory's time.
  if (kept_up) NoteChange(index_.valid, "", "");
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

FileError PosixFileSystem::SyncDirectory() { return SyncDirectoryAt(directory_); }

bool PosixFileSystem::ReadOnly(std::string_view name) {
  struct stat st;
  // Asked of every file of a sub-tree by its name as stored: one look suffices then.
  if (IsPlainFileName(name) && IsRegularFile(Full(name), &st)) return IsReadOnly(st);
  auto found = Find(name);
  return found && IsRegularFile(Full(*found), &st) && IsReadOnly(st);
}

namespace {

// The whole of the regular file open as fd, size bytes long when fstat
// looked: read into place, in one read for the usual file (a count of
// exactly its size, short of the one more byte asked, is its end); more while
// a read comes short of it or the file has grown.
FileError ReadWhole(int fd, size_t size, std::string& bytes) {
  bytes.resize(size + 1);
  size_t done = 0;
  for (;;) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastError();
    done += static_cast<size_t>(n);
    if (n == 0 || (done == size && done < bytes.size())) break;
    if (done > kLargestFileRead) return FileError::kOther;
    if (done == bytes.size()) bytes.resize(bytes.size() * 2);
  }
  bytes.resize(done);
  return FileError::kNone;
}

}  // namespace

FileError PosixFileSystem::ReadWithOwnership(std::string_view stored, OwnedContents& out) {
  if (!IsPlainFileName(stored)) return FileError::kBadName;
  // Nonblocking: a FIFO swapped in under the name must not hold the open.
  const int fd = ::open(Full(stored).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return LastError();
  struct stat st {};
  FileError error = ::fstat(fd, &st) != 0 ? LastError() : S_ISREG(st.st_mode) ? FileError::kNone : FileError::kNotRegular;
  if (error == FileError::kNone && static_cast<unsigned long long>(st.st_size) > kLargestFileRead) error = FileError::kOther;
  out.bytes.clear();
  if (error == FileError::kNone) error = ReadWhole(fd, static_cast<size_t>(st.st_size), out.bytes);
  if (error == FileError::kNone && out.bytes.size() > kLargestFileRead) error = FileError::kOther;
  out.identity = {static_cast<unsigned>(st.st_mode & 07777), static_cast<unsigned>(st.st_uid),
                  static_cast<unsigned>(st.st_gid), static_cast<unsigned long>(st.st_nlink)};
  ::close(fd);
  return error;
}

RecordFile PosixFileSystem::ReadRecord(std::string_view name, size_t max_bytes) {
  RecordFile record;
  struct stat seen;
  if (!IsPlainFileName(name) || ::lstat(Full(name).c_str(), &seen) != 0) return record;
  record.present = true;
  record.own = seen.st_uid == ::geteuid();
  if (!record.own) record.owner = UserNameOf(seen.st_uid);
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

}  // namespace tarvo
