// The history of a menu tree: every change these programs make to a tree's
// files is recorded in the menu directory's kHistoryDirectory, with the
// bytes and identity of every file it changed or removed, so that it can be
// taken back (history_undo.h) and told later (tarvo-tree log).
//
// How an entry is made, around any change and without touching its inside:
// Begin reads the files the change will touch, writes a copy of each former
// file (with that file's owner, group and mode: never readable by more
// users than the file was) and then, synced, the pending entry naming them
// with the fingerprints of each before and after. The change is made; Seal
// then renames the entry to its number (or Drop removes it when the change
// did not happen). A pending entry whose program has ended (a kill, a power
// loss) is settled by SettleHistory, which each program runs right after the
// engine's repair (SettleTreeChange): the tree now whole again, its files
// holding every former content mean the change did not happen and the entry
// goes; anything else, that it did, and the entry is sealed. So the change
// and its entry are there both or neither.
//
// The history directory's files (all hidden names):
//   .pending-<key>                    an entry not yet sealed
//   .entry-<number>-<bytes>-<key>     a sealed entry; bytes: its size with its copies'
//   .copy-<key>-<n>                   former bytes: of the entry's files of one owner, group and mode one after another, or a file itself by a second name
// (the former bytes of the files whose owner, group and mode are the entry's
// own follow its text in the entry's file itself: copy ".", one file fewer to wait for)
//   settings                          the limits, and whether the history is kept (HistorySettings)
// where key is <time>-<process>-<count>, unique to the program that made it.
// An entry is a text file of lines, fields separated by a TAB:
//   tarvo history 1
//   time     <seconds since 1970>
//   user     <user name>
//   program  <the program's name>
//   kind     change | undo <number> | redo <number>
//   what     <the change in words>
//   file     <name> <before> <after> <mode, octal> <owner> <group> <links> <copy name[+offset], .[+offset], @<file of the tree>, or -> [<aside>]
//   end
// (before and after: "<size> <FNV-1a 64, 16 hex digits>" of the contents, or "none" when there is no file.)
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/tree_change.h"
#include "platform/files/file_owners.h"
#include "platform/files/file_system.h"

namespace tarvo {

enum class HistoryKind { kChange, kUndo, kRedo };

// The copy name of former bytes the entry's file holds itself, after its text.
inline constexpr std::string_view kOwnCopy = ".";

struct HistoryFile {
  std::string name;                   // as stored in the tree (or to be made)
  std::optional<std::string> before;  // fingerprint of the former contents; none: there was no file
  std::optional<std::string> after;   // of the contents afterwards; none: the change removes it
  FileOwnership identity;             // of the former file
  std::string copy;                   // the copy of the former contents ("" when there was none)
  size_t offset = 0;                  // where they start in it: the files of one owner, group and mode share one copy
  // The hidden name the change put the file under before removing it: its
  // copy, a second name, is made from there once the change has happened
  // (HistoryRecord::KeepAsides), so that the change waits for none of them.
  std::string aside{};
  bool operator==(const HistoryFile&) const = default;
};

struct HistoryEntry {
  long number = 0;     // 0 while pending
  long long time = 0;  // seconds since 1970
  std::string user, program, what;
  HistoryKind kind = HistoryKind::kChange;
  long of = 0;  // for an undo or a redo, the change's number
  std::vector<HistoryFile> files;
  std::string stored;            // the entry's file name in the history directory
  unsigned long long bytes = 0;  // the entry's size with its copies
  size_t text_size = 0;          // of its text in its file; the copies it holds itself follow
  bool operator==(const HistoryEntry&) const = default;
};

std::string HistoryEntryText(const HistoryEntry& entry);
// None unless the text is a whole entry as HistoryEntryText writes it (with,
// after it, the copies it holds itself when a file names one).
std::optional<HistoryEntry> ParseHistoryEntry(std::string_view text);

// How much history a tree keeps, and whether it keeps any (the history
// directory's `settings` file: lines "keep <entries>", "keep-bytes <bytes>", "off").
struct HistorySettings {
  bool on = true;
  size_t keep = 1000;                          // entries
  unsigned long long keep_bytes = 64ull << 20;  // their bytes with their copies
  bool operator==(const HistorySettings&) const = default;
};
HistorySettings ReadHistorySettings(FileSystem& tree);
std::string HistorySettingsText(const HistorySettings& settings);
std::optional<HistorySettings> ParseHistorySettings(std::string_view text);
// Writes the settings (making the history directory when needed).
FileError WriteHistorySettings(FileSystem& tree, const HistorySettings& settings);
// The history directory's path for the tree.
std::string HistoryPath(FileSystem& tree);

// A file a change is about to write (after: its new bytes) or remove (after: none).
struct FileToChange {
  std::string name;
  std::optional<std::string> after;
  // The name is the stored name itself (an import's, which may keep two of
  // one name in other letter cases); otherwise it is looked up in any case.
  bool exact = false;
  // The file leaves the tree with the change (a delete's, an import's file
  // removed), so that no one writes its contents again: the history keeps it
  // by a second name instead of a copy.
  bool gone = false;
  // Without after: the file afterwards holds what this other file of the
  // change holds now (a move's file under its new name), read once for both.
  std::string after_of{};
  // The change makes the file where none is, and fails where one is (a
  // move's new name): it is not looked for.
  bool new_name = false;
  // A file that is gone: the hidden name the change puts it under until it
  // removes it (HistoryFile::aside).
  std::string aside{};
};

// The files of a change with the hidden names its files that go are put under.
std::vector<FileToChange> WithAsides(std::vector<FileToChange> files, const TreeChange& change);

// The former bytes of an entry's file: its copy, or (a copy named "@NAME") the
// file NAME of the tree, which the change gave those bytes (a move's file
// under its new name); none when there are none.
std::optional<std::string> FormerBytes(FileSystem& tree, FileSystem& history, const HistoryEntry& entry,
                                       const HistoryFile& file);

// The contents of the file of exactly this stored name; none when there is none.
std::optional<std::string> ReadExactly(FileSystem& tree, const std::string& name);

// A pending entry made ahead, empty, with its name already on the disk, for
// a program's next save to write its entry into: the save then waits for the
// entry's bytes alone, not for a new file and its directory as well (about
// half the save's own time). Made in the program's idle time after a save,
// and once after the start; an unused one is removed when the program ends,
// or by the next start's settling if the program was killed.
class HistorySpare {
 public:
  HistorySpare() = default;
  HistorySpare(const HistorySpare&) = delete;
  HistorySpare& operator=(const HistorySpare&) = delete;
  ~HistorySpare();
  // Makes one, if none is ready and none was tried since the last was taken,
  // where the tree keeps a history; true when it made one now.
  bool Prepare(FileSystem& tree);
  // Prepare would try.
  bool wanted() const { return name_.empty() && !tried_; }
  // Prepare tries again: a change has been made since (the first of a tree begins its history).
  void Retry() { tried_ = false; }
  // The running user's name, looked up once by Prepare (the user database is read whole for each look).
  const std::string& user() const { return user_; }
  // For the entry that is written into it: its name in the history
  // directory, from now on the entry's; "" when none is ready.
  std::string Take();

 private:
  std::string directory_, name_, user_;
  bool tried_ = false;
};

// One entry being made around a change. Moved, never copied; one destroyed
// while pending is settled by what the tree's files then hold.
class HistoryRecord {
 public:
  HistoryRecord() = default;
  HistoryRecord(HistoryRecord&& other) noexcept;
  HistoryRecord& operator=(HistoryRecord&& other) noexcept;
  ~HistoryRecord();

  // Before the change: the pending entry with the former files. Not recording
  // (recording() false) when the history is off, the change changes no file,
  // or the history cannot be written (the change then goes unrecorded).
  static HistoryRecord Begin(FileSystem& tree, std::string_view program, std::string what,
                             const std::vector<FileToChange>& files, HistoryKind kind = HistoryKind::kChange,
                             long of = 0);
  // The same before a save of one file by Save: the pending entry is left for
  // the save to make durable beside its own bytes, one wait of the disk for
  // both instead of one each.
  // A spare ready (HistorySpare) takes the entry, so that only its bytes wait.
  static HistoryRecord BeginForSave(FileSystem& tree, HistorySpare* spare, std::string_view program,
                                    std::string what, const FileToChange& file);
  bool recording() const { return tree_ != nullptr; }
  // The save: the file written whole (WriteAtomic) or, with no bytes, removed;
  // the entry durable before the file changes. True when the file now holds
  // the bytes (or is gone). Without an entry (the history off), the save alone.
  bool Save(FileSystem& files, const std::string& name, const std::optional<std::string>& bytes);
  // The change happened: the entry gets its number, the oldest beyond the limits go.
  void Seal();
  // The change did not happen: the entry and its copies go.
  void Drop();
  // Once the change has happened, before its files put aside are removed:
  // their copies made from them, for about budget at a time; true while more
  // is left. KeepAsides does all of it (Seal too, when it was not done).
  bool KeepAsidesStep(std::chrono::steady_clock::duration budget);
  void KeepAsides();

 private:
  // Left pending: settled by what the tree's files hold.
  void Settle();

  static HistoryRecord Start(FileSystem& tree, std::string_view program, std::string what,
                             const std::vector<FileToChange>& files, HistoryKind kind, long of, HistorySpare* spare,
                             bool synced);
  // The pending entry and its copies made durable, if they are not yet.
  bool SyncPending();

  FileSystem* tree_ = nullptr;
  HistoryEntry entry_;
  std::string key_;
  HistorySettings settings_;
  SyncFirst unsynced_;         // what the save must make durable first (nothing once it is)
  bool change_synced_ = false;  // the change itself is on the disk (a synced save): Seal need not wait for it
  size_t asides_kept_ = 0;      // of entry_.files, those looked at by KeepAsidesStep
};

// The copies a pending entry of a program that has ended still lacks, made
// from the files its change put aside (KeepAsides), before the engine's
// repair removes them: with them the entry tells the change whole.
void KeepPendingAsides(FileSystem& tree);
// Settles the pending entries of programs that have ended (see above), and
// removes copies no entry names. Quiet: nothing here is the user's to act on.
void SettleHistory(FileSystem& tree);
// The repair of a program's start, or of a change's, whole: the engine's
// (SettleTreeChange, with its arguments), then, once the tree is whole again,
// the history's pending entries.
TreeRepair SettleTreeAndHistory(FileSystem& files, const TreeLock* held = nullptr,
                                LeftoverSearch search = LeftoverSearch::kNow);

// The sealed entries, oldest first; their `of`, files and all.
std::vector<HistoryEntry> ReadHistory(FileSystem& tree);
// Just the entries' numbers and sizes, from their names, oldest first.
struct HistoryName {
  long number = 0;
  unsigned long long bytes = 0;
  std::string stored, key;
};
std::vector<HistoryName> HistoryNames(FileSystem& history);

// The fingerprint a history records of the contents (or "none").
std::string HistoryFingerprint(const std::optional<std::string>& bytes);

}  // namespace tarvo
