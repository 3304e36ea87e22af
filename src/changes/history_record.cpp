// Making, sealing, dropping and settling the history's entries (history.h).
#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <tuple>

#include "changes/history.h"
#include "formats/tree_names.h"
#include "platform/dos_names.h"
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

// A planned file as it is now: its name as stored, its bytes and identity, or why there are none.
struct NowHeld {
  std::string name;
  FileError error = FileError::kNotFound;
  OwnedContents read;
  std::optional<std::string> fingerprint;  // of the bytes; none when there are none
};

// Each planned file read once; false when one is there but cannot be read
// (nothing of it could be kept). What is no file the change itself refuses.
bool ReadPlanned(FileSystem& tree, const std::vector<FileToChange>& plan, std::vector<NowHeld>& now) {
  now.resize(plan.size());
  for (size_t i = 0; i < plan.size(); ++i) {
    const FileToChange& planned = plan[i];
    NowHeld& held = now[i];
    held.name = planned.name;
    if (planned.new_name) continue;
    held.error = tree.ReadWithOwnership(held.name, held.read);
    // The name as the plan gives it is the stored one but for a file another program named in another letter case.
    if (held.error == FileError::kNotFound && !planned.exact) {
      held.name = tree.StoredName(planned.name).value_or(planned.name);
      if (held.name != planned.name) held.error = tree.ReadWithOwnership(held.name, held.read);
    }
    if (held.error == FileError::kNone) held.fingerprint = HistoryFingerprint(held.read.bytes);
    else if (held.error != FileError::kNotFound && held.error != FileError::kNotRegular) return false;
  }
  return true;
}

// The former files of the plan read into the entry, with their copies' bytes;
// false when one cannot be read (nothing can be kept of it) or none changes.
bool ReadFormer(FileSystem& tree, const std::vector<FileToChange>& plan, HistoryEntry& entry,
                std::vector<std::string>& former) {
  std::vector<NowHeld> now;
  if (!ReadPlanned(tree, plan, now)) return false;
  std::map<std::string, size_t> index;
  for (size_t i = 0; i < plan.size(); ++i) index.emplace(plan[i].name, i);
  std::vector<std::optional<std::string>> after(plan.size());
  // Which file of the tree will hold which bytes afterwards: a former file found there needs no copy.
  std::map<std::string, std::string> holders;
  for (size_t i = 0; i < plan.size(); ++i) {
    const auto of = index.find(plan[i].after_of);
    if (plan[i].after) after[i] = HistoryFingerprint(plan[i].after);
    else if (!plan[i].after_of.empty() && of != index.end()) after[i] = now[of->second].fingerprint;
    if (after[i]) holders.emplace(*after[i], plan[i].name);
  }
  for (size_t i = 0; i < plan.size(); ++i) {
    HistoryFile f;
    f.name = now[i].name;
    f.before = now[i].fingerprint;
    f.after = after[i];
    if (f.before == f.after) continue;
    if (f.before) {
      f.identity = now[i].read.identity;
      const auto holder = holders.find(*f.before);
      if (holder != holders.end() && holder->second != plan[i].name) f.copy = "@" + holder->second;
      else if (plan[i].gone) f.copy = "=";  // a second name, if the system gives one
      if (plan[i].gone) f.aside = plan[i].aside;
      former.push_back(std::move(now[i].read.bytes));
    }
    entry.files.push_back(std::move(f));
  }
  return !entry.files.empty();
}

using Identity = std::tuple<unsigned, unsigned, unsigned>;
Identity IdentityOf(const FileOwnership& as) { return {as.mode, as.owner, as.group}; }

// Whoever may read the entry may read the file too: the entry may then hold
// the file's former bytes itself (the file's own owner, group and mode are in
// its line, for the undo).
bool EntryMayHold(const FileOwnership& entry, const FileOwnership& file) {
  const unsigned entry_bits = entry.mode & 0666, file_bits = file.mode & 0666;
  return entry.owner == file.owner && (entry_bits & ~file_bits) == 0 &&
         (entry.group == file.group || (entry_bits & 0060) == 0);
}

// The copies: the files of one owner, group and mode one after another in
// one file, or (those readable by whoever may read the entry) in own_bytes,
// which follow the entry's text in its file; a file that leaves the tree by a
// second name. Their names in the entry, and those to sync. False (and
// nothing left) when one fails.
bool WriteCopies(const std::string& tree_path, const std::string& path, const std::string& key, HistoryEntry& entry,
                 const std::vector<std::string>& former, const FileOwnership& own, std::string& own_bytes,
                 std::vector<std::string>& copies, std::vector<std::string>& to_sync) {
  std::map<Identity, size_t> packs;  // identity -> index in copies
  std::vector<std::string> pack_bytes;
  std::vector<FileOwnership> pack_owners;
  size_t n = 0;
  for (HistoryFile& f : entry.files) {
    if (!f.before) continue;
    const std::string& bytes = former[n++];
    if (f.copy.size() > 1 && f.copy[0] == '@') continue;
    const std::string name = std::string(kCopyPrefix) + key + "-" + std::to_string(copies.size() + 1);
    // A second name needs no sync of its bytes, which are on the disk as the tree's were; one made
    // from the file put aside waits until the change has happened (KeepAsides).
    if (f.copy == "=" &&
        (!f.aside.empty() || LinkFile(tree_path + "/" + f.name, path + "/" + name) == FileError::kNone)) {
      f.copy = name;
      copies.push_back(name);
      pack_bytes.emplace_back();
      pack_owners.push_back(f.identity);
      continue;
    }
    if (EntryMayHold(own, f.identity)) {
      f.copy = kOwnCopy;
      f.offset = own_bytes.size();
      own_bytes += bytes;
      continue;
    }
    const auto [pack, made] = packs.emplace(IdentityOf(f.identity), copies.size());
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

// Where the pending entry goes: a spare ready for it (its key then the
// entry's), or a new file.
struct PendingPlace {
  std::string& key;
  HistorySpare* spare;   // none: a new file
  SyncFirst* unsynced;   // none: synced here; else what the save must sync
};

// The entry's file holding contents, synced or left for the save to sync; false when it cannot be made.
bool WriteEntryFile(const std::string& path, HistoryEntry& entry, const std::string& contents,
                    const std::vector<std::string>& copies, const std::vector<std::string>& to_sync,
                    PendingPlace place) {
  PosixFileSystem history(path);
  // A copy's new name waits for a sync of the directory all the same: the spare would save nothing then.
  if (place.unsynced && place.spare && copies.empty()) {
    const std::string spare = place.spare->Take();
    if (!spare.empty() && WriteIntoEmptyFile(path + "/" + spare, contents) == FileError::kNone) {
      entry.stored = spare;
      place.key = spare.substr(kPendingPrefix.size());
      place.unsynced->files = {path + "/" + spare};
      return true;
    }
    if (!spare.empty()) history.Delete(spare);
  }
  entry.stored = std::string(kPendingPrefix) + place.key;
  if (!place.unsynced)
    return history.SyncFiles(to_sync) == FileError::kNone &&
           CreateOwnedFile(path + "/" + entry.stored, contents, EntryOwnership(path), true) == FileError::kNone &&
           history.SyncDirectory() == FileError::kNone;
  for (const std::string& name : to_sync) place.unsynced->files.push_back(path + "/" + name);
  place.unsynced->files.push_back(path + "/" + entry.stored);
  place.unsynced->directory = path;
  return CreateOwnedFile(path + "/" + entry.stored, contents, EntryOwnership(path), false) == FileError::kNone;
}

// The copies, then the pending entry naming them; false (and nothing left)
// when one fails. Synced, or left for a save to make durable with its own bytes.
bool WritePending(const std::string& tree_path, const std::string& path, HistoryEntry& entry,
                  const std::vector<std::string>& former, PendingPlace place) {
  std::vector<std::string> copies, to_sync;
  std::string own_bytes;
  bool written = WriteCopies(tree_path, path, place.key, entry, former, EntryOwnership(path), own_bytes, copies, to_sync);
  for (const HistoryFile& f : entry.files)
    if (f.before && !f.copy.empty() && f.copy[0] != '@' && f.copy != kOwnCopy &&
        !std::count(to_sync.begin(), to_sync.end(), f.copy))
      entry.bytes += ParseSize(*f.before);
  const std::string text = HistoryEntryText(entry);
  entry.text_size = text.size();
  entry.bytes += text.size() + own_bytes.size();
  // The spare's key is the entry's: the copies (made only without a spare) keep the key they were made with.
  const std::string key = place.key;
  written = written && WriteEntryFile(path, entry, text + own_bytes, copies, to_sync, place);
  if (written) return true;
  PosixFileSystem history(path);
  history.Delete(std::string(kPendingPrefix) + key);
  for (const std::string& copy : copies) history.Delete(copy);
  return false;
}

// The copy of a file the change puts aside, made from the file under that
// name (or, its rename lost to a power loss, under its own while it holds
// what it held): a second name, else (the system gives none) its bytes; true
// when there is one now. Right after this program's own change (just_put_aside)
// the file put aside is the one it read, under the tree's lock: it is linked unread.
bool KeepAside(FileSystem& tree, const std::string& path, const HistoryFile& f, bool just_put_aside) {
  // Names from an entry: plain names of the two directories, never a way out of them.
  if (!IsPlainFileName(f.aside) || !IsPlainFileName(f.copy) || !IsPlainFileName(f.name)) return false;
  if (just_put_aside) {
    const FileError linked = LinkFile(tree.Directory() + "/" + f.aside, path + "/" + f.copy);
    if (linked == FileError::kNone || linked == FileError::kExists) return true;
  }
  for (const std::string& from : {f.aside, f.name}) {
    OwnedContents contents;
    if (tree.ReadWithOwnership(from, contents) != FileError::kNone || HistoryFingerprint(contents.bytes) != f.before)
      continue;
    const FileError linked = LinkFile(tree.Directory() + "/" + from, path + "/" + f.copy);
    return linked == FileError::kNone || linked == FileError::kExists ||
           CreateOwnedFile(path + "/" + f.copy, contents.bytes, f.identity, true) == FileError::kNone;
  }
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
void Trim(FileSystem& history, const std::vector<HistoryName>& names, const HistorySettings& settings) {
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
void SealPending(FileSystem& history, const std::string& pending, const std::string& key, unsigned long long bytes,
                 const HistorySettings& settings) {
  std::vector<HistoryName> now = HistoryNames(history);
  long number = now.empty() ? 1 : now.back().number + 1;
  std::string stored = EntryName(number, bytes, key);
  if (history.RenameEntry(pending, stored, RenameOnto::kNothing) != FileError::kNone) return;
  for (;;) {
    now = HistoryNames(history);
    const bool taken = std::any_of(now.begin(), now.end(), [&](const HistoryName& n) {
      return n.number == number && n.key < key;
    });
    if (!taken) break;
    const std::string next = EntryName(++number, bytes, key);
    if (history.RenameEntry(stored, next, RenameOnto::kNothing) != FileError::kNone) break;
    stored = next;
  }
  Trim(history, now, settings);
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
  SealPending(history, pending, key, EntryBytes(history, *text, *entry), ReadHistorySettings(tree));
}

}  // namespace

std::optional<std::string> FormerBytes(FileSystem& tree, FileSystem& history, const HistoryEntry& entry,
                                       const HistoryFile& file) {
  if (file.copy.empty()) return std::nullopt;
  if (file.copy[0] == '@') return ReadExactly(tree, file.copy.substr(1));
  const bool own = file.copy == kOwnCopy;
  std::optional<std::string> copy = history.Read(own ? entry.stored : file.copy);
  const size_t at = file.offset + (own ? entry.text_size : 0);
  const size_t size = file.before ? ParseSize(*file.before) : 0;
  if (!copy || at > copy->size() || copy->size() - at < size) return std::nullopt;
  return copy->substr(at, size);
}

std::optional<std::string> ReadExactly(FileSystem& tree, const std::string& name) {
  if (tree.StoredName(name) != name) return std::nullopt;
  return tree.Read(name);
}

HistoryRecord::HistoryRecord(HistoryRecord&& other) noexcept { *this = std::move(other); }

HistoryRecord& HistoryRecord::operator=(HistoryRecord&& other) noexcept {
  if (this != &other) {
    Settle();
    tree_ = std::exchange(other.tree_, nullptr);
    entry_ = std::move(other.entry_);
    key_ = std::move(other.key_);
    settings_ = other.settings_;
    unsynced_ = std::move(other.unsynced_);
    change_synced_ = other.change_synced_;
  }
  return *this;
}

HistoryRecord::~HistoryRecord() { Settle(); }

bool HistoryRecord::KeepAsidesStep(std::chrono::steady_clock::duration budget) {
  if (!tree_ || asides_kept_ > entry_.files.size()) return false;
  const auto until = std::chrono::steady_clock::now() + budget;
  const std::string path = HistoryPath(*tree_);
  while (asides_kept_ < entry_.files.size()) {
    const HistoryFile& f = entry_.files[asides_kept_++];
    if (!f.aside.empty()) KeepAside(*tree_, path, f, true);
    if (std::chrono::steady_clock::now() >= until) return true;
  }
  ++asides_kept_;
  const bool any = std::any_of(entry_.files.begin(), entry_.files.end(), [](const HistoryFile& f) { return !f.aside.empty(); });
  // The copies on the disk before the files put aside go.
  if (any) PosixFileSystem(path).SyncDirectory();
  return false;
}

void HistoryRecord::KeepAsides() {
  while (KeepAsidesStep(std::chrono::hours(1))) {
  }
}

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
  return Start(tree, program, std::move(what), files, kind, of, nullptr, true);
}

HistoryRecord HistoryRecord::BeginForSave(FileSystem& tree, HistorySpare* spare, std::string_view program,
                                          std::string what, const FileToChange& file) {
  return Start(tree, program, std::move(what), {file}, HistoryKind::kChange, 0, spare, false);
}

HistoryRecord HistoryRecord::Start(FileSystem& tree, std::string_view program, std::string what,
                                   const std::vector<FileToChange>& files, HistoryKind kind, long of,
                                   HistorySpare* spare, bool synced) {
  HistoryRecord record;
  record.settings_ = ReadHistorySettings(tree);
  if (!record.settings_.on) return record;
  HistoryEntry& entry = record.entry_;
  entry.time = NowSeconds();
  entry.user = spare && !spare->user().empty() ? spare->user() : RunningUserName();
  entry.program = std::string(program);
  entry.what = std::move(what);
  entry.kind = kind;
  entry.of = of;
  std::vector<std::string> former;
  if (!ReadFormer(tree, files, entry, former)) return record;
  const std::string path = HistoryPath(tree);
  if (MakeDirectoryLike(path, tree.Directory()) != FileError::kNone) return record;
  record.key_ = NewKey();
  if (!WritePending(tree.Directory(), path, entry, former, {record.key_, spare, synced ? nullptr : &record.unsynced_}))
    return record;
  record.tree_ = &tree;
  return record;
}

void KeepPendingAsides(FileSystem& tree) {
  const std::string path = HistoryPath(tree);
  if (!DirectoryOwnership(path)) return;
  PosixFileSystem history(path);
  bool kept = false;
  for (const std::string& pending : history.ListHidden(kPendingPrefix)) {
    if (ProcessRunning(ProcessOfKey(pending.substr(kPendingPrefix.size())))) continue;
    // Only the running user's own entries are acted on, as the repair acts only on their own journals.
    const RecordFile record = history.ReadRecord(pending, kLargestFileRead);
    const std::optional<HistoryEntry> entry =
        record.UsersOwn() && record.bytes ? ParseHistoryEntry(*record.bytes) : std::nullopt;
    if (!entry) continue;
    for (const HistoryFile& f : entry->files)
      if (!f.aside.empty() && !history.StoredName(f.copy)) kept = KeepAside(tree, path, f, false) || kept;
  }
  if (kept) history.SyncDirectory();
}

bool HistoryRecord::SyncPending() {
  if (unsynced_.directory.empty()) return true;
  PosixFileSystem history(unsynced_.directory);
  std::vector<std::string> names;
  for (const std::string& path : unsynced_.files) names.push_back(path.substr(unsynced_.directory.size() + 1));
  const bool synced = history.SyncFiles(names) == FileError::kNone && history.SyncDirectory() == FileError::kNone;
  unsynced_ = {};
  return synced;
}

bool HistoryRecord::Save(FileSystem& files, const std::string& name, const std::optional<std::string>& bytes) {
  if (!bytes) {
    // Nothing written to wait beside: the entry is made durable before the file goes.
    if (tree_ && !SyncPending()) return false;
    const FileError error = files.Delete(name);
    return error == FileError::kNone || error == FileError::kNotFound;
  }
  const bool saved = files.WriteAtomic(name, *bytes, unsynced_) == FileError::kNone;
  unsynced_ = {};
  change_synced_ = saved;
  return saved;
}

void HistoryRecord::Seal() {
  if (!tree_) return;
  KeepAsides();
  // An entry begun for a save that went otherwise is made durable now, late as it is.
  SyncPending();
  // The change's last step (a journal's commit, a rename) may not be on the disk yet: were the entry's
  // rename to reach it first, a power loss would leave the change undone by the repair and told as made.
  // A synced save's is there already.
  if (!change_synced_) tree_->SyncDirectory();
  PosixFileSystem history(HistoryPath(*tree_));
  SealPending(history, entry_.stored, key_, entry_.bytes, settings_);
  tree_ = nullptr;
}

void HistoryRecord::Drop() {
  if (!tree_) return;
  PosixFileSystem history(HistoryPath(*tree_));
  history.Delete(entry_.stored);
  RemoveCopies(history, key_);
  tree_ = nullptr;
}

HistorySpare::~HistorySpare() {
  if (!name_.empty()) PosixFileSystem(directory_).Delete(name_);
}

bool HistorySpare::Prepare(FileSystem& tree) {
  if (!name_.empty() || tried_) return false;
  tried_ = true;
  const std::string path = HistoryPath(tree);
  // A history not yet begun is begun by the first change, not by a look at the tree.
  if (!DirectoryOwnership(path) || !ReadHistorySettings(tree).on) return false;
  const std::string name = std::string(kPendingPrefix) + NewKey();
  if (CreateOwnedFile(path + "/" + name, "", EntryOwnership(path), false) != FileError::kNone) return false;
  PosixFileSystem history(path);
  if (history.SyncDirectory() != FileError::kNone) {
    history.Delete(name);
    return false;
  }
  directory_ = path;
  name_ = name;
  if (user_.empty()) user_ = RunningUserName();
  return true;
}

std::string HistorySpare::Take() {
  tried_ = false;
  return std::exchange(name_, std::string());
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
