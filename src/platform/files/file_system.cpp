// The file layer's calls built on its primitives: the same code whichever file
// system is below, so that a test layer that fails or records the primitives
// sees exactly the steps the programs take.
#include "platform/files/file_system.h"

namespace tarvo {

bool FileSystem::Exists(std::string_view pattern) {
  if (pattern.empty() || pattern.size() > 64) return false;
  return !List(pattern).empty();
}

std::optional<std::string> FileSystem::Read(std::string_view name) {
  auto bytes = ReadStart(name, kLargestFileRead + 1);
  if (bytes && bytes->size() > kLargestFileRead) return std::nullopt;
  return bytes;
}

std::optional<std::string> FileSystem::PathOf(std::string_view name) {
  const std::optional<std::string> stored = StoredName(name);
  if (!stored) return std::nullopt;
  return Directory() + "/" + *stored;
}

FileError FileSystem::WriteAtomic(std::string_view name, std::string_view bytes, const SyncFirst& first) {
  return ReplaceFile(name, bytes, WriteDurability::kSynced, first);
}

FileError FileSystem::WriteDeferred(std::string_view name, std::string_view bytes) {
  return ReplaceFile(name, bytes, WriteDurability::kDeferred, {});
}

FileError FileSystem::CreateEmpty(std::string_view name) {
  if (!IsPlainFileName(name)) return FileError::kBadName;
  if (StoredName(name)) return FileError::kNone;
  const FileError error = CreateFile(name, "", NewFile::kEmpty);
  // No regular file has the name: what holds it is something else.
  return error == FileError::kExists ? FileError::kNotRegular : error;
}

FileError FileSystem::CreateSynced(std::string_view name, std::string_view bytes) {
  return CreateFile(name, bytes, NewFile::kSynced);
}

FileError FileSystem::CreateUnsynced(std::string_view name, std::string_view bytes) {
  return CreateFile(name, bytes, NewFile::kUnsynced);
}

FileError FileSystem::SyncFile(std::string_view name) { return SyncFiles({std::string(name)}); }

FileError FileSystem::RenameUnder(std::string_view stored, std::string_view to, NameClash rule) {
  RenameOnto onto = RenameOnto::kNothing;
  if (rule == NameClash::kAnyLetterCase) {
    // DOS refused to rename onto an existing file; a change of letter case alone
    // finds the file itself, which is no clash.
    const std::optional<std::string> holder = StoredName(to);
    if (holder && *holder != stored) return FileError::kExists;
    if (holder) onto = RenameOnto::kItself;
  }
  return RenameEntry(stored, to, onto);
}

FileError FileSystem::Rename(std::string_view old_name, std::string_view new_name) {
  const std::optional<std::string> stored = StoredName(old_name);
  if (!stored) return FileError::kNotFound;
  if (!IsPlainFileName(new_name)) return FileError::kBadName;
  return RenameUnder(*stored, new_name, NameClash::kAnyLetterCase);
}

namespace {

// The batch ended however the renames end.
class RenameBatch {
 public:
  explicit RenameBatch(FileSystem& files) : files_(files) { files_.BeginRenames(); }
  ~RenameBatch() { files_.EndRenames(); }
  RenameBatch(const RenameBatch&) = delete;
  RenameBatch& operator=(const RenameBatch&) = delete;

 private:
  FileSystem& files_;
};

}  // namespace

size_t FileSystem::RenameInTurn(const std::vector<std::pair<std::string, std::string>>& renames, NameClash rule) {
  if (renames.empty()) return 0;
  const RenameBatch batch(*this);
  size_t done = 0;
  while (done < renames.size() && RenameUnder(renames[done].first, renames[done].second, rule) == FileError::kNone)
    ++done;
  return done;
}

size_t FileSystem::RenameEach(const std::vector<std::pair<std::string, std::string>>& renames) {
  return RenameInTurn(renames, NameClash::kAnyLetterCase);
}

size_t FileSystem::PlaceEach(const std::vector<std::pair<std::string, std::string>>& renames) {
  return RenameInTurn(renames, NameClash::kExactName);
}

}  // namespace tarvo
