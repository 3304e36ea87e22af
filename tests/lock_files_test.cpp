// The tree's lock and presence files: made for those who may write the
// directory and no one else, never re-moded, never held by a user who may not
// write the directory, a holder named only when it may change the tree, and a
// lock file that cannot be used named with its fix.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "changes/tree_change.h"
#include "platform/files/posix_file_system.h"
#include "platform/system_log.h"
#include "support/headless.h"
#include "support/tree_tool_run.h"

namespace tarvo::test {
namespace {

constexpr uid_t kStranger = 65534;  // nobody

struct stat StatOf(const std::string& path) {
  struct stat st{};
  ::lstat(path.c_str(), &st);
  return st;
}

mode_t ModeOf(const std::string& path) { return StatOf(path).st_mode & 07777; }

// A process of the user nobody, in dir, that runs a step and keeps what it
// opened until this ends: the step's answer (a byte) is waited for.
class StrangerProcess {
 public:
  StrangerProcess(const std::string& dir, const std::function<char()>& step) {
    int answer[2], release[2];
    if (::pipe(answer) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(answer[0]);
      ::close(release[1]);
      // Entered before the user is dropped to: a directory above may be one it cannot pass through.
      const bool dropped = ::chdir(dir.c_str()) == 0 && ::setgroups(0, nullptr) == 0 && ::setgid(kStranger) == 0 &&
                           ::setuid(kStranger) == 0;
      const char got = dropped ? step() : '!';
      [[maybe_unused]] const ssize_t sent = ::write(answer[1], &got, 1);
      char ignored;
      [[maybe_unused]] const ssize_t ended = ::read(release[0], &ignored, 1);
      ::_exit(0);
    }
    ::close(answer[1]);
    ::close(release[0]);
    release_ = release[1];
    if (::read(answer[0], &answer_, 1) != 1) answer_ = '?';
    ::close(answer[0]);
  }
  ~StrangerProcess() {
    if (pid_ <= 0) return;
    ::close(release_);
    ::waitpid(pid_, nullptr, 0);
  }
  StrangerProcess(const StrangerProcess&) = delete;
  StrangerProcess& operator=(const StrangerProcess&) = delete;

  pid_t pid() const { return pid_; }
  char answer() const { return answer_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  char answer_ = '?';
};

// Opens the file read-only and takes a read lock of it all, as any reader could; the open file is kept.
bool ReadLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct flock all{};
  all.l_type = F_RDLCK;
  all.l_whence = SEEK_SET;
  return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &all) == 0;
}

void WriteId(const std::string& path, const std::string& id) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, id.data(), id.size()), static_cast<ssize_t>(id.size()));
  ::close(fd);
}

TEST(LockFiles, MadeForThoseWhoMayWriteTheDirectoryAndNeverReModed) {
  struct Case {
    mode_t directory, file;
  };
  const mode_t umask_before = ::umask(077);  // the modes are set whatever the umask
  for (const Case& c : {Case{0755, 0600}, Case{0700, 0600}, Case{0775, 0660}, Case{0770, 0660}, Case{01777, 0666},
                        Case{0777, 0666}}) {
    SCOPED_TRACE(std::to_string(c.directory));
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), c.directory), 0);
    PosixFileSystem files(dir.path());
    EXPECT_TRUE(files.LockExclusive(".tarvo-lock").lock);
    EXPECT_TRUE(files.MarkPresence(".tarvo-open").lock);
    EXPECT_EQ(ModeOf(dir.path() + "/.tarvo-lock"), c.file);
    EXPECT_EQ(ModeOf(dir.path() + "/.tarvo-open"), c.file);

    // One found is used as it is, whatever its mode.
    for (const char* name : {".tarvo-lock", ".tarvo-open"}) ::chmod((dir.path() + "/" + name).c_str(), 0640);
    EXPECT_TRUE(files.LockExclusive(".tarvo-lock").lock);
    EXPECT_TRUE(files.MarkPresence(".tarvo-open").lock);
    EXPECT_EQ(ModeOf(dir.path() + "/.tarvo-lock"), 0640u);
    EXPECT_EQ(ModeOf(dir.path() + "/.tarvo-open"), 0640u);
  }
  ::umask(umask_before);
}

// Made by root in another user's directory, the files are that user's, so that it can still lock its tree.
TEST(LockFiles, MadeByRootInAnotherUsersDirectoryTheyAreThatUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root: a directory of another owner takes root";
  TempDir dir;
  ASSERT_EQ(::chown(dir.path().c_str(), kStranger, kStranger), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  PosixFileSystem files(dir.path());
  ASSERT_TRUE(files.LockExclusive(".tarvo-lock").lock);
  ASSERT_TRUE(files.MarkPresence(".tarvo-open").lock);
  for (const char* name : {".tarvo-lock", ".tarvo-open"}) {
    SCOPED_TRACE(name);
    const struct stat st = StatOf(dir.path() + "/" + name);
    EXPECT_EQ(st.st_uid, kStranger);
    EXPECT_EQ(st.st_gid, kStranger);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  // Its owner takes the lock.
  const StrangerProcess owner(dir.path(), [] {
    PosixFileSystem as_owner(".");
    return as_owner.LockExclusive(".tarvo-lock").lock && as_owner.MarkPresence(".tarvo-open").lock ? 'y' : 'n';
  });
  EXPECT_EQ(owner.answer(), 'y');
}

// nobody, who may not write root's directory, gets no lock of it, neither
// through the programs nor by a read lock of its own, whether the files are
// there yet or not; and root's lock is had while nobody still tries.
TEST(LockFiles, AUserWhoMayNotWriteTheDirectoryCannotHoldItsLock) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root: running as another user takes root";
  for (const bool made_before : {false, true}) {
    SCOPED_TRACE(made_before ? "lock files made before" : "no lock files yet");
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    PosixFileSystem files(dir.path());
    if (made_before) {
      ASSERT_TRUE(files.LockExclusive(".tarvo-lock").lock);
      ASSERT_TRUE(files.MarkPresence(".tarvo-open").lock);
    }
    const StrangerProcess stranger(dir.path(), [] {
      PosixFileSystem as_stranger(".");
      const LockAttempt lock = as_stranger.LockExclusive(".tarvo-lock");
      static LockAttempt presence;  // kept, with the read locks' open files, until the process ends
      presence = as_stranger.MarkPresence(".tarvo-open");
      if (lock.lock || presence.lock || ReadLock(".tarvo-lock") || ReadLock(".tarvo-open")) return 'L';
      return lock.error == FileError::kDenied ? 'd' : 'e';
    });
    EXPECT_EQ(stranger.answer(), 'd');
    const LockAttempt root = files.LockExclusive(".tarvo-lock");
    EXPECT_TRUE(root.lock) << static_cast<int>(root.error);
    const LockAttempt presence = files.MarkPresence(".tarvo-open");
    EXPECT_TRUE(presence.lock);
    EXPECT_EQ(presence.holder.process, 0);
  }
}

// The id in a lock file names its holder only when it is a live process of a
// user who may write the directory, written where no one else could write it.
TEST(LockFiles, TheHolderIsNamedOnlyWhenItMayChangeTheTree) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string path = dir.path() + "/.tarvo-lock";
  PosixFileSystem holder(dir.path()), files(dir.path());
  const LockAttempt held = holder.LockExclusive(".tarvo-lock");
  ASSERT_TRUE(held.lock);
  const pid_t reaped = ::fork();
  if (reaped == 0) ::_exit(0);
  ::waitpid(reaped, nullptr, 0);

  struct Case {
    const char* what;
    std::string id;
    long named;
  };
  std::vector<Case> cases = {{"its own id", std::to_string(::getpid()), ::getpid()},
                             {"cut down to process 1", "4294967297", 0},
                             {"no id", "", 0},
                             {"a negative id", "-1", 0},
                             {"a process that ended", std::to_string(reaped), 0}};
  std::unique_ptr<StrangerProcess> stranger;
  if (::geteuid() == 0) {
    stranger = std::make_unique<StrangerProcess>(dir.path(), [] { return 'y'; });
    cases.push_back({"a live process of a user who may not write the directory", std::to_string(stranger->pid()), 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteId(path, c.id);
    const LockAttempt attempt = files.LockExclusive(".tarvo-lock");
    EXPECT_EQ(attempt.error, FileError::kExists);
    EXPECT_EQ(attempt.holder.process, c.named);
    EXPECT_EQ(attempt.holder.file_owner, RunningUserName());
    const std::optional<LockHeld> looked = files.LockHolder(".tarvo-lock");
    ASSERT_TRUE(looked);
    EXPECT_EQ(looked->process, c.named);
  }

  // A live writer's id, in a file that anyone may write (as made before), is no one's word.
  WriteId(path, std::to_string(::getpid()));
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  EXPECT_EQ(files.LockExclusive(".tarvo-lock").holder.process, 0);
  EXPECT_EQ(files.LockHolder(".tarvo-lock")->process, 0);
}

// A reader's read lock (a file readable by others, as made before) is nobody's
// hold: the id a writer left in it is not named, and an editor's mark looks past it.
TEST(LockFiles, AReadLockNamesNoHolder) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  ASSERT_TRUE(files.LockExclusive(".tarvo-lock").lock);  // leaves this process's id in the file
  ASSERT_TRUE(files.MarkPresence(".tarvo-open").lock);
  for (const char* name : {".tarvo-lock", ".tarvo-open"}) ::chmod((dir.path() + "/" + name).c_str(), 0644);
  ASSERT_TRUE(ReadLock(dir.path() + "/.tarvo-lock"));
  const LockAttempt lock = files.LockExclusive(".tarvo-lock");
  EXPECT_EQ(lock.error, FileError::kExists);
  EXPECT_EQ(lock.holder.process, 0);
  EXPECT_FALSE(files.LockHolder(".tarvo-lock"));
  EXPECT_EQ(LockRefusal(lock.holder), "The lock file .tarvo-lock (owned by " + RunningUserName() +
                                          ") is held, but by no program known to change these menus; try again in "
                                          "a moment, and remove the file if it stays held.");

  const int fd = ::open((dir.path() + "/.tarvo-open").c_str(), O_RDONLY | O_CLOEXEC);
  struct flock byte{};
  byte.l_type = F_RDLCK;
  byte.l_whence = SEEK_SET;
  byte.l_start = 1;  // "process 1"
  byte.l_len = 1;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &byte), 0);
  const LockAttempt presence = files.MarkPresence(".tarvo-open");
  EXPECT_TRUE(presence.lock);
  EXPECT_EQ(presence.holder.process, 0);
  ::close(fd);
}

// A lock file that cannot be used is named in the refusal, with the fix; none of them reaches another file.
TEST(LockFiles, OneThatCannotBeUsedIsNamedWithTheFix) {
  struct Case {
    const char* kind;
    std::function<int(const std::string& dir, const std::string& name)> make;
  };
  const std::string kFix = "; remove it, and the next change makes it anew; nothing was changed\n";
  const auto in = [](const std::string& dir, const std::string& name) { return dir + "/" + name; };
  for (const Case& c :
       {Case{"a symbolic link", [&](auto& d, auto& n) { return ::symlink("secret.txt", in(d, n).c_str()); }},
        Case{"a FIFO", [&](auto& d, auto& n) { return ::mkfifo(in(d, n).c_str(), 0600); }},
        Case{"a directory", [&](auto& d, auto& n) { return ::mkdir(in(d, n).c_str(), 0700); }},
        Case{"a file with a second name",
             [&](auto& d, auto& n) { return ::link(in(d, "secret.txt").c_str(), in(d, n).c_str()); }}}) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    dir.Write("secret.txt", "mine");
    ::chmod(in(dir.path(), "secret.txt").c_str(), 0600);
    for (const char* name : {".tarvo-lock", ".tarvo-open"}) ASSERT_EQ(c.make(dir.path(), name), 0);
    PosixFileSystem files(dir.path());
    const LockAttempt lock = files.LockExclusive(".tarvo-lock");
    EXPECT_FALSE(lock.lock);
    EXPECT_EQ(lock.error, FileError::kNotRegular);
    EXPECT_FALSE(files.MarkPresence(".tarvo-open").lock);
    EXPECT_EQ(Tool(dir.path(), {"check", "--repair"}).err,
              std::string("tarvo-tree: cannot lock the menu tree against other programs: .tarvo-lock is ") + c.kind +
                  ", not a plain file of its own" + kFix);
    EXPECT_EQ(dir.Read("secret.txt"), "mine");
    EXPECT_EQ(ModeOf(in(dir.path(), "secret.txt")), 0600u);
  }
}

// The user who may not write the directory is told so, with the lock file's owner.
TEST(LockFiles, AUserWhoMayNotWriteIsToldWhose) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root: running as another user takes root";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  PosixFileSystem files(dir.path());
  ASSERT_TRUE(files.LockExclusive(".tarvo-lock").lock);
  const std::string expected =
      "tarvo-tree: cannot lock the menu tree against other programs: this user may not write .tarvo-lock (owned by " +
      RunningUserName() +
      "); change these menus as a user who may write this directory, or remove the file if this user is one; "
      "nothing was changed\n";
  const StrangerProcess stranger(dir.path(), [&] { return Tool(".", {"check", "--repair"}).err == expected ? 'y' : 'n'; });
  EXPECT_EQ(stranger.answer(), 'y');
}

}  // namespace
}  // namespace tarvo::test
