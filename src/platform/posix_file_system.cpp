#include "platform/posix_file_system.h"

#include "platform/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvo {

namespace {

bool HasWildcard(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

bool IsRegularFile(const std::string& path, struct stat* st) {
  return ::stat(path.c_str(), st) == 0 && S_ISREG(st->st_mode);
}

// DOS kept a read-only attribute; here a file without its owner's write bit plays that part,
// so that it behaves the same for root, who may write anything.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

bool WriteAll(int fd, std::string_view bytes) {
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

}  // namespace

PosixFileSystem::PosixFileSystem(std::string directory) : directory_(std::move(directory)) {}

std::optional<std::string> PosixFileSystem::Find(std::string_view name) const {
  if (!IsPlainFileName(name)) return std::nullopt;
  struct stat st;
  // The common case: the name as given, or in upper case as DOS programs wrote it.
  for (const std::string& candidate : {std::string(name), UpperAscii(name)})
    if (IsRegularFile(Full(candidate), &st)) return candidate;
  DIR* dir = ::opendir(directory_.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  const std::string wanted = UpperAscii(name);
  while (dirent* entry = ::readdir(dir)) {
    if (UpperAscii(entry->d_name) == wanted && IsRegularFile(Full(entry->d_name), &st)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

std::vector<std::string> PosixFileSystem::List(std::string_view pattern) {
  std::vector<std::string> names;
  if (pattern.empty() || pattern.size() > 64) return names;
  if (!HasWildcard(pattern)) {
    if (auto found = Find(pattern)) names.push_back(*found);
    return names;
  }
  if (pattern.find_first_of("/\\:") != std::string_view::npos) return names;
  DIR* dir = ::opendir(directory_.c_str());
  if (!dir) return names;
  struct stat st;
  while (dirent* entry = ::readdir(dir)) {
    if (DosWildcardMatch(pattern, entry->d_name) && IsRegularFile(Full(entry->d_name), &st))
      names.push_back(entry->d_name);
  }
  ::closedir(dir);
  return names;
}

bool PosixFileSystem::Exists(std::string_view pattern) {
  if (pattern.empty() || pattern.size() > 64) return false;
  return !List(pattern).empty();
}

long PosixFileSystem::Size(std::string_view name) {
  auto found = Find(name);
  struct stat st;
  if (!found || !IsRegularFile(Full(*found), &st)) return -1;
  return static_cast<long>(st.st_size);
}

std::optional<std::string> PosixFileSystem::Read(std::string_view name) {
  auto found = Find(name);
  if (!found) return std::nullopt;
  int fd = ::open(Full(*found).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

bool PosixFileSystem::WriteAtomic(std::string_view name, std::string_view bytes) {
  if (!IsPlainFileName(name)) return false;
  auto existing = Find(name);
  const std::string target = existing ? *existing : std::string(name);
  mode_t mode = 0644;
  struct stat st;
  if (existing && IsRegularFile(Full(*existing), &st)) {
    if (IsReadOnly(st)) return false;
    mode = st.st_mode & 07777;
  }
  std::string temp = directory_ + "/.tarvo-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), Full(target).c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dir_fd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return true;
}

bool PosixFileSystem::CreateEmpty(std::string_view name) {
  if (!IsPlainFileName(name)) return false;
  if (Find(name)) return true;
  int fd = ::open(Full(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int PosixFileSystem::Delete(std::string_view name) {
  auto found = Find(name);
  if (!found) return -1;
  struct stat st;
  if (IsRegularFile(Full(*found), &st) && IsReadOnly(st)) return EACCES;
  if (::unlink(Full(*found).c_str()) != 0) return errno ? errno : EIO;
  return 0;
}

int PosixFileSystem::Rename(std::string_view old_name, std::string_view new_name) {
  auto found = Find(old_name);
  if (!found || !IsPlainFileName(new_name)) return -1;
  auto clash = Find(new_name);
  // DOS refuses to rename onto an existing file; a change of case alone is no clash.
  if (clash && UpperAscii(*clash) != UpperAscii(*found)) return -1;
  const std::string target(new_name);
  if (::renameat2(AT_FDCWD, Full(*found).c_str(), AT_FDCWD, Full(target).c_str(),
                  clash ? 0 : RENAME_NOREPLACE) != 0)
    return -1;
  return 0;
}

bool PosixFileSystem::Writable() {
  const std::string probe = Full("TARVOPRB.$$$");
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

std::optional<std::string> PosixFileSystem::PathOf(std::string_view name) {
  auto found = Find(name);
  if (!found) return std::nullopt;
  return Full(*found);
}

}  // namespace tarvo
