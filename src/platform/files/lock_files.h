#pragma once

// The rules of a menu directory's hidden lock files (the tree's lock, the
// editors' marks): who may use them, how a new one is made, and whose word the
// process id found in one is.
//
// Whoever may write the directory may change its tree, and no one else: root,
// the directory's owner, the members of its group when it is group-writable,
// everyone when it is world-writable. A sticky world-writable directory counts
// as world-writable: everyone may make files there, the very names the tree
// needs among them, so keeping a stranger from its lock would guard nothing.
// A lock file is readable and writable by exactly those users. Not readable by
// the others either: a read lock, which any reader may take, would keep every
// writer's lock out for as long as its reader liked.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace tarvo {

// The mode of a lock file made in this directory: 0600 where only its owner
// writes, 0660 where its group writes too, 0666 where everyone does.
mode_t NewLockFileMode(const struct stat& directory);

// Gives a lock file just made (fd) the mode and group of the directory's
// writers; made by root in another user's directory, it is that user's, so
// that its owner can still take the lock. Best effort: a file that keeps
// another owner or group is only narrower than it should be.
void SuitLockFileToDirectory(int fd, const struct stat& directory);

// True when no one but those who may write the directory can write the file:
// then the process id in it was written by one of them.
bool OnlyWritersWrite(const struct stat& file, const struct stat& directory);

// True when pid (as read from a lock file) is a live process whose user may
// write the directory. Any other number, however it got there, is no holder.
bool IsWriterProcess(long pid, const struct stat& directory);

// What the file is when it is not a plain file of its own ("" when it is one).
std::string NotPlainKind(const struct stat& file);

}  // namespace tarvo
