/*
 * Converts history entries and a tree's history settings between structs and line-based text, and
 * runs the repair of a tree and its history in order. HistoryEntryText and ParseHistoryEntry
 * mirror each other, so a change to FileLine or KindText needs its match in ParseFileLine or
 * ParseKind. One unknown or malformed line rejects the whole entry: ReadHistory then skips it, and
 * SettlePending removes it as never begun. An entry's number, stored name and total size are not
 * in its text; ReadHistory takes them from the file name.
 */
#include "changes/history.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "changes/tree_change.h"
#include "platform/dos_names.h"
#include "formats/tree_names.h"
#include "platform/files/posix_file_system.h"

namespace tarvo {
namespace {

// Compared whole with an entry's first line, so changing it makes entries already stored
// unreadable.
constexpr std::string_view kHeader = "tarvo history 1";
constexpr std::string_view kSettingsFile = "settings";

std::string KindText(const HistoryEntry& entry) {
  switch (entry.kind) {
    case HistoryKind::kChange: return "change";
    case HistoryKind::kUndo: return "undo\t" + std::to_string(entry.of);
    case HistoryKind::kRedo: return "redo\t" + std::to_string(entry.of);
  }
  return "change";
}

// Digits only: a sign, a space or an empty field gives none. The limit of 18 digits keeps
// std::stol from throwing where long has 64 bits, whose largest value has 19.
std::optional<long> NumberIn(const std::string& text) {
  if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stol(text);
}

// Six octal digits are 18 bits, at most 262143, so the conversion cannot overflow.
std::optional<unsigned> OctalIn(const std::string& text) {
  if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '7'; }))
    return std::nullopt;
  return static_cast<unsigned>(std::stoul(text, nullptr, 8));
}

std::optional<std::string> FingerprintField(const std::string& field) {
  if (field == "none") return std::nullopt;
  return field;
}

// Writes nine fields, or ten with an aside. An offset of 0 is left out: former bytes at 120 among
// the entry's own copies give ".+120", those at the start just ".".
std::string FileLine(const HistoryFile& f) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%o", f.identity.mode);
  return "file\t" + f.name + "\t" + f.before.value_or("none") + "\t" + f.after.value_or("none") + "\t" + mode +
         "\t" + std::to_string(f.identity.owner) + "\t" + std::to_string(f.identity.group) + "\t" +
         std::to_string(f.identity.links) + "\t" +
         (f.copy.empty() ? "-" : f.copy + (f.offset ? "+" + std::to_string(f.offset) : "")) +
         (f.aside.empty() ? "" : "\t" + f.aside);
}

std::optional<HistoryFile> ParseFileLine(const std::vector<std::string>& fields) {
  if ((fields.size() != 9 && fields.size() != 10) || fields[1].empty()) return std::nullopt;
  HistoryFile f;
  f.name = fields[1];
  f.before = FingerprintField(fields[2]);
  f.after = FingerprintField(fields[3]);
  const auto mode = OctalIn(fields[4]);
  const auto owner = NumberIn(fields[5]), group = NumberIn(fields[6]), links = NumberIn(fields[7]);
  if (!mode || !owner || !group || !links) return std::nullopt;
  f.identity = {*mode, static_cast<unsigned>(*owner), static_cast<unsigned>(*group), static_cast<unsigned long>(*links)};
  f.copy = fields[8] == "-" ? "" : fields[8];
  // Splits ".+120" into copy "." and offset 120. A name beginning with @ is a file of the tree,
  // which may have a plus in its own name, so it stays whole.
  const size_t plus = f.copy.find('+');
  if (plus != std::string::npos && f.copy[0] != '@') {
    const auto offset = NumberIn(f.copy.substr(plus + 1));
    if (!offset) return std::nullopt;
    f.offset = static_cast<size_t>(*offset);
    f.copy.resize(plus);
  }
  // Equal sides are a contradiction: former contents with no copy named for them, or a copy where
  // there was no former file.
  if (f.before.has_value() == f.copy.empty()) return std::nullopt;
  if (fields.size() == 10) f.aside = fields[9];
  // KeepAside builds a path in the tree from this name, so it must be a plain file name, and a
  // hidden one.
  if (fields.size() == 10 && (!IsPlainFileName(f.aside) || f.aside[0] != '.')) return std::nullopt;
  return f;
}

bool ParseKind(const std::vector<std::string>& fields, HistoryEntry& entry) {
  // Leaves the entry's defaults, kChange and of 0, as they are.
  if (fields.size() == 2 && fields[1] == "change") return true;
  if (fields.size() != 3 || (fields[1] != "undo" && fields[1] != "redo")) return false;
  const auto of = NumberIn(fields[2]);
  if (!of) return false;
  entry.kind = fields[1] == "undo" ? HistoryKind::kUndo : HistoryKind::kRedo;
  entry.of = *of;
  return true;
}

// One line of an entry read into it; false for a line it does not know.
bool ParseEntryLine(const std::vector<std::string>& fields, HistoryEntry& entry) {
  const std::string& tag = fields[0];
  if (tag == "file") {
    const auto file = ParseFileLine(fields);
    if (file) entry.files.push_back(*file);
    return file.has_value();
  }
  if (tag == "kind") return ParseKind(fields, entry);
  if (fields.size() != 2) return false;
  if (tag == "time") {
    const auto time = NumberIn(fields[1]);
    if (time) entry.time = *time;
    return time.has_value();
  }
  if (tag == "user") entry.user = fields[1];
  else if (tag == "program") entry.program = fields[1];
  else if (tag == "what") entry.what = fields[1];
  else return false;
  return true;
}

}  // namespace

std::string HistoryFingerprint(const std::optional<std::string>& bytes) {
  if (!bytes) return "none";
  std::string fingerprint = ContentFingerprint(*bytes);
  // A TAB separates the fields of an entry's line, so one left here would shift every field after
  // it. HoldsAll compares new fingerprints with recorded ones, so both must come through this
  // function.
  std::replace(fingerprint.begin(), fingerprint.end(), '\t', ' ');
  return fingerprint;
}

// The "end" line lets the parser tell a whole entry from one cut short. WritePending takes this
// text's length as text_size and puts the entry's own copies right after it, so nothing may be
// added in between.
std::string HistoryEntryText(const HistoryEntry& entry) {
  std::string text = std::string(kHeader) + "\ntime\t" + std::to_string(entry.time) + "\nuser\t" + entry.user +
                     "\nprogram\t" + entry.program + "\nkind\t" + KindText(entry) + "\nwhat\t" + entry.what + "\n";
  for (const HistoryFile& f : entry.files) text += FileLine(f) + "\n";
  return text + "end\n";
}

std::optional<HistoryEntry> ParseHistoryEntry(std::string_view text) {
  HistoryEntry entry;
  size_t start = 0;
  bool header = false, ended = false;
  // Stops at "end" because raw file bytes may follow, which must not be read as lines.
  while (start < text.size() && !ended) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!header) {
      if (line != kHeader) return std::nullopt;
      header = true;
    } else if (line == "end") {
      ended = true;
    } else if (!ParseEntryLine(JournalFields(line), entry)) {
      return std::nullopt;
    }
  }
  const bool holds_copies = std::any_of(entry.files.begin(), entry.files.end(), [](const HistoryFile& f) {
    return f.copy == kOwnCopy;
  });
  // Bytes after "end" are accepted only when a file names kOwnCopy. Whether enough of them are
  // there is checked later, by FormerBytes.
  if (!ended || (start != text.size() && !holds_copies)) return std::nullopt;
  // Now just past "end" and its newline, where the entry's own copies begin: with a text of 200
  // bytes, the copy ".+120" starts at byte 320.
  entry.text_size = start;
  return entry;
}

std::string HistoryPath(FileSystem& tree) { return tree.Directory() + "/" + std::string(kHistoryDirectory); }

std::string HistorySettingsText(const HistorySettings& settings) {
  return std::string(settings.on ? "" : "off\n") + "keep " + std::to_string(settings.keep) + "\nkeep-bytes " +
         std::to_string(settings.keep_bytes) + "\n";
}

std::optional<HistorySettings> ParseHistorySettings(std::string_view text) {
  HistorySettings settings;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack its newline; start then passes the end of the text and the loop
    // stops.
    if (end == std::string_view::npos) end = text.size();
    const std::string line(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    // A missing or malformed number becomes -1, which both limits below refuse. "keep 0" is
    // refused too, while "keep-bytes 0" is allowed: Trim leaves the newest entry whatever the
    // limits.
    const long number = space == std::string::npos ? -1 : NumberIn(line.substr(space + 1)).value_or(-1);
    if (line == "off") settings.on = false;
    else if (line == "on") settings.on = true;
    else if (word == "keep" && number > 0) settings.keep = static_cast<size_t>(number);
    else if (word == "keep-bytes" && number >= 0) settings.keep_bytes = static_cast<unsigned long long>(number);
    else return std::nullopt;
  }
  return settings;
}

HistorySettings ReadHistorySettings(FileSystem& tree) {
  PosixFileSystem history(HistoryPath(tree));
  // Our own file, under its one name: one look when there is none (the default), not a search in every letter case.
  const std::optional<std::string> text = history.ReadRecord(kSettingsFile, 4096).bytes;
  if (!text) return {};
  // A settings file that cannot be read as such keeps the history on, with the defaults: nothing is lost unasked.
  return ParseHistorySettings(*text).value_or(HistorySettings{});
}

FileError WriteHistorySettings(FileSystem& tree, const HistorySettings& settings) {
  const std::string path = HistoryPath(tree);
  const FileError made = MakeDirectoryLike(path, tree.Directory());
  if (made != FileError::kNone) return made;
  PosixFileSystem history(path);
  return history.WriteAtomic(kSettingsFile, HistorySettingsText(settings));
}

// Names must match exactly, letter case included. A file that is gone but gets no aside here is
// linked into the history before the change by WriteCopies, rather than afterwards by KeepAsides.
std::vector<FileToChange> WithAsides(std::vector<FileToChange> files, const TreeChange& change) {
  std::map<std::string, std::string> hidden(change.asides().begin(), change.asides().end());
  for (FileToChange& file : files) {
    const auto it = hidden.find(file.name);
    if (file.gone && it != hidden.end()) file.aside = it->second;
  }
  return files;
}

TreeRepair SettleTreeAndHistory(FileSystem& files, const TreeLock* held, LeftoverSearch search) {
  // What a change put aside is kept for its entry before the repair may remove it.
  KeepPendingAsides(files);
  TreeRepair repair = SettleTreeChange(files, held, search);
  // SettleHistory judges a pending entry by what the tree's files hold, so it must not run while a
  // change is half made or the repair could not be done: it could seal an entry for a change later
  // undone.
  if (!repair.unfinished && !repair.busy) SettleHistory(files);
  return repair;
}

}  // namespace tarvo
