/*
 * Lists, reads, makes, fills and removes entries of one directory, all through a single descriptor
 * opened by the constructor and held until the destructor. Later calls resolve names against that
 * descriptor, not the path, so they stay with the same directory even if it is renamed meanwhile.
 * Names are checked before they reach the system, and a failed open shows up as each operation's
 * own failure value. Emptying a sub-directory builds on the listing; reads share one way of
 * opening.
 */
#include "platform/files/posix_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_names.h"
#include "platform/files/file_system.h"

namespace tarvo {
namespace {


// "" or a plain name: nothing can climb out of the directory.
bool PlainOrEmpty(std::string_view sub) { return sub.empty() || IsPlainFileName(sub); }

std::string Joined(std::string_view sub, std::string_view name) {
  return sub.empty() ? std::string(name) : std::string(sub) + "/" + std::string(name);
}

}  // namespace

PosixDirectory::PosixDirectory(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

PosixDirectory::~PosixDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::vector<DirectoryEntry>> PosixDirectory::Entries(std::string_view sub) const {
  if (fd_ < 0 || !PlainOrEmpty(sub)) return std::nullopt;
  // A fresh open, even for the directory itself: the stream takes over its descriptor and moves
  // its read position, and fd_ must outlive both.
  const int dir_fd = ::openat(fd_, sub.empty() ? "." : std::string(sub).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return std::nullopt;
  // From here closedir closes dir_fd; only when no stream was made must it be closed by hand.
  DIR* dir = ::fdopendir(dir_fd);
  if (!dir) {
    ::close(dir_fd);
    return std::nullopt;
  }
  std::vector<DirectoryEntry> entries;
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    DirectoryEntry e{std::string(name), entry->d_type == DT_REG, entry->d_type == DT_DIR};
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      // Links are followed, as the programs' own lookups do.
      struct stat st;
      // A link whose target is gone fails here and stays listed, neither regular nor a directory.
      if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0) {
        e.regular = S_ISREG(st.st_mode);
        e.directory = S_ISDIR(st.st_mode);
      }
    }
    entries.push_back(std::move(e));
  }
  ::closedir(dir);
  return entries;
}

namespace {

// Reading a whole tree touches thousands of files: no access times written for it where allowed.
int OpenToRead(int dir_fd, const std::string& path) {
  int fd = ::openat(dir_fd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
  // Linux answers EPERM to O_NOATIME when the caller neither owns the file nor has the privilege,
  // so the same open is tried without it.
  if (fd < 0 && errno == EPERM) fd = ::openat(dir_fd, path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd;
}

}  // namespace

std::optional<std::string> PosixDirectory::ReadFileStart(std::string_view name, size_t max_bytes,
                                                         size_t& size) const {
  if (fd_ < 0 || !IsPlainFileName(name)) return std::nullopt;
  const int fd = OpenToRead(fd_, std::string(name));
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::string bytes(max_bytes, '\0');
  size_t got = 0;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // One read may give less than asked. With max_bytes 100, a 30-byte file gives 30, then 0, and
  // ends with 30 bytes and size 30; a 500-byte file stops at 100 with size 500.
  while (ok && got < max_bytes) {
    const ssize_t n = ::read(fd, bytes.data() + got, max_bytes - got);
    if (n < 0 && errno == EINTR) continue;
    ok = n >= 0;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  size = static_cast<size_t>(st.st_size);
  bytes.resize(got);
  return bytes;
}

std::optional<std::string> PosixDirectory::ReadFile(std::string_view name, std::string_view sub) const {
  if (fd_ < 0 || !IsPlainFileName(name) || !PlainOrEmpty(sub)) return std::nullopt;
  const int fd = OpenToRead(fd_, Joined(sub, name));
  if (fd < 0) return std::nullopt;
  std::string bytes;
  // Menu and script files are small: one read gets them, the next one finds the end.
  char buffer[16384];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    // Checked after each piece, so the text outgrows the limit by at most one buffer; a file of
    // exactly the limit is still accepted.
    if (bytes.size() > kLargestFileRead) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

bool PosixDirectory::MakeSubdirectory(std::string_view sub) {
  if (fd_ < 0 || !IsPlainFileName(sub)) return false;
  const std::string name(sub);
  if (::mkdirat(fd_, name.c_str(), 0755) == 0) return true;
  struct stat st;
  // The name being taken is not enough: it must be a real directory, not a link to one. errno is
  // tested first, before fstatat can change it.
  return errno == EEXIST && ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

int PosixDirectory::MoveIntoSubdirectory(std::string_view name, std::string_view sub, std::string_view new_name) {
  if (fd_ < 0 || !IsPlainFileName(name) || !IsPlainFileName(sub) || !IsPlainFileName(new_name)) return EINVAL;
  // The kernel checks for an existing target and moves in one step, so a file appearing in between
  // is not overwritten.
  if (::renameat2(fd_, std::string(name).c_str(), fd_, Joined(sub, new_name).c_str(), RENAME_NOREPLACE) != 0)
    return errno ? errno : EIO;
  return 0;
}

bool PosixDirectory::RemoveSubdirectory(std::string_view sub) {
  if (fd_ < 0 || !IsPlainFileName(sub)) return false;
  // The listing is complete before the first unlink. Failed unlinks need no check, since a
  // directory that still holds something cannot be removed below.
  if (auto entries = Entries(sub))
    for (const DirectoryEntry& e : *entries)
      if (!e.directory) ::unlinkat(fd_, Joined(sub, e.name).c_str(), 0);
  return ::unlinkat(fd_, std::string(sub).c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace tarvo
