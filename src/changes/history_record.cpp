// Making, sealing, dropping and settling the history's entries (history.h).
#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <tuple>

#include "changes/history.h"
#include "formats/tree_names.h"
#include "platform/files/posix_file_system.h"
#include "platform/system_log.h"

namespace tarvo {
namespace {

constexpr std::string_view kPendingPrefix = ".pending-";
constexpr std::string_view kEntryPrefix = ".entry-";
constexpr std::string_view kCopyPrefix = ".copy-";

// The size a fingerprint records ("<size> <hash>").
size_t ParseSize(const std::string& fingerprint) {
  const size_t space = fingerprint.find(' ');
  const std::string digits = fingerprint.substr(0, space);
  return digits.empty() || digits.size() > 12 || digits.find_first_not_of("0123456789") != std::string::npos
             ? 0
             : static_cast<size_t>(std::stoull(digits));
}

long long NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// <seconds>-<process>-<nanoseconds>: no other program's, nor another of this one's.
std::string NewKey() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() % 1000000000;
  return std::to_string(NowSeconds()) + "-" + std::to_string(ThisProcess()) + "-" + std::to_string(ns);
}

long ProcessOfKey(std::string_view key) {
  const size_t first = key.find('-');
  const size_t second = first == std::string_view::npos ? first : key.find('-', first + 1);
  if (second == std::string_view::npos) return 0;
  const std::string digits(key.substr(first + 1, second - first - 1));
  if (digits.empty() || digits.size() > 12 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stol(digits);
}

std::string EntryName(long number, unsigned long long bytes, std::string_view key) {
  char head[32];
  std::snprintf(head, sizeof head, "%08ld", number);
  return std::string(kEntryPrefix) + head + "-" + std::to_string(bytes) + "-" + std::string(key);
}

// Who reads the entries: those who may read the menu directory, never more (no one runs an entry).
FileOwnership EntryOwnership(const std::string& directory) {
  FileOwnership as = DirectoryOwnership(directory).value_or(FileOwnership{0700, 0, 0, 1});
  as.mode &= 0666;
  return as;
}

// The former files of the plan read into the entry, with their copies' bytes;
// false when one cannot be read (nothing can be kept of it) or none changes.
bool ReadFormer(FileSystem& tree, const std::vector<FileToChange>& plan, HistoryEntry& entry,
                std::vector<std::string>& former) {
  // Which file of the tree will hold which bytes afterwards: a former file found there needs no copy.
  std::map<std::string, std::string> holders;
  for (const FileToChange& planned : plan)
    if (planned.after) holders.emplace(HistoryFingerprint(planned.after), planned.name);
  for (const FileToChange& planned : plan) {
    HistoryFile f;
    f.name = planned.exact ? planned.name : tree.StoredName(planned.name).value_or(planned.name);
    const std::optional<std::string> bytes = ReadExactly(tree, f.name);
    if (!bytes && tree.StoredName(f.name) == f.name) return false;
    f.before = bytes ? std::optional(HistoryFingerprint(bytes)) : std::nullopt;
    f.after = planned.after ? std::optional(HistoryFingerprint(planned.after)) : std::nullopt;
    if (f.before == f.after) continue;
    if (bytes) {
      const std::optional<FileOwnership> identity = OwnershipOf(tree.Directory() + "/" + f.name);
      if (!identity) return false;
      f.identity = *identity;
      const auto holder = holders.find(*f.before);
      if (holder != holders.end() && holder->second != planned.name) f.copy = "@" + holder->second;
      else if (planned.gone) f.copy = "=";  // a second name, if the system gives one
      former.push_back(*bytes);
    }
    entry.files.push_back(std::move(f));
  }
  return !entry.files.empty();
}

// The copies: the files of one owner, group and mode one after another in
// one file, a file that leaves the tree by a second name; their names in the
// entry, and those to sync. False (and nothing left) when one fails.
bool WriteCopies(const std::string& tree_path, const std::string& path, const std::string& key, HistoryEntry& entry,
                 const std::vector<std::string>& former, std::vector<std::string>& copies,
                 std::vector<std::string>& to_sync) {
  std::map<std::tuple<unsigned, unsigned, unsigned>, size_t> packs;  // identity -> index in copies
  std::vector<std::string> pack_bytes;
  std::vector<FileOwnership> pack_owners;
  size_t n = 0;
  for (HistoryFile& f : entry.files) {
    if (!f.before) continue;
    const std::string& bytes = former[n++];
    if (f.copy.size() > 1 && f.copy[0] == '@') continue;
    const std::string name = std::string(kCopyPrefix) + key + "-" + std::to_string(copies.size() + 1);
    // A second name needs no sync of its bytes, which are on the disk as the tree's were.
    if (f.copy == "=" && LinkFile(tree_path + "/" + f.name, path + "/" + name) == FileError::kNone) {
      f.copy = name;
      copies.push_back(name);
      pack_bytes.emplace_back();
      pack_owners.push_back(f.identity);
      continue;
    }
    const auto [pack, made] = packs.emplace(std::make_tuple(f.identity.mode, f.identity.owner, f.identity.group), copies.size());
    if (made) {
      copies.push_back(name);
      pack_bytes.emplace_back();
      pack_owners.push_back(f.identity);
      to_sync.push_back(name);
    }
    f.copy = copies[pack->second];
    f.offset = pack_bytes[pack->second].size();
    pack_bytes[pack->second] += bytes;
  }
  for (size_t i = 0; i < copies.size(); ++i) {
    const bool pack = std::find(to_sync.begin(), to_sync.end(), copies[i]) != to_sync.end();
    if (pack && CreateOwnedFile(path + "/" + copies[i], pack_bytes[i], pack_owners[i], false) != FileError::kNone) {
      copies.resize(i);  // the ones made so far are removed by the caller
      return false;
    }
    entry.bytes += pack ? pack_bytes[i].size() : 0;
  }
  return true;
}

// The copies, then the pending entry naming them, synced; false (and nothing left) when one fails.
bool WritePending(const std::string& tree_path, const std::string& path, const std::string& key,
                  HistoryEntry& entry, const std::vector<std::string>& former) {
  PosixFileSystem history(path);
  std::vector<std::string> copies, to_sync;
  bool written = WriteCopies(tree_path, path, key, entry, former, copies, to_sync);
  for (const HistoryFile& f : entry.files)
    if (f.before && !f.copy.empty() && f.copy[0] != '@' && !std::count(to_sync.begin(), to_sync.end(), f.copy))
      entry.bytes += ParseSize(*f.before);
  const std::string text = HistoryEntryText(entry);
  entry.stored = std::string(kPendingPrefix) + key;
  written = written && history.SyncFiles(to_sync) == FileError::kNone &&
            CreateOwnedFile(path + "/" + entry.stored, text, EntryOwnership(path), true) == FileError::kNone &&
            history.SyncDirectory() == FileError::kNone;
  entry.bytes += text.size();
  if (written) return true;
  history.Delete(entry.stored);
  for (const std::string& copy : copies) history.Delete(copy);
  return false;
}

std::string KeyOfEntry(std::string_view stored) {
  // .entry-<number>-<bytes>-<key>
  size_t dash = stored.find('-', kEntryPrefix.size());
  dash = dash == std::string_view::npos ? dash : stored.find('-', dash + 1);
  return dash == std::string_view::npos ? "" : std::string(stored.substr(dash + 1));
}

void RemoveCopies(FileSystem& history, const std::string& key) {
  for (const std::string& copy : history.ListHidden(std::string(kCopyPrefix) + key + "-")) history.Delete(copy);
}

// The oldest entries beyond the limits go, whole: the entry first, so that none names a copy gone.
void Trim(FileSystem& tree, FileSystem& history) {
  const HistorySettings settings = ReadHistorySettings(tree);
  const std::vector<HistoryName> names = HistoryNames(history);
  unsigned long long total = 0;
  for (const HistoryName& name : names) total += name.bytes;
  for (size_t first = 0; names.size() - first > 1 && (names.size() - first > settings.keep || total > settings.keep_bytes);
       ++first) {
    total -= names[first].bytes;
    if (history.Delete(names[first].stored) == FileError::kNone) RemoveCopies(history, names[first].key);
  }
}

// The pending entry under its number: the next after the newest, and after
// any other program's that took the same number at the same moment.
void SealPending(FileSystem& tree, FileSystem& history, const std::string& pending, const std::string& key,
                 unsigned long long bytes) {
  const std::vector<HistoryName> names = HistoryNames(history);
  long number = names.empty() ? 1 : names.back().number + 1;
  std::string stored = EntryName(number, bytes, key);
  if (history.RenameEntry(pending, stored, RenameOnto::kNothing) != FileError::kNone) return;
  for (;;) {
    const std::vector<HistoryName> now = HistoryNames(history);
    const bool taken = std::any_of(now.begin(), now.end(), [&](const HistoryName& n) {
      return n.number == number && n.key < key;
    });
    if (!taken) break;
    const std::string next = EntryName(++number, bytes, key);
    if (history.RenameEntry(stored, next, RenameOnto::kNothing) != FileError::kNone) break;
    stored = next;
  }
  Trim(tree, history);
}

bool HoldsAll(FileSystem& tree, const HistoryEntry& entry, bool before) {
  return std::all_of(entry.files.begin(), entry.files.end(), [&](const HistoryFile& f) {
    return HistoryFingerprint(ReadExactly(tree, f.name)) == (before ? f.before : f.after).value_or("none");
  });
}

unsigned long long EntryBytes(FileSystem& history, const std::string& text, const HistoryEntry& entry) {
  unsigned long long bytes = text.size();
  std::set<std::string> counted;
  for (const HistoryFile& f : entry.files)
    if (!f.copy.empty() && f.copy[0] != '@' && counted.insert(f.copy).second)
      bytes += static_cast<unsigned long long>(history.Size(f.copy).value_or(0));
  return bytes;
}

// A pending entry settled by what the tree's files hold: all as before, the
// change did not happen (or never began: an entry not whole was never synced).
void SettlePending(FileSystem& tree, FileSystem& history, const std::string& pending) {
  const std::string key = pending.substr(kPendingPrefix.size());
  const std::optional<std::string> text = history.Read(pending);
  const std::optional<HistoryEntry> entry = text ? ParseHistoryEntry(*text) : std::nullopt;
  if (!entry || HoldsAll(tree, *entry, true)) {
    history.Delete(pending);
    RemoveCopies(history, key);
    return;
  }
  SealPending(tree, history, pending, key, EntryBytes(history, *text, *entry));
}

}  // namespace

std::optional<std::string> FormerBytes(FileSystem& tree, FileSystem& history, const HistoryFile& file) {
  if (file.copy.empty()) return std::nullopt;
  if (file.copy[0] == '@') return ReadExactly(tree, file.copy.substr(1));
  std::optional<std::string> copy = history.Read(file.copy);
  const size_t size = file.before ? ParseSize(*file.before) : 0;
  if (!copy || file.offset > copy->size() || copy->size() - file.offset < size) return std::nullopt;
  return copy->substr(file.offset, size);
}

std::optional<std::string> ReadExactly(FileSystem& tree, const std::string& name) {
  if (tree.StoredName(name) != name) return std::nullopt;
  return tree.Read(name);
}

HistoryRecord::HistoryRecord(HistoryRecord&& other) noexcept
    : tree_(std::exchange(other.tree_, nullptr)), entry_(std::move(other.entry_)), key_(std::move(other.key_)) {}

HistoryRecord& HistoryRecord::operator=(HistoryRecord&& other) noexcept {
  if (this != &other) {
    Settle();
    tree_ = std::exchange(other.tree_, nullptr);
    entry_ = std::move(other.entry_);
    key_ = std::move(other.key_);
  }
  return *this;
}

HistoryRecord::~HistoryRecord() { Settle(); }

void HistoryRecord::Settle() {
  if (!tree_) return;
  // A change left to the engine's repair at the next start leaves its entry to be settled after it.
  if (tree_->ReadRecord(kTreeChangeJournal, 0).present) {
    tree_ = nullptr;
    return;
  }
  PosixFileSystem history(HistoryPath(*tree_));
  SettlePending(*tree_, history, entry_.stored);
  tree_ = nullptr;
}

HistoryRecord HistoryRecord::Begin(FileSystem& tree, std::string_view program, std::string what,
                                   const std::vector<FileToChange>& files, HistoryKind kind, long of) {
  HistoryRecord record;
  if (!ReadHistorySettings(tree).on) return record;
  HistoryEntry& entry = record.entry_;
  entry.time = NowSeconds();
  entry.user = RunningUserName();
  entry.program = std::string(program);
  entry.what = std::move(what);
  entry.kind = kind;
  entry.of = of;
  std::vector<std::string> former;
  if (!ReadFormer(tree, files, entry, former)) return record;
  const std::string path = HistoryPath(tree);
  if (MakeDirectoryLike(path, tree.Directory()) != FileError::kNone) return record;
  record.key_ = NewKey();
  if (!WritePending(tree.Directory(), path, record.key_, entry, former)) return record;
  record.tree_ = &tree;
  return record;
}

void HistoryRecord::Seal() {
  if (!tree_) return;
  // The change's last step (a journal's commit, a rename) may not be on the disk yet: were the entry's
  // rename to reach it first, a power loss would leave the change undone by the repair and told as made.
  tree_->SyncDirectory();
  PosixFileSystem history(HistoryPath(*tree_));
  SealPending(*tree_, history, entry_.stored, key_, entry_.bytes);
  tree_ = nullptr;
}

void HistoryRecord::Drop() {
  if (!tree_) return;
  PosixFileSystem history(HistoryPath(*tree_));
  history.Delete(entry_.stored);
  RemoveCopies(history, key_);
  tree_ = nullptr;
}

std::vector<HistoryName> HistoryNames(FileSystem& history) {
  std::vector<HistoryName> names;
  for (const std::string& stored : history.ListHidden(kEntryPrefix)) {
    const size_t dash = stored.find('-', kEntryPrefix.size());
    const size_t dash2 = dash == std::string::npos ? dash : stored.find('-', dash + 1);
    if (dash2 == std::string::npos) continue;
    const std::string number = stored.substr(kEntryPrefix.size(), dash - kEntryPrefix.size());
    const std::string bytes = stored.substr(dash + 1, dash2 - dash - 1);
    if (number.empty() || bytes.empty() || number.size() > 12 || bytes.size() > 18 ||
        (number + bytes).find_first_not_of("0123456789") != std::string::npos)
      continue;
    names.push_back({std::stol(number), std::stoull(bytes), stored, KeyOfEntry(stored)});
  }
  std::sort(names.begin(), names.end(),
            [](const HistoryName& a, const HistoryName& b) { return std::tie(a.number, a.key) < std::tie(b.number, b.key); });
  return names;
}

std::vector<HistoryEntry> ReadHistory(FileSystem& tree) {
  std::vector<HistoryEntry> entries;
  if (!DirectoryOwnership(HistoryPath(tree))) return entries;
  PosixFileSystem history(HistoryPath(tree));
  for (const HistoryName& name : HistoryNames(history)) {
    const std::optional<std::string> text = history.Read(name.stored);
    std::optional<HistoryEntry> entry = text ? ParseHistoryEntry(*text) : std::nullopt;
    if (!entry) continue;
    entry->number = name.number;
    entry->stored = name.stored;
    entry->bytes = name.bytes;
    entries.push_back(std::move(*entry));
  }
  return entries;
}

void SettleHistory(FileSystem& tree) {
  const std::string path = HistoryPath(tree);
  if (!DirectoryOwnership(path)) return;
  // A change the engine could not settle is still unfinished: its entry waits with it.
  if (tree.ReadRecord(kTreeChangeJournal, 0).present) return;
  PosixFileSystem history(path);
  std::set<std::string> keys;
  for (const std::string& pending : history.ListHidden(kPendingPrefix)) {
    const std::string key = pending.substr(kPendingPrefix.size());
    keys.insert(key);
    if (!ProcessRunning(ProcessOfKey(key))) SettlePending(tree, history, pending);
  }
  for (const HistoryName& name : HistoryNames(history)) keys.insert(name.key);
  // Copies made by a program stopped before it wrote their entry.
  for (const std::string& copy : history.ListHidden(kCopyPrefix)) {
    const std::string key = copy.substr(kCopyPrefix.size(), copy.rfind('-') - kCopyPrefix.size());
    if (!keys.count(key) && !ProcessRunning(ProcessOfKey(key))) history.Delete(copy);
  }
}

}  // namespace tarvo
