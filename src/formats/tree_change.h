// Changes of the menu tree that happen whole or not at all: the files of a
// sub-tree and the menu that points at them change together, whatever fails and
// whenever the program is stopped.
//
// How: before the first file is touched, a journal naming every step is written
// and synced (kTreeChangeJournal). The files that go are renamed to hidden
// names (put aside), the files that move are renamed, then the menu is saved.
// That save decides: a menu on disk holding exactly the new contents means the
// change happened, anything else that it did not (unless the journal was since
// marked committed: a file put aside would not go, and the menu may be saved again). Only then are the files put
// aside removed, and the journal last. A program started after a kill finds the
// journal and, by the same rule, completes or undoes the change.
//
// The journal is a text file of lines, fields separated by a TAB:
//   tarvo tree change 1
//   what    <what the change is, for the user: "deletion of choice C in MAINMENU.VAR">
//   menu    <the menu file whose save decides>
//   after   <size in bytes> <FNV-1a 64 of the new contents, 16 hex digits>   (or: after none, the file goes)
//   aside   <file> <its hidden name>           one per file that goes, in order
//   rename  <old name> <new name>              one per file that moves, in order
//   committed                                  only when the change is known to have happened
//   end
// All asides are made before the renames; undoing goes backwards.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace tarvo {

inline constexpr std::string_view kTreeChangeJournal = ".tarvo-change";
inline constexpr std::string_view kAsidePrefix = ".tarvo-aside-";

// "<size in bytes>\t<FNV-1a 64, 16 hex digits>": what a journal records of a
// file's contents, to tell later whether the file holds them.
std::string ContentFingerprint(std::string_view bytes);

// True for the names our programs create as temporaries: the journal, files put
// aside, the atomic writes' temporary files and the writability probe.
bool IsOwnTemporaryFile(std::string_view name);

// One line describing an unfinished move or delete, or our temporary files left
// behind, without changing anything; none when the directory is clean.
std::optional<std::string> FindUnfinishedChange(FileSystem& files);
// Completes or undoes the unfinished change and removes our leftover temporary
// files; returns the one line to tell the user, none when there was nothing to do.
std::optional<std::string> RepairUnfinishedChange(FileSystem& files);

enum class TreeChangeStep {
  kNone,
  kEarlierUnfinished,  // the journal of an earlier change is still there (the next start repairs it)
  kJournal,   // the journal could not be written
  kPutAside,  // a file that goes could not be put aside (or is write-protected)
  kRename,    // a file that moves could not be renamed
  kSave,      // the menu could not be saved
};

class TreeChange {
 public:
  // menu_after: the bytes the menu file will hold; empty when the save removes the file.
  TreeChange(FileSystem& files, std::string what, std::string menu_file, std::string menu_after);

  // A file that goes with the change.
  void Remove(std::string name);
  // A file that takes another name (no file of that name may remain: Remove it first).
  void Rename(std::string from, std::string to);

  // Puts aside, renames, then calls save_menu, which must write menu_after to the
  // menu file. True when the change has happened; the files put aside are then
  // still on disk until Finish. On failure everything is back as it was before
  // this returns (or, when even that failed, the journal stays for the next
  // start's repair: put_back() is false).
  bool Commit(const std::function<bool()>& save_menu);
  // Removes the files put aside and the journal. May run later, once the screen
  // shows the result: a kill before it still leaves the new tree.
  void Finish();

  bool pending() const { return pending_; }
  TreeChangeStep failed_step() const { return failed_step_; }
  const std::string& failed_file() const { return failed_file_; }
  bool put_back() const { return put_back_; }

 private:
  bool Fail(TreeChangeStep step, const std::string& file, size_t asides_done, size_t renames_done);

  FileSystem* files_;
  std::string what_, menu_file_, menu_after_;
  std::vector<std::pair<std::string, std::string>> asides_;   // (name, hidden name)
  std::vector<std::pair<std::string, std::string>> renames_;  // (old, new)
  bool journal_written_ = false;
  bool pending_ = false;
  TreeChangeStep failed_step_ = TreeChangeStep::kNone;
  std::string failed_file_;
  bool put_back_ = true;
};

}  // namespace tarvo
