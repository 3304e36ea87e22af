// The one writer of a menu tree: every change of a directory's tree holds its
// TreeLock (an exclusive lock of kTreeLockFile) from before its journal is
// written until the journal is gone. A journal whose lock another program
// holds belongs to a change still going on and is left alone.
#pragma once

#include <memory>
#include <string>

#include "formats/tree_names.h"
#include "platform/files/file_system.h"

namespace tarvo {

// How long a move or a delete waits for another program's change to end.
inline constexpr int kTreeLockWaitMs = 1000;

// The exclusive lock of a directory's tree, held while this lives.
class TreeLock {
 public:
  TreeLock() = default;
  // Tries for the lock, again every few milliseconds for up to wait_ms.
  static TreeLock Take(FileSystem& files, int wait_ms);

  bool held() const { return lock_ != nullptr; }
  // Not held because another holds it (holder() says who).
  bool held_by_other() const { return error_ == FileError::kExists; }
  const LockHeld& holder() const { return holder_; }
  FileError error() const { return error_; }
  // The one line telling the user another program is changing the tree.
  std::string Refusal() const;
  // Neither held nor held by another: why the lock file cannot be used, and the fix (LockFileProblem).
  std::string Problem() const;
  void Release() { lock_.reset(); }

 private:
  std::unique_ptr<FileLock> lock_;
  FileError error_ = FileError::kNone;
  LockHeld holder_;
  std::string file_kind_;
};

// The one line for a change refused because another holds the tree's lock:
// the holder's process when it is known to be one that may change the tree,
// otherwise the lock file, its owner, and what to do.
std::string LockRefusal(const LockHeld& holder);
// Why the tree's lock file cannot be used (error and file_kind as LockAttempt
// gives them), naming it and the fix: a clause for the caller's sentence.
std::string LockFileProblem(FileError error, const std::string& file_kind, const std::string& file_owner);

}  // namespace tarvo
