/*
 * Reverses the newest change done, or the newest one undone, by replaying the tree's history and
 * writing the former files back. TakeBack reads the entries, StateOf replays them into two stacks,
 * and Target picks the entry to reverse from the top of one. Unsafe then compares the tree and the
 * stored copies with that entry and collects the former bytes, which Reverse commits through a
 * TreeReplace. The order matters: nothing is recorded or written until Unsafe has passed, and the
 * new history entry is begun before Reverse and sealed only after it succeeds.
 */
#include "changes/history_undo.h"

#include <algorithm>
#include <variant>

#include "changes/tree_replace.h"
#include "platform/ascii.h"
#include "platform/files/forwarding_file_system.h"
#include "platform/files/posix_file_system.h"

namespace tarvo {
namespace {

// A number not in the list leaves the list as it is, as when the history begins with an undo whose
// change is no longer among the entries.
void Erase(std::vector<long>& numbers, long number) {
  numbers.erase(std::remove(numbers.begin(), numbers.end(), number), numbers.end());
}

// The name must be longer than the tail: ".1A.TXT" ends with "a.txt" here, but "A.TXT" does not.
bool EndsWithNoCase(std::string_view name, std::string_view tail) {
  return name.size() > tail.size() && UpperAscii(name.substr(name.size() - tail.size())) == UpperAscii(tail);
}

// The files an undo makes anew get their owner, group and mode the moment
// they are made under their hidden names, before they are put in place.
class OwnedNewFiles : public ForwardingFileSystem {
 public:
  OwnedNewFiles(FileSystem& inner, const std::vector<std::pair<std::string, FileOwnership>>& owners)
      : ForwardingFileSystem(inner), owners_(owners) {}
  FileError CreateFile(std::string_view name, std::string_view bytes, NewFile how) override {
    const auto owned = std::find_if(owners_.begin(), owners_.end(), [&](const auto& owner) {
      return !name.empty() && name[0] == '.' && EndsWithNoCase(name, owner.first);
    });
    // Only an unsynced create under a dotted name that ends in a listed file's name takes the
    // private path; other creates pass through as asked.
    if (owned == owners_.end() || how != NewFile::kUnsynced) return inner_.CreateFile(name, bytes, how);
    // Readable by no one else until it has its own owner, group and mode.
    const FileError error = inner_.CreateFile(name, bytes, NewFile::kPrivate);
    if (error == FileError::kNone) SetOwnership(Directory() + "/" + std::string(name), owned->second);
    return error;
  }

 private:
  const std::vector<std::pair<std::string, FileOwnership>>& owners_;
};

TakeBackResult Result(TakeBackOutcome outcome, std::string line) { return {outcome, std::move(line)}; }

// The entry to reverse, or why there is none.
std::variant<const HistoryEntry*, TakeBackResult> Target(const std::vector<HistoryEntry>& entries, bool redo) {
  const HistoryState state = StateOf(entries);
  const std::vector<long>& stack = redo ? state.undone : state.done;
  const std::string verb = redo ? "redo" : "undo";
  if (stack.empty())
    return Result(TakeBackOutcome::kRefused, !redo && state.dropped
                                                 ? "nothing to undo: the change before is too old, the history has "
                                                   "dropped it"
                                                 : "nothing to " + verb);
  // The entry to reverse is not always the change itself: after change 1, undo 2 of 1 and redo 3
  // of 1, done is {1} and last_doer[1] is 3, so an undo reverses entry 3. StateOf fills the map
  // whenever it pushes a number, so at() finds it.
  const long number = (redo ? state.last_undoer : state.last_doer).at(stack.back());
  for (const HistoryEntry& entry : entries)
    if (entry.number == number) return &entry;
  return Result(TakeBackOutcome::kRefused, "change " + std::to_string(stack.back()) +
                                               " is too old: the history has dropped it; nothing was changed");
}

// Why the tree's files are not as the entry left them (or its copies not
// whole); "" when they are. The copies' bytes in former, a file's in turn.
TakeBackResult Unsafe(FileSystem& tree, FileSystem& history, const HistoryEntry& entry,
                      std::vector<std::optional<std::string>>& former) {
  for (const HistoryFile& f : entry.files) {
    // An entry with no after fingerprint left no file under the name, so a file found there now is
    // refused.
    if (HistoryFingerprint(ReadExactly(tree, f.name)) != f.after.value_or("none"))
      return Result(TakeBackOutcome::kRefused,
                    f.after ? f.name + " was changed since, by another program or by hand; nothing was changed"
                            : f.name + " is in the way: a file the history does not know; nothing was changed");
    std::optional<std::string> bytes = FormerBytes(tree, history, entry, f);
    if (HistoryFingerprint(bytes) != f.before.value_or("none"))
      return Result(TakeBackOutcome::kTrouble,
                    "the history's copy of " + f.name + " is missing or damaged; nothing was changed");
    // Pushed even when there was no former file, so that former[i] belongs to entry.files[i] in
    // Reverse and TakeBack.
    former.push_back(std::move(bytes));
  }
  // Here kDone only says that the checks passed; nothing has been written yet.
  return Result(TakeBackOutcome::kDone, "");
}

// The former files written back through the engine, all or nothing.
bool Reverse(FileSystem& tree, const HistoryEntry& entry, const std::vector<std::optional<std::string>>& former,
             bool redo, std::string& why) {
  std::vector<std::pair<std::string, FileOwnership>> owners;
  // Gathered before Commit, while a file to be made anew is still missing from the tree;
  // afterwards it could not be told from one that stayed.
  for (size_t i = 0; i < entry.files.size(); ++i)
    if (former[i] && !ReadExactly(tree, entry.files[i].name)) owners.emplace_back(entry.files[i].name, entry.files[i].identity);
  // The wrapper keeps a reference to owners, which must outlive it.
  OwnedNewFiles files(tree, owners);
  TreeReplace change(files, redo ? kTreeRedoWhat : kTreeUndoWhat);
  for (size_t i = 0; i < entry.files.size(); ++i) {
    const HistoryFile& f = entry.files[i];
    // No former bytes means the file did not exist before the entry, so reversing removes it.
    if (former[i])
      change.Write(f.name, *former[i], ReadExactly(tree, f.name).has_value());
    else
      change.Remove(f.name);
  }
  if (!change.Commit()) {
    why = "cannot write " + change.failed_file() +
          (change.put_back() ? "; nothing was changed" : "; run tarvo-tree check --repair");
    return false;
  }
  for (const auto& [name, as] : owners) SetOwnership(tree.Directory() + "/" + name, as);
  change.Finish();
  return true;
}

}  // namespace

HistoryState StateOf(const std::vector<HistoryEntry>& entries) {
  HistoryState state;
  state.dropped = !entries.empty() && entries.front().number > 1;
  for (const HistoryEntry& entry : entries) {
    switch (entry.kind) {
      case HistoryKind::kChange:
        state.done.push_back(entry.number);
        state.undone.clear();
        state.last_doer[entry.number] = entry.number;
        break;
      case HistoryKind::kUndo:
        Erase(state.done, entry.of);
        // The newest undo is on top: undoing 5 and then 4 gives {5, 4}, and a redo starts with 4.
        state.undone.push_back(entry.of);
        state.last_undoer[entry.of] = entry.number;
        break;
      case HistoryKind::kRedo:
        Erase(state.undone, entry.of);
        state.done.push_back(entry.of);
        state.last_doer[entry.of] = entry.number;
        break;
    }
  }
  return state;
}

TakeBackResult TakeBack(FileSystem& tree, std::string_view program, bool redo) {
  const std::vector<HistoryEntry> entries = ReadHistory(tree);
  const auto target = Target(entries, redo);
  if (const TakeBackResult* none = std::get_if<TakeBackResult>(&target)) return *none;
  const HistoryEntry& entry = *std::get<const HistoryEntry*>(target);
  // Undo and redo entries name the change they acted on, so the new entry refers to that change
  // and not to the entry being reversed.
  const long change = entry.kind == HistoryKind::kChange ? entry.number : entry.of;
  PosixFileSystem history(HistoryPath(tree));
  std::vector<std::optional<std::string>> former;
  TakeBackResult unsafe = Unsafe(tree, history, entry, former);
  if (unsafe.outcome != TakeBackOutcome::kDone) return unsafe;
  std::string what;
  for (const HistoryEntry& e : entries)
    if (e.number == change) what = e.what;
  // The change's own entry may have been dropped while a later undo or redo of it remains; that
  // entry's text is used then.
  if (what.empty()) what = entry.what;
  std::vector<FileToChange> planned;
  for (size_t i = 0; i < entry.files.size(); ++i) planned.push_back({entry.files[i].name, former[i]});
  const std::string verb = redo ? "redo" : "undo";
  HistoryRecord record = HistoryRecord::Begin(tree, program, verb + " of " + std::to_string(change) + ": " + what,
                                              planned, redo ? HistoryKind::kRedo : HistoryKind::kUndo, change);
  if (!record.recording())
    return Result(TakeBackOutcome::kTrouble, "the history cannot be written; nothing was changed");
  std::string why;
  if (!Reverse(tree, entry, former, redo, why)) {
    // Dropped and not sealed, since the reversal this record was begun for did not succeed.
    record.Drop();
    return Result(TakeBackOutcome::kTrouble, why);
  }
  record.Seal();
  return Result(TakeBackOutcome::kDone, (redo ? "redid " : "undid ") + std::to_string(change) + ": " + what);
}

}  // namespace tarvo
