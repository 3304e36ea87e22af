#include "platform/posix_file_system.h"

#include "platform/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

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

PosixFileSystem::PosixFileSystem(std::string directory) : directory_(std::move(directory)) {}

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
    if (!present) index_.names.emplace(UpperAscii(added), NameIndex::Entry{added, true});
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
  if (upper != name && IsRegularFile(Full(upper), &st)) return upper;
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
  for (const auto& [upper, entry] : CurrentIndex().names)
    if (wanted.Matches(upper) && IsFileEntry(entry)) names.push_back(entry.stored);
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
  auto bytes = ReadStart(name, kLargestFileRead + 1);
  if (bytes && bytes->size() > kLargestFileRead) return std::nullopt;
  return bytes;
}

std::optional<std::string> PosixFileSystem::ReadStart(std::string_view name, size_t max_bytes) {
  auto found = Find(name);
  if (!found) return std::nullopt;
  int fd = ::open(Full(*found).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  while (bytes.size() < max_bytes) {
    ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, max_bytes - bytes.size()));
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
  const bool index_current = IndexIsCurrent();
  std::string temp = directory_ + "/.tarvo-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAllToFile(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), Full(target).c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    NoteChange(index_current, "", "");
    return false;
  }
  // Make the rename itself durable.
  int dir_fd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  NoteChange(index_current, "", target);
  return true;
}

bool PosixFileSystem::CreateEmpty(std::string_view name) {
  if (!IsPlainFileName(name)) return false;
  if (Find(name)) return true;
  const bool index_current = IndexIsCurrent();
  int fd = ::open(Full(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  NoteChange(index_current, "", std::string(name));
  return true;
}

int PosixFileSystem::Delete(std::string_view name) {
  auto found = Find(name);
  if (!found) return -1;
  struct stat st;
  if (IsRegularFile(Full(*found), &st) && IsReadOnly(st)) return EACCES;
  const bool index_current = IndexIsCurrent();
  if (::unlink(Full(*found).c_str()) != 0) {
    const int error = errno ? errno : EIO;
    NoteChange(index_current, "", "");
    return error;
  }
  NoteChange(index_current, *found, "");
  return 0;
}

int PosixFileSystem::Rename(std::string_view old_name, std::string_view new_name) {
  auto found = Find(old_name);
  if (!found || !IsPlainFileName(new_name)) return -1;
  auto clash = Find(new_name);
  // DOS refuses to rename onto an existing file; a change of case alone is no clash.
  if (clash && UpperAscii(*clash) != UpperAscii(*found)) return -1;
  const std::string target(new_name);
  const bool index_current = IndexIsCurrent();
  if (::renameat2(AT_FDCWD, Full(*found).c_str(), AT_FDCWD, Full(target).c_str(),
                  clash ? 0 : RENAME_NOREPLACE) != 0) {
    NoteChange(index_current, "", "");
    return -1;
  }
  NoteChange(index_current, *found, target);
  return 0;
}

bool PosixFileSystem::Writable() {
  const std::string probe = Full("TARVOPRB.$$$");
  const bool index_current = IndexIsCurrent();
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  NoteChange(index_current, "", "");
  return true;
}

std::optional<std::string> PosixFileSystem::PathOf(std::string_view name) {
  auto found = Find(name);
  if (!found) return std::nullopt;
  return Full(*found);
}

bool PosixFileSystem::CreateSynced(std::string_view name, std::string_view bytes) {
  if (!IsPlainFileName(name)) return false;
  const bool index_current = IndexIsCurrent();
  std::string temp = directory_ + "/.tarvo-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAllToFile(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  // A link, unlike a rename, never replaces a file of the name: the new file appears whole or not at all.
  const bool linked = ok && ::link(temp.c_str(), Full(name).c_str()) == 0;
  ::unlink(temp.c_str());
  ok = linked && SyncDirectory();
  if (linked && !ok) ::unlink(Full(name).c_str());
  NoteChange(index_current, "", ok ? std::string(name) : std::string());
  return ok;
}

bool PosixFileSystem::SyncDirectory() {
  const int dir_fd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return false;
  const bool ok = ::fsync(dir_fd) == 0;
  ::close(dir_fd);
  return ok;
}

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
    auto range = index_.names.equal_range(upper_to);
    bool clash = false, regular = true;
    for (auto it = range.first; it != range.second; ++it) clash = clash || it->second.stored != from;
    if (clash || ::renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE) != 0) break;
    auto old_range = index_.names.equal_range(UpperAscii(from));
    for (auto it = old_range.first; it != old_range.second; ++it)
      if (it->second.stored == from) {
        regular = it->second.regular;
        index_.names.erase(it);
        break;
      }
    index_.names.emplace(upper_to, NameIndex::Entry{to, regular});
  }
  ::close(dir_fd);
  struct stat st;
  if (::stat(directory_.c_str(), &st) == 0)
    index_.time = st.st_mtim;
  else
    index_.valid = false;
  return done;
}

bool PosixFileSystem::ReadOnly(std::string_view name) {
  struct stat st;
  // Asked of every file of a sub-tree by its name as stored: one look suffices then.
  if (IsPlainFileName(name) && IsRegularFile(Full(name), &st)) return IsReadOnly(st);
  auto found = Find(name);
  return found && IsRegularFile(Full(*found), &st) && IsReadOnly(st);
}

std::vector<std::string> PosixFileSystem::ListHidden() {
  std::vector<std::string> names;
  for (const auto& [upper, entry] : CurrentIndex().names)
    if (entry.stored.size() > 1 && entry.stored[0] == '.' && entry.stored != ".." && IsFileEntry(entry))
      names.push_back(entry.stored);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tarvo
