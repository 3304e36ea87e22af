#include "changes/tree_replace.h"

#include <cerrno>
#include <cstdlib>
#include <set>

#include "formats/menu_file.h"
#include "formats/setup_file.h"
#include "changes/tree_change.h"
#include "platform/dos_names.h"

namespace tarvo {
namespace {

std::string AsideOf(std::string_view name) { return std::string(kAsidePrefix) + std::string(name); }
std::string StagedOf(std::string_view name) { return std::string(kNewFilePrefix) + std::string(name); }

bool Letters(std::string_view text, size_t most) {
  if (text.empty() || text.size() > most) return false;
  for (char c : text)
    if (c < 'A' || c > 'Z') return false;
  return true;
}

// The only names a replace may touch: menu, script and setup files.
bool IsTreeFileName(std::string_view name) {
  const std::string upper = UpperAscii(name);
  if (upper == UpperAscii(kSetupFileName) || upper == MenuFileName(kMainMenuName)) return true;
  const size_t dot = upper.find('.');
  if (dot == std::string::npos) return false;
  const std::string_view base = std::string_view(upper).substr(0, dot), ext = std::string_view(upper).substr(dot);
  return (ext == ".VAR" && Letters(base, 2)) || (ext == ".SCR" && Letters(base, 3));
}

// The stored name itself is there (not only one of another letter case).
bool HasExactly(FileSystem& files, const std::string& name) {
  const std::vector<std::string> found = files.List(name);
  return !found.empty() && found.front() == name;
}

bool Present(FileSystem& files, const std::string& name) { return !files.List(name).empty(); }

std::optional<std::string> FingerprintOf(FileSystem& files, const std::string& name) {
  const auto bytes = files.Read(name);
  if (!bytes) return std::nullopt;
  return ContentFingerprint(*bytes);
}

size_t SizeOf(const std::string& fingerprint) { return std::strtoull(fingerprint.c_str(), nullptr, 10); }

std::string JournalText(const TreeReplace::Journal& j) {
  std::string text = std::string(kTreeReplaceHeader) + "\n";
  // An import's journal reads as the previous version wrote it.
  if (j.what != kTreeReplaceWhat) text += "what\t" + j.what + "\n";
  text += "keep\t" + j.keep + "\n";
  for (const auto& r : j.rewrites) {
    text += "rewrite\t" + r.name + "\t" + std::to_string(r.offset) + "\t" + r.before + "\t" + r.after;
    if (r.identity) text += "\t" + std::to_string(r.identity->device) + ":" + std::to_string(r.identity->inode);
    text += "\n";
  }
  for (const auto& a : j.additions) text += "add\t" + a.name + "\t" + a.after + "\n";
  for (const std::string& name : j.asides) text += "aside\t" + name + "\n";
  if (j.committed) text += "committed\n";
  return text + "end\n";
}

bool IsNumber(const std::string& text) {
  if (text.empty() || text.size() > 18) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsHash(const std::string& text) {
  if (text.size() != 16) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A number of up to 64 bits in decimal; none when the text is not one.
std::optional<unsigned long long> Decimal(const std::string& text) {
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  return value;
}

// "<device>:<inode>"; none when the text is not that.
std::optional<FileIdentity> IdentityField(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const auto device = Decimal(text.substr(0, colon)), inode = Decimal(text.substr(colon + 1));
  if (!device || !inode) return std::nullopt;
  return FileIdentity{*device, *inode};
}

// Fields [at, at+1] as a fingerprint; none when they are not one.
std::optional<std::string> FingerprintField(const std::vector<std::string>& f, size_t at) {
  if (f.size() < at + 2 || !IsNumber(f[at]) || !IsHash(f[at + 1])) return std::nullopt;
  return f[at] + "\t" + f[at + 1];
}

// One line of the journal into j; false when it is no line a replace writes.
bool ParseLine(const std::vector<std::string>& f, TreeReplace::Journal& j, bool& has_keep) {
  const std::string& kind = f[0];
  // Only the one other change through a replace, once, and before anything else.
  if (kind == "what" && f.size() == 2 && f[1] == kTreeMergeWhat && !has_keep && j.what == kTreeReplaceWhat) {
    j.what = f[1];
    return true;
  }
  if (kind == "keep" && f.size() == 3 && !has_keep) {
    auto keep = FingerprintField(f, 1);
    j.keep = keep.value_or("");
    return has_keep = keep.has_value();
  }
  if (kind == "rewrite" && (f.size() == 7 || f.size() == 8) && IsTreeFileName(f[1]) && IsNumber(f[2])) {
    auto before = FingerprintField(f, 3), after = FingerprintField(f, 5);
    const auto identity = f.size() == 8 ? IdentityField(f[7]) : std::nullopt;
    if (!before || !after || (f.size() == 8 && !identity)) return false;
    j.rewrites.push_back({f[1], std::strtoull(f[2].c_str(), nullptr, 10), *before, *after, identity});
    return true;
  }
  if (kind == "add" && f.size() == 4 && IsTreeFileName(f[1])) {
    auto after = FingerprintField(f, 2);
    if (after) j.additions.push_back({f[1], *after});
    return after.has_value();
  }
  if (kind == "aside" && f.size() == 2 && IsTreeFileName(f[1])) {
    j.asides.push_back(f[1]);
    return true;
  }
  if (kind == "committed" && f.size() == 1) return j.committed = true;
  return false;
}

// Each file once, and every rewrite's former contents inside the keep file.
bool Consistent(const TreeReplace::Journal& j) {
  std::set<std::string> written, aside;
  for (const auto& r : j.rewrites)
    if (!written.insert(r.name).second || r.offset + SizeOf(r.before) > SizeOf(j.keep)) return false;
  for (const auto& a : j.additions)
    if (!written.insert(a.name).second) return false;
  for (const std::string& name : j.asides)
    if (!aside.insert(name).second || written.count(name)) return false;
  return true;
}

// None for a journal that is not, whole and sound, one a replace writes.
std::optional<TreeReplace::Journal> ParseJournal(std::string_view text) {
  TreeReplace::Journal j;
  bool header = false, ended = false, has_keep = false;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos || ended) return std::nullopt;
    const std::vector<std::string> f = JournalFields(text.substr(start, end - start));
    start = end + 1;
    if (!header) {
      header = f.size() == 1 && f[0] == kTreeReplaceHeader;
      if (!header) return std::nullopt;
    } else if (f.size() == 1 && f[0] == "end") {
      ended = true;
    } else if (!ParseLine(f, j, has_keep)) {
      return std::nullopt;
    }
  }
  if (!ended || !has_keep || !Consistent(j)) return std::nullopt;
  return j;
}

// A step of the repair that could not be done: the file, and whether a file
// made since under a name the repair needs is in the way (else it is missing,
// or cannot be removed or renamed).
struct Stuck {
  std::string file;
  bool in_the_way = false;
  std::string why;  // what the file is that the repair does not write (RepairWontWrite), else empty
  bool any() const { return !file.empty(); }
};

void Note(Stuck& stuck, const std::string& file, bool in_the_way = false, std::string why = "") {
  if (!stuck.any()) stuck = Stuck{file, in_the_way, std::move(why)};
}

// The new files go: a staged one not yet in place, or one in place that holds
// exactly what the change wrote; anything else under the name is not the
// change's to remove, and is in the way of the former tree.
Stuck RemoveAdditions(FileSystem& files, const TreeReplace::Journal& j) {
  Stuck stuck;
  for (auto it = j.additions.rbegin(); it != j.additions.rend(); ++it) {
    const std::string staged = StagedOf(it->name);
    if (HasExactly(files, staged)) {
      if (files.Delete(staged) != FileError::kNone) Note(stuck, staged);
      continue;
    }
    if (!HasExactly(files, it->name)) continue;
    if (FingerprintOf(files, it->name) != it->after)
      Note(stuck, it->name, true);
    else if (files.Delete(it->name) != FileError::kNone)
      Note(stuck, it->name);
  }
  return stuck;
}

// Who puts the former contents back: the change itself, straight after its
// failure, through the user's symlinks as its writes went; or a later repair,
// which writes only the files the change wrote, never through a symlink.
enum class Undoer { kChange, kRepair };

// Writes one file's former contents back: over it, or as a new file when it
// went missing since (its former contents are all that is left of it).
FileError PutBackContents(FileSystem& files, const TreeReplace::Rewrite& r, const std::string& before, Undoer by) {
  if (!Present(files, r.name)) return files.CreateUnsynced(r.name, before);
  return by == Undoer::kChange ? files.RewriteInPlace(r.name, before) : files.RewriteRecorded(r.name, before, r.identity);
}

// The keep file, when it is the running user's own and holds what the journal recorded.
std::optional<std::string> KeptContents(FileSystem& files, const TreeReplace::Journal& j) {
  RecordFile keep = files.ReadRecord(kTreeKeepFile, SizeOf(j.keep) + 1);
  if (!keep.UsersOwn() || !keep.bytes || ContentFingerprint(*keep.bytes) != j.keep) return std::nullopt;
  return std::move(keep.bytes);
}

// Each file that stayed gets its former contents back unless it holds them.
Stuck RestoreRewrites(FileSystem& files, const TreeReplace::Journal& j, Undoer by) {
  if (j.rewrites.empty()) return {};
  const auto keep = KeptContents(files, j);
  Stuck stuck;
  std::vector<std::string> rewritten;
  for (auto it = j.rewrites.rbegin(); it != j.rewrites.rend(); ++it) {
    if (FingerprintOf(files, it->name) == it->before) continue;
    const std::string before = keep ? keep->substr(it->offset, SizeOf(it->before)) : std::string();
    if (!keep || ContentFingerprint(before) != it->before) {
      Note(stuck, it->name);
      continue;
    }
    const FileError error = PutBackContents(files, *it, before, by);
    // Something other than a file under the name (a directory, say) is in the way.
    if (error != FileError::kNone) Note(stuck, it->name, error == FileError::kNotRegular, RepairWontWrite(error));
    if (error == FileError::kNone) rewritten.push_back(it->name);
  }
  if (!rewritten.empty() && files.SyncFiles(rewritten) != FileError::kNone) Note(stuck, std::string(kTreeKeepFile));
  return stuck;
}

Stuck PutBackAsides(FileSystem& files, const TreeReplace::Journal& j) {
  Stuck stuck;
  for (auto it = j.asides.rbegin(); it != j.asides.rend(); ++it) {
    const std::string hidden = AsideOf(*it);
    if (!HasExactly(files, hidden)) {
      // Never put aside, or lost since: then it cannot be put back.
      if (!HasExactly(files, *it)) Note(stuck, *it);
      continue;
    }
    // A file made since under the name would be lost: it is in the way, and the one put aside is kept.
    if (files.PlaceEach({{hidden, *it}}) == 1) continue;
    const bool taken = HasExactly(files, *it);
    Note(stuck, taken ? *it : hidden, taken);
  }
  return stuck;
}

// Back to the former tree; none when every step was undone, else the first file in the way.
Stuck Undo(FileSystem& files, const TreeReplace::Journal& j, Undoer by) {
  Stuck stuck = RemoveAdditions(files, j);
  const Stuck rewrites = RestoreRewrites(files, j, by);
  const Stuck asides = PutBackAsides(files, j);
  if (!stuck.any()) stuck = rewrites.any() ? rewrites : asides;
  return stuck;
}

// The new tree is in place: a new file still staged is put in place (its
// rename did not persist), what the change put aside goes.
Stuck Complete(FileSystem& files, const TreeReplace::Journal& j) {
  Stuck stuck;
  for (const auto& a : j.additions) {
    const std::string staged = StagedOf(a.name);
    if (!HasExactly(files, staged)) continue;
    if (HasExactly(files, a.name)) {
      // The one in place is the change's own: the staged copy is left over.
      if (FingerprintOf(files, a.name) != a.after) Note(stuck, a.name, true);
      else if (files.Delete(staged) != FileError::kNone) Note(stuck, staged);
    } else if (files.PlaceEach({{staged, a.name}}) != 1) {
      Note(stuck, staged);
    }
  }
  if (stuck.any()) return stuck;
  for (const std::string& name : j.asides) {
    const std::string hidden = AsideOf(name);
    if (HasExactly(files, hidden) && files.Delete(hidden) != FileError::kNone) Note(stuck, hidden);
  }
  return stuck;
}

// The keep file and the journal go, once what was done is on disk.
bool RemoveRecords(FileSystem& files, bool journal) {
  if (HasExactly(files, std::string(kTreeKeepFile)) && files.Delete(kTreeKeepFile) != FileError::kNone) return false;
  if (!journal) return true;
  if (files.SyncDirectory() != FileError::kNone || files.Delete(kTreeChangeJournal) != FileError::kNone) return false;
  // The journal's removal reaches the disk before anything else is changed.
  return files.SyncDirectory() == FileError::kNone;
}

std::string Shown(const std::string& name) {
  for (std::string_view prefix : {kAsidePrefix, kNewFilePrefix})
    if (name.rfind(prefix, 0) == 0) return name.substr(prefix.size());
  return name;
}

}  // namespace

TreeReplace::TreeReplace(FileSystem& files, std::string_view what) : files_(&files) {
  journal_.what = std::string(what);
}

void TreeReplace::Write(std::string name, std::string bytes, bool exists) {
  const std::string after = ContentFingerprint(bytes);
  if (exists) {
    journal_.rewrites.push_back({std::move(name), 0, "", after, std::nullopt});
    rewrite_bytes_.push_back(std::move(bytes));
  } else {
    journal_.additions.push_back({std::move(name), after});
    addition_bytes_.push_back(std::move(bytes));
  }
}

void TreeReplace::Remove(std::string name) { journal_.asides.push_back(std::move(name)); }

bool TreeReplace::Fail(TreeReplaceStep step, const std::string& file, FileError error) {
  failed_step_ = step;
  failed_file_ = file;
  failed_error_ = error;
  // Before the journal nothing of the tree was touched.
  if (!journal_written_) {
    if (keep_written_) files_->Delete(kTreeKeepFile);
    return false;
  }
  journal_.committed = false;
  put_back_ = !Undo(*files_, journal_, Undoer::kChange).any() && RemoveRecords(*files_, true);
  return false;
}

// Reads every file that stays; one that already holds its new contents is left
// out of the change (nothing of it is written or synced).
bool TreeReplace::LeaveOutUnchanged() {
  former_bytes_.clear();
  for (size_t i = 0; i < journal_.rewrites.size();) {
    auto bytes = files_->Read(journal_.rewrites[i].name);
    if (!bytes) return Fail(TreeReplaceStep::kRead, journal_.rewrites[i].name);
    if (*bytes == rewrite_bytes_[i]) {
      journal_.rewrites.erase(journal_.rewrites.begin() + static_cast<std::ptrdiff_t>(i));
      rewrite_bytes_.erase(rewrite_bytes_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    former_bytes_.push_back(std::move(*bytes));
    ++i;
  }
  return true;
}

// The former contents of every file that stays, in one synced file (none when no file is rewritten).
bool TreeReplace::KeepFormerContents() {
  std::string keep;
  for (size_t i = 0; i < journal_.rewrites.size(); ++i) {
    Rewrite& r = journal_.rewrites[i];
    r.offset = keep.size();
    r.before = ContentFingerprint(former_bytes_[i]);
    r.identity = files_->IdentityOf(r.name);
    keep += former_bytes_[i];
  }
  journal_.keep = ContentFingerprint(keep);
  // One left by a replace whose journal never got written holds nothing of use.
  files_->Delete(kTreeKeepFile);
  if (journal_.rewrites.empty()) return true;
  if (const FileError error = files_->CreateSynced(kTreeKeepFile, keep); error != FileError::kNone)
    return Fail(TreeReplaceStep::kJournal, std::string(kTreeKeepFile), error);
  keep_written_ = true;
  return true;
}

bool TreeReplace::Commit() {
  failed_step_ = TreeReplaceStep::kNone;
  failed_file_.clear();
  failed_error_ = FileError::kNone;
  put_back_ = true;
  if (Present(*files_, std::string(kTreeChangeJournal)))
    return Fail(TreeReplaceStep::kEarlierUnfinished, std::string(kTreeChangeJournal));
  if (!LeaveOutUnchanged()) return false;
  // A change that changes nothing writes nothing, and syncs nothing.
  if (journal_.rewrites.empty() && journal_.additions.empty() && journal_.asides.empty()) return true;
  for (const Rewrite& r : journal_.rewrites)
    if (files_->ReadOnly(r.name)) return Fail(TreeReplaceStep::kWriteProtected, r.name);
  for (const std::string& name : journal_.asides)
    if (files_->ReadOnly(name)) return Fail(TreeReplaceStep::kWriteProtected, name);
  if (!KeepFormerContents()) return false;
  if (const FileError error = files_->CreateSynced(kTreeChangeJournal, JournalText(journal_)); error != FileError::kNone)
    return Fail(TreeReplaceStep::kJournal, std::string(kTreeChangeJournal), error);
  journal_written_ = true;
  for (size_t i = 0; i < journal_.additions.size(); ++i) {
    const std::string staged = StagedOf(journal_.additions[i].name);
    // Left by a replace whose journal never got written.
    if (HasExactly(*files_, staged)) files_->Delete(staged);
    if (const FileError error = files_->CreateUnsynced(staged, addition_bytes_[i]); error != FileError::kNone)
      return Fail(TreeReplaceStep::kWrite, journal_.additions[i].name, error);
  }
  for (size_t i = 0; i < journal_.rewrites.size(); ++i)
    if (const FileError error = files_->RewriteInPlace(journal_.rewrites[i].name, rewrite_bytes_[i]);
        error != FileError::kNone)
      return Fail(TreeReplaceStep::kWrite, journal_.rewrites[i].name, error);
  // Every new content is on disk before any name changes.
  std::vector<std::string> written;
  for (const Addition& a : journal_.additions) written.push_back(StagedOf(a.name));
  for (const Rewrite& r : journal_.rewrites) written.push_back(r.name);
  if (const FileError error = files_->SyncFiles(written); error != FileError::kNone)
    return Fail(TreeReplaceStep::kSync, "", error);
  std::vector<std::pair<std::string, std::string>> renames;
  for (const std::string& name : journal_.asides) renames.emplace_back(name, AsideOf(name));
  for (const Addition& a : journal_.additions) renames.emplace_back(StagedOf(a.name), a.name);
  const size_t renamed = files_->PlaceEach(renames);
  if (renamed < renames.size())
    return Fail(renamed < journal_.asides.size() ? TreeReplaceStep::kPutAside : TreeReplaceStep::kRename,
                Shown(renames[renamed].first));
  // The renames are on disk before the journal says they happened.
  if (const FileError error = files_->SyncDirectory(); error != FileError::kNone)
    return Fail(TreeReplaceStep::kSync, "", error);
  journal_.committed = true;
  if (const FileError error = files_->WriteAtomic(kTreeChangeJournal, JournalText(journal_)); error != FileError::kNone)
    return Fail(TreeReplaceStep::kCommit, std::string(kTreeChangeJournal), error);
  pending_ = true;
  return true;
}

void TreeReplace::Finish() {
  if (!pending_) return;
  pending_ = false;
  // What stays (a file put aside that would not go) is the next start's to remove: the journal says committed.
  if (!Complete(*files_, journal_).any()) RemoveRecords(*files_, true);
}

bool IsTreeReplaceFile(std::string_view name) {
  return name == kTreeKeepFile || (name.size() > kNewFilePrefix.size() && name.rfind(kNewFilePrefix, 0) == 0);
}

bool IsTreeReplaceJournal(std::string_view text) {
  return text.substr(0, kTreeReplaceHeader.size() + 1) == std::string(kTreeReplaceHeader) + "\n";
}

std::optional<TreeReplace::Journal> ParseTreeReplace(std::string_view text) { return ParseJournal(text); }

std::string TreeReplaceText(const TreeReplace::Journal& journal) { return JournalText(journal); }

std::string DescribeTreeReplace(std::string_view text) {
  const auto journal = ParseJournal(text);
  return "The interrupted " + (journal ? journal->what : std::string(kTreeReplaceWhat)) + " is unfinished (" +
         (journal && journal->committed ? "to complete" : "to undo") + ")";
}

std::string RepairTreeReplace(FileSystem& files, std::string_view text, bool& unfinished, std::string& in_the_way) {
  const auto journal = ParseJournal(text);
  const std::string what = "The interrupted " + (journal ? journal->what : std::string(kTreeReplaceWhat));
  if (!journal) {
    unfinished = true;
    return what + " stays unfinished: " + std::string(kTreeChangeJournal);
  }
  const Stuck stuck = journal->committed ? Complete(files, *journal) : Undo(files, *journal, Undoer::kRepair);
  if (!stuck.any() && RemoveRecords(files, true)) return what + " was " + (journal->committed ? "completed" : "undone");
  unfinished = true;
  if (!stuck.any()) return what + " stays unfinished: " + std::string(kTreeChangeJournal) + " cannot be removed";
  if (stuck.in_the_way) {
    in_the_way = stuck.file;
    return what + " stays unfinished: " + stuck.file + " is in the way";
  }
  if (!stuck.why.empty()) return what + " stays unfinished: " + stuck.file + stuck.why;
  return what + " stays unfinished: " + Shown(stuck.file) + " cannot be " +
         (journal->committed ? "removed" : "put back");
}

}  // namespace tarvo
