// PosixFileSystem's looks: the name index of the directory, the lookups in any
// letter case and the DOS wildcards over it.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/dos_names.h"
#include "platform/files/posix_entry.h"
#include "platform/files/posix_file_system.h"
#include "platform/files/posix_io.h"

namespace tarvo {

using namespace posix_io;

namespace {

bool HasWildcard(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

// Nanoseconds are compared too, because two changes of a directory can fall within one second.
bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Only ASCII letters change, whatever the locale; bytes of 128 and up stay as they are.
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

}  // namespace

// The scope is put in upper case once, because SameIgnoringCase folds only its first argument: an
// extension left as "txt" would match no name.
PosixFileSystem::PosixFileSystem(std::string directory, IndexScope scope)
    : directory_(std::move(directory)), scope_(std::move(scope)) {
  for (std::string& e : scope_.extensions) e = UpperAscii(e);
  for (std::string& n : scope_.names) n = UpperAscii(n);
  scope_.hidden_prefix = UpperAscii(scope_.hidden_prefix);
}

// Decides which names the index holds. The lookups ask it too: for a name out of scope, its
// absence from the index proves nothing.
bool PosixFileSystem::InScope(std::string_view name) const {
  if (scope_.everything) return true;
  // An empty prefix would match every hidden name, so it is tested first and means that none is
  // kept.
  if (!name.empty() && name[0] == '.')
    return !scope_.hidden_prefix.empty() && StartsIgnoringCase(name, scope_.hidden_prefix);
  // The last dot counts: A.B.TXT has the extension TXT.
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
  // A pattern such as *.T* can match extensions that are not kept, so List must read the directory
  // for it.
  if (extension.find_first_of("*?") != std::string_view::npos) return false;
  // X stands for whatever base name the pattern allows: *.TXT is asked about as X.TXT.
  return InScope(std::string("X.") + std::string(extension));
}

// Gives the entries unfiltered, with . and .. among them; a directory that cannot be opened gives
// none.
std::vector<PosixFileSystem::NameIndex::Entry> PosixFileSystem::ReadEntries() const {
  std::vector<NameIndex::Entry> entries;
  DIR* dir = ::opendir(directory_.c_str());
  if (!dir) return entries;
  while (dirent* entry = ::readdir(dir)) entries.push_back(NameIndex::Entry{entry->d_name, entry->d_type == DT_REG});
  ::closedir(dir);
  return entries;
}

// Adding, removing or renaming an entry changes the directory's modification time, so an equal
// time means the names still hold. Within a batch one successful check sets index_trusted, and
// later checks skip the stat.
bool PosixFileSystem::IndexIsCurrent() const {
  if (!index_.valid) return false;
  if (batch_.index_trusted) return true;
  struct stat st;
  const bool current = ::stat(directory_.c_str(), &st) == 0 && SameTime(st.st_mtim, index_.time);
  batch_.index_trusted = current && batch_.depth > 0;
  return current;
}

const PosixFileSystem::NameIndex& PosixFileSystem::CurrentIndex() const {
  if (IndexIsCurrent()) return index_;
  // valid is set only after the names are read, so a failed stat or opendir leaves an empty index
  // to return.
  index_ = NameIndex{};
  struct stat st;
  // The time is taken before the names: an entry added during the read can then show as a changed
  // time at the next check. Taken afterwards, the time would cover an entry the read had missed.
  if (::stat(directory_.c_str(), &st) != 0) return index_;
  DIR* dir = ::opendir(directory_.c_str());
  if (!dir) return index_;
  while (dirent* entry = ::readdir(dir))
    if (InScope(entry->d_name))
      index_.names.emplace(UpperAscii(entry->d_name), NameIndex::Entry{entry->d_name, entry->d_type == DT_REG});
  ::closedir(dir);
  index_.time = st.st_mtim;
  index_.valid = true;
  batch_.index_trusted = batch_.depth > 0;
  return index_;
}

// Carries one change into the index to spare a rebuild. index_was_current must be judged before
// the change, which itself alters the directory's time. A rename gives both names; an empty one
// means nothing was removed or added.
void PosixFileSystem::NoteChange(bool index_was_current, const std::string& removed, const std::string& added) const {
  // In a batch the directory's time is taken once, at its end.
  const bool trusted = batch_.index_trusted;
  struct stat st {};
  // A stale index may lack other changes as well, so it is given up rather than mended.
  if (!index_was_current || (!trusted && ::stat(directory_.c_str(), &st) != 0)) {
    index_.valid = false;
    batch_.index_trusted = false;
    return;
  }
  // A renamed entry keeps what its directory entry said it is.
  bool regular = true;
  if (!removed.empty()) {
    auto range = index_.names.equal_range(UpperAscii(removed));
    for (auto it = range.first; it != range.second; ++it)
      if (it->second.stored == removed) {
        regular = it->second.regular;
        index_.names.erase(it);
        break;
      }
  }
  if (!added.empty()) {
    // A rename onto an existing name finds that name here already; a second entry would make List
    // return it twice.
    bool present = false;
    auto range = index_.names.equal_range(UpperAscii(added));
    for (auto it = range.first; it != range.second; ++it) present = present || it->second.stored == added;
    if (!present && InScope(added)) index_.names.emplace(UpperAscii(added), NameIndex::Entry{added, regular});
  }
  // With the new time taken over, the next check does not mistake this change for someone else's
  // and rebuild.
  if (!trusted) index_.time = st.st_mtim;
}

// The look follows links: a link to a regular file counts as a file, a dangling one does not.
bool PosixFileSystem::IsFileEntry(const NameIndex::Entry& entry) const {
  // Links and entries of an unknown type are looked at; a regular file's entry suffices.
  struct stat st;
  return entry.regular || IsRegularFile(Full(entry.stored), &st);
}

// Turns a name in any letter case into the stored one, cheapest look first. For Letter.txt stored
// as letter.TXT, the stats of Letter.txt and LETTER.TXT fail where case matters, and the index
// then finds it under the key LETTER.TXT.
std::optional<std::string> PosixFileSystem::Find(std::string_view name) const {
  if (!IsPlainFileName(name)) return std::nullopt;
  const std::string upper = UpperAscii(name);
  // In a batch of renames, where the new names are looked up, the index alone answers.
  if (batch_.index_trusted && index_.valid && InScope(name)) return FindIndexed(name, upper);
  struct stat st;
  // The common case: the name as given, or in upper case as DOS programs wrote it.
  if (IsRegularFile(Full(name), &st)) return std::string(name);
  // A hidden name is no DOS name: it is ours, made in one letter case, and
  // looked up only so (as ListHidden matches its prefix), without the index.
  if (!name.empty() && name[0] == '.') return std::nullopt;
  if (upper != name && IsRegularFile(Full(upper), &st)) return upper;
  // The index has no entry for such a name, so the whole directory is read and compared.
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

// Keeps the preference Find has outside a batch: the name as given, then all upper case, then
// another spelling. With A.txt and A.TXT stored, a.txt gives A.TXT.
std::optional<std::string> PosixFileSystem::FindIndexed(std::string_view name, const std::string& upper) const {
  const NameIndex::Entry* as_upper = nullptr;
  const NameIndex::Entry* other_case = nullptr;
  auto range = index_.names.equal_range(upper);
  for (auto it = range.first; it != range.second; ++it) {
    const NameIndex::Entry& entry = it->second;
    if (!IsFileEntry(entry)) continue;
    if (entry.stored == name) return entry.stored;
    if (entry.stored == upper) as_upper = &entry;
    if (!other_case) other_case = &entry;
  }
  if (name[0] == '.') return std::nullopt;  // a hidden name only as given
  if (as_upper) return as_upper->stored;
  if (other_case) return other_case->stored;
  return std::nullopt;
}

// Like Find, but an entry of whatever kind will do, a directory for instance, so IsFileEntry is
// not asked.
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

std::optional<std::string> PosixFileSystem::StoredName(std::string_view name) { return Find(name); }

std::vector<std::string> PosixFileSystem::List(std::string_view pattern) {
  std::vector<std::string> names;
  if (pattern.empty() || pattern.size() > 64) return names;
  // Without a wildcard at most one name comes back, even if several stored names differ only in
  // case.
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

std::vector<std::string> PosixFileSystem::ListHidden(std::string_view prefix) {
  std::vector<std::string> names;
  // The size test leaves out ".", which a prefix of "." would otherwise let through. Unlike
  // InScope, starts_with heeds the letter case.
  auto take = [&](const NameIndex::Entry& entry) {
    const std::string& name = entry.stored;
    if (name.size() > 1 && name != ".." && name.starts_with(prefix) && IsFileEntry(entry)) names.push_back(name);
  };
  if (prefix.empty() || prefix[0] != '.') return names;
  // If the prefix is in scope, so is each longer name that begins with it, and the index has them
  // all. A prefix shorter than the scope's own, such as a lone dot, may need the directory
  // instead.
  if (InScope(prefix)) {
    for (const auto& [upper, entry] : CurrentIndex().names) take(entry);
  } else {
    for (const NameIndex::Entry& entry : ReadEntries()) take(entry);
  }
  // Sorting gives the same order whether the index or the directory was read.
  std::sort(names.begin(), names.end());
  return names;
}

// Regular files are tried first, so one stored in another letter case wins over a directory with
// exactly the name given.
EntryKind PosixFileSystem::KindOf(std::string_view name) {
  if (Find(name)) return EntryKind::kRegular;
  const std::optional<std::string> stored = FindEntry(name);
  return stored ? KindOfPath(Full(*stored)) : EntryKind::kAbsent;
}

}  // namespace tarvo
