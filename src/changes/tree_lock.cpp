/*
 * Tries for the tree's lock file until it is held, fails for another reason than a holder, or the
 * time runs out, and words the outcome for the user. Take leaves the latest error and file kind
 * and the holder in the TreeLock it returns; Refusal and Problem pass these to the free functions
 * below, which need no lock object.
 */
#include "changes/tree_lock.h"

#include <chrono>
#include <thread>

namespace tarvo {

TreeLock TreeLock::Take(FileSystem& files, int wait_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  TreeLock lock;
  for (;;) {
    LockAttempt attempt = files.LockExclusive(kTreeLockFile);
    lock.lock_ = std::move(attempt.lock);
    lock.error_ = attempt.error;
    lock.file_kind_ = std::move(attempt.file_kind);
    // Keep the last id seen: a holder may not have written its id yet at the latest look.
    if (attempt.holder.process != 0 || lock.holder_.process == 0) lock.holder_ = std::move(attempt.holder);
    // Only a lock held by another is worth waiting for; other errors return at once. The deadline
    // is checked after the attempt, so a wait_ms of 0 still makes one try.
    if (lock.held() || !lock.held_by_other() || std::chrono::steady_clock::now() >= until) return lock;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string TreeLock::Refusal() const { return LockRefusal(holder_); }

std::string TreeLock::Problem() const { return LockFileProblem(error_, file_kind_, holder_.file_owner); }

namespace {

// An unknown owner adds nothing, so the sentence around it still reads whole.
std::string OwnedBy(const std::string& owner) { return owner.empty() ? "" : " (owned by " + owner + ")"; }

}  // namespace

std::string LockRefusal(const LockHeld& holder) {
  if (holder.process > 0)
    return "Another program (process " + std::to_string(holder.process) + ") is changing these menus; try again in a moment.";
  // Held by a process not known to be one of the tree's writers: a stranger's, or one not yet written its id.
  return "The lock file " + std::string(kTreeLockFile) + OwnedBy(holder.file_owner) +
         " is held, but by no program known to change these menus; try again in a moment, and remove the file if it "
         "stays held.";
}

std::string LockFileProblem(FileError error, const std::string& file_kind, const std::string& file_owner) {
  const std::string file(kTreeLockFile);
  switch (error) {
    case FileError::kNotRegular:
      // A kind that starts with "not " already says what is wrong; another, such as "a symlink",
      // becomes "is a symlink, not a plain file of its own".
      return file + " is " + file_kind + (file_kind.starts_with("not ") ? "" : ", not a plain file of its own") +
             "; remove it, and the next change makes it anew";
    case FileError::kDenied:
      // Without an owner the message speaks of making the file, with one of writing it.
      if (file_owner.empty())
        return "this user may not make " + file + " here; change these menus as a user who may write this directory";
      return "this user may not write " + file + OwnedBy(file_owner) +
             "; change these menus as a user who may write this directory, or remove the file if this user is one";
    case FileError::kNoSpace: return file + " cannot be made: the disk is full";
    default: return file + " cannot be opened or locked";
  }
}

}  // namespace tarvo
