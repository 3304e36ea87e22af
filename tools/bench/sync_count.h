// The syncs the program asks of the disk, counted where they are made: the
// bench defines fsync, fdatasync and syncfs itself, so every call of them in
// the project's file code lands here first and then in the kernel.
#pragma once

namespace bench {

// Syncs (fsync, fdatasync, syncfs) made since the program started.
long SyncsMade();

}  // namespace bench
