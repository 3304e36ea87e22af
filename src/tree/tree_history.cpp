/*
 * Prints the history as a list or one entry in full, changes its settings, and runs undo and redo.
 * RunLog first applies settings options through ApplySettings and, if there were any, stops after
 * printing the result; otherwise it settles and reads the history and hands the entries to the
 * list functions or to ShowEntry. ShowEntry gets its difference from EntryDiff, which compares the
 * trees before and after the entry as TreesAround rebuilds them. Contents that can no longer be
 * found are reported through a known flag, since an empty difference alone would not tell.
 */
#include "tree/tree_history.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "changes/history_undo.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/files/posix_directory.h"
#include "platform/files/posix_file_system.h"
#include "platform/system_log.h"
#include "tree/tree_diff.h"
#include "tree/tree_model.h"
#include "tree/tree_tool.h"

namespace tarvo {
namespace {

std::string TimeText(long long seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::set<long> TakenBack(const std::vector<HistoryEntry>& entries) {
  const HistoryState state = StateOf(entries);
  return {state.undone.begin(), state.undone.end()};
}

std::string EntryLine(const HistoryEntry& entry, bool taken_back) {
  std::string number = std::to_string(entry.number);
  // Entry 7 becomes three spaces and 7, so the columns line up as far as 9999; longer numbers are
  // printed whole.
  if (number.size() < 4) number.insert(0, 4 - number.size(), ' ');
  return number + "  " + TimeText(entry.time) + "  " + entry.user + "  " + entry.program + "  " +
         Cp437ToUtf8(entry.what) + (taken_back ? "  (taken back)" : "");
}

nlohmann::json EntryJson(const HistoryEntry& entry, bool taken_back) {
  nlohmann::json item;
  item["number"] = entry.number;
  item["time"] = TimeText(entry.time);
  item["user"] = entry.user;
  item["program"] = entry.program;
  item["what"] = Cp437ToUtf8(entry.what);
  item["kind"] = entry.kind == HistoryKind::kChange ? "change" : entry.kind == HistoryKind::kUndo ? "undo" : "redo";
  if (entry.kind != HistoryKind::kChange) item["of"] = entry.of;
  item["taken_back"] = taken_back;
  return item;
}

bool SameName(const std::string& a, const std::string& b) { return UpperAscii(a) == UpperAscii(b); }

// What the file held after the entry's change: the next entry's copy of it,
// or the file now; none when neither holds it any more.
std::optional<std::string> BytesAfter(FileSystem& tree, FileSystem& history, const std::vector<HistoryEntry>& entries,
                                      const HistoryEntry& entry, const HistoryFile& file) {
  // None here means the entry removed the file, not that its contents are lost; TreesAround tells
  // the two apart by looking at the entry's after again.
  if (!file.after) return std::nullopt;
  for (const HistoryEntry& later : entries) {
    if (later.number <= entry.number) continue;
    for (const HistoryFile& f : later.files) {
      // Fingerprints link the entries: if entry 5 wrote D.VAR and entry 8 was the next to change
      // it, the before of 8 equals the after of 5, and the copy kept for 8 is what 5 left.
      if (!SameName(f.name, file.name) || f.before != file.after) continue;
      std::optional<std::string> bytes = FormerBytes(tree, history, later, f);
      // A copy counts only if its own fingerprint agrees; one that does not is passed over and the
      // search goes on.
      if (bytes && HistoryFingerprint(bytes) == *file.after) return bytes;
    }
  }
  std::optional<std::string> now = ReadExactly(tree, file.name);
  // The file now serves only if it still holds the same contents, whatever has been done to it
  // since.
  if (HistoryFingerprint(now) == *file.after) return now;
  return std::nullopt;
}

std::string FileState(const HistoryFile& f) {
  if (!f.before) return "added";
  if (!f.after) return "removed";
  return "changed";
}

std::string Octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

// The tree before and after the entry: the files now, with the entry's own as they were and became.
struct TwoTrees {
  std::vector<std::pair<std::string, std::string>> before, after;
  bool known = true;  // every file's contents after were still to be had
};

// The files as they are now stand in for whatever this entry did not touch, so both trees share
// them and the comparison shows only the entry's own changes.
TwoTrees TreesAround(FileSystem& tree, const std::vector<HistoryEntry>& entries, const HistoryEntry& entry) {
  PosixFileSystem history(HistoryPath(tree));
  TwoTrees two;
  // Keyed by the upper-case name, so a file stored now as d.var is known as the entry's D.VAR and
  // its present contents are not added to both trees.
  std::map<std::string, std::pair<std::optional<std::string>, std::optional<std::string>>> changed;
  for (const HistoryFile& f : entry.files) {
    std::optional<std::string> after = BytesAfter(tree, history, entries, entry, f);
    // One missing side is enough to give up on the difference: a file absent from one tree would
    // otherwise look added or removed.
    if (f.after && !after) two.known = false;
    changed[UpperAscii(f.name)] = {FormerBytes(tree, history, entry, f), std::move(after)};
    if (f.before && !changed[UpperAscii(f.name)].first) two.known = false;
  }
  const PosixDirectory dir(tree.Directory());
  const std::optional<TreeSnapshot> now = ReadTreeSnapshot(dir);
  std::vector<std::pair<std::string, std::string>> files;
  if (now) {
    for (const TreeFile& file : now->files)
      if (file.bytes) files.emplace_back(file.stored, *file.bytes);
    if (now->setup_stored && now->setup_bytes) files.emplace_back(*now->setup_stored, *now->setup_bytes);
  }
  for (const auto& [name, bytes] : files)
    if (!changed.count(UpperAscii(name))) {
      two.before.emplace_back(name, bytes);
      two.after.emplace_back(name, bytes);
    }
  for (const HistoryFile& f : entry.files) {
    const auto& [before, after] = changed[UpperAscii(f.name)];
    // An added file has no before and goes into the second tree only; a removed one goes into the
    // first only.
    if (before) two.before.emplace_back(f.name, *before);
    if (after) two.after.emplace_back(f.name, *after);
  }
  return two;
}

std::vector<TreeDifference> EntryDiff(FileSystem& tree, const std::vector<HistoryEntry>& entries,
                                      const HistoryEntry& entry, bool& known) {
  TwoTrees two = TreesAround(tree, entries, entry);
  known = two.known;
  // The list is empty here as it is for two equal trees; the caller must look at known to tell
  // them apart.
  if (!known) return {};
  return DiffTrees(ModelOfTree(SnapshotOfFiles(std::move(two.before))), ModelOfTree(SnapshotOfFiles(std::move(two.after))),
                   DiffOptions{});
}

void ShowEntry(FileSystem& tree, const std::vector<HistoryEntry>& entries, const HistoryEntry& entry, bool json,
               std::ostream& out) {
  const bool taken_back = TakenBack(entries).count(entry.number) > 0;
  bool known = true;
  const std::vector<TreeDifference> diff = EntryDiff(tree, entries, entry, known);
  if (json) {
    nlohmann::json item = EntryJson(entry, taken_back);
    item["files"] = nlohmann::json::array();
    for (const HistoryFile& f : entry.files)
      item["files"].push_back({{"name", f.name}, {"change", FileState(f)}, {"mode", Octal(f.identity.mode)},
                               {"owner", UserNameOf(f.identity.owner)}, {"group", GroupNameOf(f.identity.group)}});
    // null stands for a difference that cannot be worked out, so that a reader can tell it from
    // one that is empty.
    item["diff"] = known ? nlohmann::json::parse(DiffJson(diff)) : nlohmann::json(nullptr);
    out << item.dump(2) << "\n";
    return;
  }
  out << EntryLine(entry, taken_back) << "\n";
  for (const HistoryFile& f : entry.files) {
    out << "  " << FileState(f) << " " << f.name;
    if (f.before) out << " (" << Octal(f.identity.mode) << " " << UserNameOf(f.identity.owner) << " " << GroupNameOf(f.identity.group) << ")";
    out << "\n";
  }
  if (!known)
    out << "(the contents around this change are no longer all kept: no difference can be shown)\n";
  else if (!diff.empty())
    out << "\n" << DiffText(diff);
}

}  // namespace

std::string HistoryListText(const std::vector<HistoryEntry>& entries) {
  const std::set<long> taken_back = TakenBack(entries);
  std::string text;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    text += EntryLine(*it, taken_back.count(it->number) > 0) + "\n";
  return text;
}

std::string HistoryListJson(const std::vector<HistoryEntry>& entries) {
  const std::set<long> taken_back = TakenBack(entries);
  nlohmann::json list = nlohmann::json::array();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) list.push_back(EntryJson(*it, taken_back.count(it->number) > 0));
  return list.dump(2) + "\n";
}

namespace {

// The settings options of `log`, applied; false (after saying why) for an option it does not know.
bool ApplySettings(FileSystem& files, const std::vector<std::string>& options, bool& changed, std::ostream& err) {
  // Starts from the stored settings, so that an option changes only its own: --keep=50 leaves on
  // and keep_bytes as they were.
  HistorySettings settings = ReadHistorySettings(files);
  for (const std::string& option : options) {
    const size_t equals = option.find('=');
    const std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
    // At most 18 digits pass, which always fit the type stoull returns, so it cannot throw. An
    // empty value or one with a sign fails the test, and such an option ends as unknown.
    const bool number = !value.empty() && value.size() < 19 && value.find_first_not_of("0123456789") == std::string::npos;
    if (option == "--json") continue;
    changed = true;
    // A keep of 0 is refused as unknown, while --keep-bytes=0 is taken.
    if (option == "--off") settings.on = false;
    else if (option == "--on") settings.on = true;
    else if (option.rfind("--keep=", 0) == 0 && number && std::stoull(value) > 0) settings.keep = std::stoull(value);
    else if (option.rfind("--keep-bytes=", 0) == 0 && number) settings.keep_bytes = std::stoull(value);
    else {
      // Returning before the write leaves the stored settings untouched, even when the options
      // before this one were good.
      err << kTreeToolName << " log: unknown option " << option << "\n" << TreeToolUsage();
      return false;
    }
  }
  if (changed && WriteHistorySettings(files, settings) != FileError::kNone) {
    err << kTreeToolName << ": cannot write " << kHistoryDirectory << "/settings\n";
    return false;
  }
  return true;
}

}  // namespace

int RunLog(FileSystem& files, const std::vector<std::string>& options, const std::vector<std::string>& operands,
           std::ostream& out, std::ostream& err) {
  bool changed = false;
  if (!ApplySettings(files, options, changed, err)) return 2;
  const bool json = std::find(options.begin(), options.end(), "--json") != options.end();
  if (changed) {
    const HistorySettings settings = ReadHistorySettings(files);
    out << "history " << (settings.on ? "on" : "off") << ", keeping " << settings.keep << " changes and "
        << settings.keep_bytes << " bytes\n";
    return 0;
  }
  if (operands.size() > 1) {
    err << kTreeToolName << " log: takes at most one entry number\n" << TreeToolUsage();
    return 2;
  }
  // Settling comes before reading, so that the entries listed are those left after it.
  SettleHistory(files);
  const std::vector<HistoryEntry> entries = ReadHistory(files);
  if (operands.empty()) {
    out << (json ? HistoryListJson(entries) : HistoryListText(entries));
    return 0;
  }
  // The number is compared as text: 7 finds entry 7, but 007 or +7 finds none and ends with the
  // error below.
  for (const HistoryEntry& entry : entries)
    if (std::to_string(entry.number) == operands[0]) {
      ShowEntry(files, entries, entry, json, out);
      return 0;
    }
  err << kTreeToolName << " log: no entry " << operands[0] << " in the history\n";
  return 1;
}

int RunTakeBack(FileSystem& files, bool redo, std::ostream& out, std::ostream& err) {
  const TakeBackResult result = TakeBack(files, kTreeToolName, redo);
  if (result.outcome == TakeBackOutcome::kDone) {
    out << Cp437ToUtf8(result.line) << "\n";
    return 0;
  }
  // result.line holds the reason here and the message on success, converted from code page 437
  // both times.
  err << kTreeToolName << " " << (redo ? "redo" : "undo") << ": " << Cp437ToUtf8(result.line) << "\n";
  return result.outcome == TakeBackOutcome::kRefused ? 1 : 2;
}

}  // namespace tarvo
