#include "sync_count.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<long> syncs{0};

}  // namespace

namespace bench {

long SyncsMade() { return syncs.load(); }

}  // namespace bench

// The executable's own definitions come before the C library's: the counted
// call goes on to the kernel unchanged.
extern "C" int fsync(int fd) {
  ++syncs;
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
  ++syncs;
  return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

extern "C" int syncfs(int fd) {
  ++syncs;
  return static_cast<int>(::syscall(SYS_syncfs, fd));
}
