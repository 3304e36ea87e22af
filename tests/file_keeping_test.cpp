// What a save keeps of the file it replaces (owner, group, mode, extended
// attributes and ACLs, symlinks, hard links), and what a read refuses to touch
// (FIFOs, devices, directories under a file's name).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>

#include "support/file_attributes.h"
#include "support/headless.h"

namespace tarvo {
namespace {

struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

using test::AccessAcl;
using test::Attribute;

class KeepingTest : public ::testing::Test {
 protected:
  test::World world;
  FileSystem& files = world.files;
  std::string Path(const std::string& name) { return world.dir.path() + "/" + name; }
  // Nothing of the save's own is left beside the files.
  void ExpectOnly(const test::TempDir& dir, std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.Files(), names);
  }
};

// Runs work in a child process in dir, as user (0: as root), on the file layer
// there; true when it gave true.
bool InChild(const std::string& dir, uid_t user, const std::function<bool(FileSystem&)>& work) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // Entered before the user is dropped to: a directory above it may be one
    // the user cannot pass through (a chroot whose root is a 0700 mktemp
    // directory), and the work is only about this one.
    const bool entered = ::chdir(dir.c_str()) == 0;
    const bool dropped = user == 0 || (::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0);
    PosixFileSystem files(".");
    ::_exit(entered && dropped && work(files) ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(KeepingTest, ASaveKeepsOwnerGroupModeAttributesAndAcl) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root: giving a file another owner takes root";
  world.dir.Write("MAINMENU.VAR", "old");
  const std::string path = Path("MAINMENU.VAR");
  ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  if (::setxattr(path.c_str(), "user.colour", "blue", 4, 0) != 0)
    GTEST_SKIP() << "this file system takes no user attributes: " << std::strerror(errno);
  const std::string acl = AccessAcl();
  const bool with_acl = ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  const struct stat before = Stat(path);

  ASSERT_EQ(files.WriteAtomic("MAINMENU.VAR", "new bytes"), FileError::kNone);
  const struct stat after = Stat(path);
  EXPECT_EQ(world.dir.Read("MAINMENU.VAR"), "new bytes");
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced through a new file, not rewritten";
  EXPECT_EQ(after.st_uid, 1234u);
  EXPECT_EQ(after.st_gid, 5678u);
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
  EXPECT_EQ(Attribute(path, "user.colour"), "blue");
  if (with_acl)
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl);
  else
    std::cout << "[ note ] no POSIX ACLs on this file system; the ACL part was not checked\n";
  ExpectOnly(world.dir, {"MAINMENU.VAR"});
}

// A user who may not give a new file the owner of the old one gets the old file
// rewritten in place, so that it stays its owner's; one they may not write
// (only replace, in their own directory) becomes theirs but keeps its group and mode.
TEST_F(KeepingTest, AUserWhoCannotSetTheOwnerKeepsWhatTheyMay) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root: setting up a file of another owner takes root";
  constexpr uid_t kUser = 65534;
  struct Case {
    const char* name;
    mode_t mode;
    bool in_place;  // else replaced, with the user as owner
  };
  ASSERT_EQ(::chown(world.dir.path().c_str(), kUser, kUser), 0);
  for (const Case& c : {Case{"group-writable", 0664, true}, Case{"only replaceable", 0644, false}}) {
    SCOPED_TRACE(c.name);
    world.dir.Write("D.VAR", "old");
    const std::string path = Path("D.VAR");
    ASSERT_EQ(::chown(path.c_str(), 0, kUser), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const struct stat before = Stat(path);

    ASSERT_TRUE(InChild(world.dir.path(), kUser, [](FileSystem& as_user) {
      return as_user.WriteAtomic("D.VAR", "by the user") == FileError::kNone;
    }));
    const struct stat after = Stat(path);
    EXPECT_EQ(world.dir.Read("D.VAR"), "by the user");
    EXPECT_EQ(after.st_ino == before.st_ino, c.in_place);
    EXPECT_EQ(after.st_uid, c.in_place ? 0u : kUser);
    EXPECT_EQ(after.st_gid, kUser);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    ExpectOnly(world.dir, {"D.VAR"});
    ::unlink(path.c_str());
  }
}

// A file kept aside before its name is written over holds what the file
// holds, so its copy is given the file's owner, group and mode; a user who
// cannot give the group gets a copy only the owner can read.
TEST_F(KeepingTest, AKeptCopyIsNeverReadableByMoreThanTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root: files of other owners take root";
  constexpr uid_t kUser = 65534;
  struct Case {
    const char* who;
    bool as_user;
    gid_t group;
    mode_t mode, copy_mode;
    uid_t copy_owner;
    gid_t copy_group;
  };
  ASSERT_EQ(::chmod(world.dir.path().c_str(), 0777), 0);
  for (const Case& c : {Case{"root", false, 5678, 0640, 0640, kUser, 5678},
                        Case{"root, an odd mode", false, 5678, 0604, 0604, kUser, 5678},
                        Case{"the owner, not in the group", true, 5678, 0640, 0600, kUser, kUser}}) {
    SCOPED_TRACE(c.who);
    world.dir.Write("tarvo.cfg", "passwords");
    ASSERT_EQ(::chown(Path("tarvo.cfg").c_str(), kUser, c.group), 0);
    ASSERT_EQ(::chmod(Path("tarvo.cfg").c_str(), c.mode), 0);
    ASSERT_TRUE(InChild(world.dir.path(), c.as_user ? kUser : 0, [](FileSystem& as_them) {
      return as_them.KeepAside("tarvo.cfg", "tarvo.cfg.bad") == FileError::kNone;
    }));
    const struct stat copy = Stat(Path("tarvo.cfg.bad"));
    EXPECT_EQ(world.dir.Read("tarvo.cfg.bad"), "passwords");
    EXPECT_EQ(copy.st_uid, c.copy_owner);
    EXPECT_EQ(copy.st_gid, c.copy_group);
    EXPECT_EQ(copy.st_mode & 07777, c.copy_mode);
    EXPECT_EQ(Stat(Path("tarvo.cfg")).st_mode & 07777, c.mode) << "the file itself is left as it was";
    ::unlink(Path("tarvo.cfg.bad").c_str());
  }
}

TEST_F(KeepingTest, ASymlinkStaysALinkAndItsTargetGetsTheContent) {
  test::TempDir store;
  store.Write("kept.var", "old");
  struct Case {
    const char* name;
    std::string link_to;  // what the link holds
    std::string target;   // the file it leads to, in store
  };
  ASSERT_EQ(::symlink(store.path().c_str(), Path("store").c_str()), 0);
  for (const Case& c : {Case{"A.VAR", "store/kept.var", "kept.var"},
                        Case{"B.VAR", store.path() + "/kept.var", "kept.var"},
                        Case{"C.VAR", "store/new.var", "new.var"},  // dangling: the save makes the file
                        Case{"E.VAR", "A.VAR", "kept.var"}}) {        // a link to a link
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::symlink(c.link_to.c_str(), Path(c.name).c_str()), 0);
    const std::string bytes = std::string("via ") + c.name;
    ASSERT_EQ(files.WriteAtomic(c.name, bytes), FileError::kNone);
    EXPECT_TRUE(S_ISLNK(Stat(Path(c.name)).st_mode));
    char held[4096];
    const ssize_t n = ::readlink(Path(c.name).c_str(), held, sizeof held);
    EXPECT_EQ(std::string(held, static_cast<size_t>(n > 0 ? n : 0)), c.link_to);
    EXPECT_EQ(store.Read(c.target), bytes);
    EXPECT_EQ(files.Read(c.name), bytes);
  }
  ExpectOnly(store, {"kept.var", "new.var"});
  ExpectOnly(world.dir, {"A.VAR", "B.VAR", "C.VAR", "E.VAR", "store"});
}

TEST_F(KeepingTest, ALinkSomebodyElsePlantedIsNotWrittenThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root: a link of another owner takes root";
  test::TempDir store;
  store.Write("passwd", "precious");
  ASSERT_EQ(::symlink((store.path() + "/passwd").c_str(), Path("MAINMENU.VAR").c_str()), 0);
  ASSERT_EQ(::lchown(Path("MAINMENU.VAR").c_str(), 1234, 1234), 0);
  EXPECT_EQ(files.WriteAtomic("MAINMENU.VAR", "overwritten"), FileError::kDenied);
  EXPECT_EQ(store.Read("passwd"), "precious");
  EXPECT_TRUE(S_ISLNK(Stat(Path("MAINMENU.VAR")).st_mode));
}

TEST_F(KeepingTest, AHardLinkedFileIsRewrittenInPlace) {
  world.dir.Write("D.VAR", "old content");
  ASSERT_EQ(::link(Path("D.VAR").c_str(), Path("other-name").c_str()), 0);
  const struct stat before = Stat(Path("D.VAR"));
  ASSERT_EQ(files.WriteAtomic("D.VAR", "new"), FileError::kNone);
  EXPECT_EQ(Stat(Path("D.VAR")).st_ino, before.st_ino);
  EXPECT_EQ(Stat(Path("D.VAR")).st_nlink, 2u);
  EXPECT_EQ(world.dir.Read("other-name"), "new");
  ExpectOnly(world.dir, {"D.VAR", "other-name"});
}

// A crash in the middle of an in-place rewrite leaves the synced copy of the
// former content beside the file; the next read puts it back.
TEST_F(KeepingTest, AnInPlaceRewriteCutShortIsUndoneByTheNextRead) {
  world.dir.Write("D.VAR", "half writ");
  ASSERT_EQ(::link(Path("D.VAR").c_str(), Path("other-name").c_str()), 0);
  world.dir.Write(".D.VAR.tarvo-keep", "the whole former content");
  EXPECT_EQ(files.Read("D.VAR"), "the whole former content");
  EXPECT_EQ(world.dir.Read("other-name"), "the whole former content");
  ExpectOnly(world.dir, {"D.VAR", "other-name"});
}

// Reads run on a thread of their own, so that a read that blocks fails the test
// instead of hanging it (the FIFO is then opened from here to free it).
std::optional<std::string> ReadWithin(FileSystem& files, const std::string& name, const std::string& fifo) {
  auto read = std::async(std::launch::async, [&] { return files.Read(name); });
  if (read.wait_for(std::chrono::seconds(2)) == std::future_status::timeout) {
    ADD_FAILURE() << name << ": the read blocked";
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  return read.get();
}

TEST_F(KeepingTest, OnlyRegularFilesAreReadOrWrittenOver) {
  ASSERT_EQ(::mkfifo(Path("MAINMENU.VAR").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(Path("D.VAR").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("/dev/zero", Path("E.VAR").c_str()), 0);
  ASSERT_EQ(::symlink("MAINMENU.VAR", Path("F.VAR").c_str()), 0);
  for (const char* name : {"MAINMENU.VAR", "mainmenu.var", "D.VAR", "E.VAR", "F.VAR"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ReadWithin(files, name, Path("MAINMENU.VAR")));
    EXPECT_FALSE(files.ReadStart(name, 66));
    EXPECT_EQ(files.Size(name), std::nullopt);
  }
  for (const char* name : {"MAINMENU.VAR", "D.VAR", "F.VAR"}) {
    EXPECT_EQ(files.WriteAtomic(name, "x"), FileError::kNotRegular)
        << name << ": no file of the user's is replaced by ours";
    EXPECT_EQ(files.CreateEmpty(name), FileError::kNotRegular) << name;
  }
  EXPECT_TRUE(S_ISFIFO(Stat(Path("MAINMENU.VAR")).st_mode));
  EXPECT_TRUE(S_ISDIR(Stat(Path("D.VAR")).st_mode));
  ExpectOnly(world.dir, {"D.VAR", "E.VAR", "F.VAR", "MAINMENU.VAR"});
}

// A regular file swapped for a FIFO behind the name index's back (the directory's
// time put back, as a coarse clock would leave it): the read must still not block.
TEST_F(KeepingTest, AFifoSwappedInUnderAnIndexedNameDoesNotBlockTheRead) {
  world.dir.Write("mainmenu.var", "menu");
  ASSERT_EQ(files.Read("MAINMENU.VAR"), "menu");  // found through the index
  const struct stat dir_before = Stat(world.dir.path());
  ASSERT_EQ(::unlink(Path("mainmenu.var").c_str()), 0);
  ASSERT_EQ(::mkfifo(Path("mainmenu.var").c_str(), 0644), 0);
  const timespec times[2] = {dir_before.st_atim, dir_before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, world.dir.path().c_str(), times, 0), 0);
  EXPECT_FALSE(ReadWithin(files, "MAINMENU.VAR", Path("mainmenu.var")));
}

}  // namespace
}  // namespace tarvo
