// A whole menu tree replaced at once (an import over an existing tree): every
// file ends up holding the new tree's contents, or every file is as it was,
// whatever fails and whenever the program is stopped.
//
// How: the former contents of the files that stay are copied into one synced
// keep file (kTreeKeepFile), then a journal naming every step is written and
// synced under the same name as a move's or a delete's (kTreeChangeJournal),
// so that every program's start-up repair finds it. New files are written
// under hidden names, files that stay are rewritten in place (so that each
// keeps its owner, group, mode, extended attributes, ACLs, hard links, and a
// symlink stays a link to the file it leads to), all of it synced at once; the
// files the new tree lacks are put aside and the new files renamed into place.
// The journal is then rewritten with `committed`: that decides. A program
// started after a kill completes a committed change (the files put aside go)
// and undoes any other: a file that holds neither its former nor its new
// contents is rewritten from the keep file, the new files go, the ones put
// aside come back.
//
// The journal is the change's plan (change_plan.h): the files put aside, the
// files rewritten (with their former contents' place in the keep file), the
// new files staged, decided by its committed line. Every file is a menu,
// script or setup file name; a journal naming anything else is not obeyed.
// The repair writes a file back only under its own name, never through a
// symlink, and a file with other names only when it is the one recorded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "changes/change_plan.h"
#include "formats/tree_names.h"
#include "platform/files/file_system.h"

namespace tarvo {

enum class TreeReplaceStep {
  kNone,
  kEarlierUnfinished,  // the journal of an earlier change is still there
  kWriteProtected,     // a file that stays or goes is write-protected
  kRead,               // a file that stays could not be read (its former contents are kept)
  kJournal,            // the keep file or the journal could not be written
  kWrite,              // a new file, or a file that stays, could not be written
  kSync,               // the files could not be synced to the disk
  kPutAside,           // a file the new tree lacks could not be put aside
  kRename,             // a new file could not be renamed into place
  kCommit,             // the journal could not be marked committed
};

class TreeReplace {
 public:
  // what: kTreeReplaceWhat, kTreeMergeWhat, kTreeMoveWhat, kTreeCopyWhat, kTreeUndoWhat or kTreeRedoWhat,
  // as the repair tells the user of it.
  explicit TreeReplace(FileSystem& files, std::string_view what = kTreeReplaceWhat);

  // The file holds bytes afterwards. exists: a file of exactly this stored name
  // is there now (it is rewritten in place); otherwise it is a new file.
  void Write(std::string name, std::string bytes, bool exists);
  // A file of the former tree that goes (its stored name).
  void Remove(std::string name);

  // Does every step (the caller holds the tree's TreeLock throughout, and
  // until Finish); true when the new tree is in place. The files put aside
  // are then still on disk until Finish. On failure everything is back as it
  // was before this returns (or, when even that failed, the journal stays for
  // the next start's repair: put_back() is false).
  bool Commit();
  // Removes the files put aside, the keep file and the journal.
  void Finish();

  TreeReplaceStep failed_step() const { return failed_step_; }
  const std::string& failed_file() const { return failed_file_; }
  // Why the failed step's call failed (kNone where no call of the file layer failed: a
  // file found write-protected beforehand, a rename whose cause is not told).
  FileError failed_error() const { return failed_error_; }
  bool put_back() const { return put_back_; }

  // The plan the change carries out, once Commit has made it (a test prints it).
  const ChangePlan& plan() const { return plan_; }

 private:
  bool Fail(TreeReplaceStep step, const std::string& file, FileError error = FileError::kNone);
  bool LeaveOutUnchanged();
  bool KeepFormerContents();

  bool WriteContents();
  bool PutInPlace();

  struct Rewrite {
    std::string name, bytes, former;
  };
  struct Addition {
    std::string name, bytes;
  };
  FileSystem* files_;
  std::string what_;
  std::vector<Rewrite> rewrites_;
  std::vector<Addition> additions_;
  std::vector<std::string> asides_;
  ChangePlan plan_;
  bool keep_written_ = false, journal_written_ = false, pending_ = false;
  TreeReplaceStep failed_step_ = TreeReplaceStep::kNone;
  std::string failed_file_;
  FileError failed_error_ = FileError::kNone;
  bool put_back_ = true;
};

// True for the hidden files a replace keeps until it is settled: the keep file
// and its new files not yet in place.
bool IsTreeReplaceFile(std::string_view name);

}  // namespace tarvo
