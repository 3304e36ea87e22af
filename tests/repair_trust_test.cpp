// Whose records a repair acts on, and what it writes: only the running user's
// own journal and keep file, never through a symlink, and only the files the
// change itself wrote. Planted records that once made the repair write chosen
// bytes into a file outside the tree (as root, into a file of root's) leave
// that file byte for byte as it was.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "changes/tree_change.h"
#include "changes/tree_replace.h"
#include "support/headless.h"
#include "support/tree_tool_run.h"

namespace tarvo::test {
namespace {

const std::string kPlanted = "root::0:0:PWNED:/root:/bin/sh\n";
const std::string kVictim = "root:x:0:0:root:/root:/bin/bash\n";

std::string Hex(const std::string& bytes) {
  std::string hex;
  char pair[3];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", c);
    hex += pair;
  }
  return hex;
}

// A delete of choice A whose menu save did not reach the disk: the repair would write content into the menu.
std::string DeleteJournal(const std::string& content) {
  return "tarvo tree change 1\nwhat\tdeletion of choice A in MAINMENU.VAR\nmenu\tMAINMENU.VAR\nbefore\t" +
         ContentFingerprint("the menu before") + "\nafter\t" + ContentFingerprint(content) + "\ncontent\t" +
         Hex(content) + "\naside\tA.VAR\t.tarvo-aside-A.VAR\nend\n";
}

// An import not committed whose undoing would write the keep file's bytes back into tarvo.cfg.
std::string ReplaceJournal(const std::string& identity = "") {
  return std::string(kTreeReplaceHeader) + "\nkeep\t" + ContentFingerprint(kPlanted) + "\nrewrite\ttarvo.cfg\t0\t" +
         ContentFingerprint(kPlanted) + "\t" + ContentFingerprint("new setup") + (identity.empty() ? "" : "\t" + identity) +
         "\nend\n";
}

void Symlink(const std::string& target, const std::string& link) {
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

struct Victim {
  TempDir dir;
  std::string path = dir.path() + "/passwd";
  Victim() { dir.Write("passwd", kVictim); }
  bool Untouched() const { return dir.Read("passwd") == kVictim; }
};

// --- the running user's own journal: a name it would write has become a link ---

TEST(RepairTrust, ANameTheChangeWroteThatIsALinkNowIsNotWrittenThrough) {
  struct Case {
    const char* name;
    std::string journal;
    const char* file;  // the tree's name for the victim
    bool hard_link;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"a delete's menu became a symlink", DeleteJournal(std::string(25, 'P')), "MAINMENU.VAR", false,
       "The interrupted deletion of choice A in MAINMENU.VAR stays unfinished: MAINMENU.VAR is a symbolic link, "
       "which the repair does not write through."},
      {"an import's file that stays became a symlink", ReplaceJournal(), "tarvo.cfg", false,
       "The interrupted import of a menu tree stays unfinished: tarvo.cfg is a symbolic link, which the repair does "
       "not write through."},
      {"an import's file that stays became a second name of another file", ReplaceJournal("1:1"), "tarvo.cfg", true,
       "The interrupted import of a menu tree stays unfinished: tarvo.cfg is not the file the change wrote, and has "
       "other names too."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Victim victim;
    TempDir dir;
    dir.Write(".tarvo-aside-A.VAR", "put aside");
    dir.Write(".tarvo-keep-tree", kPlanted);
    dir.Write(std::string(kTreeChangeJournal), c.journal);
    const std::string at = dir.path() + "/" + c.file;
    if (c.hard_link)
      ASSERT_EQ(::link(victim.path.c_str(), at.c_str()), 0);
    else
      Symlink(victim.path, at);
    PosixFileSystem files(dir.path());
    const TreeRepair repair = SettleTreeChange(files);
    EXPECT_EQ(repair.line, c.line);
    EXPECT_TRUE(repair.unfinished);
    EXPECT_TRUE(victim.Untouched());
    EXPECT_EQ(dir.Read(std::string(kTreeChangeJournal)), c.journal) << "the change stays for a later repair";
  }
}

// The same import, its file back as the change left it, is undone: the rule stops only what it must.
TEST(RepairTrust, TheSameImportWithItsOwnFileIsUndone) {
  TempDir dir;
  dir.Write(".tarvo-keep-tree", kPlanted);
  dir.Write("tarvo.cfg", "new setup");
  dir.Write(std::string(kTreeChangeJournal), ReplaceJournal());
  PosixFileSystem files(dir.path());
  EXPECT_EQ(SettleTreeChange(files).line, "The interrupted import of a menu tree was undone.");
  EXPECT_EQ(dir.Read("tarvo.cfg"), kPlanted);
}

// A journal that is a symlink, even to a sound journal of the running user's, is never read as one.
TEST(RepairTrust, AJournalThatIsASymlinkIsSetAsideUnread) {
  TempDir dir, elsewhere;
  const std::string menu_now = "a menu saved since, neither old nor new";
  dir.Write("MAINMENU.VAR", menu_now);
  dir.Write(".tarvo-aside-A.VAR", "put aside");
  elsewhere.Write("journal", DeleteJournal(kPlanted));
  Symlink(elsewhere.path() + "/journal", dir.path() + "/" + std::string(kTreeChangeJournal));
  PosixFileSystem files(dir.path());
  EXPECT_EQ(RepairOutcome(files), JournalOutcome::kSetsAside);
  EXPECT_EQ(SettleTreeChange(files).line,
            "A change record not written by these programs was set aside as .tarvo-change.refused; nothing was "
            "changed.");
  EXPECT_EQ(dir.Read("MAINMENU.VAR"), menu_now) << "the journal's content was not written";
  struct stat st;
  ASSERT_EQ(::lstat((dir.path() + "/.tarvo-change.refused").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself was set aside";
  EXPECT_EQ(elsewhere.Read("journal"), DeleteJournal(kPlanted));
}

// --- records another user planted, found by root ---------------------------

// A tree directory of user nobody's, with root's file beside it. Made only as root (check ok()).
struct ForeignTree {
  ForeignTree() {
    const struct passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody) return;
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    ok = ::chown(dir.path().c_str(), uid, gid) == 0;
  }
  // A file of the tree, or a link made by ln -s, nobody's.
  void Plant(const std::string& name, const std::string& bytes) {
    dir.Write(name, bytes);
    Give(name);
  }
  void PlantLink(const std::string& name, const std::string& target) {
    Symlink(target, dir.path() + "/" + name);
    Give(name);
  }
  void Give(const std::string& name) { EXPECT_EQ(::lchown((dir.path() + "/" + name).c_str(), uid, gid), 0); }

  bool ok = false;
  uid_t uid = 0;
  gid_t gid = 0;
  TempDir dir;
  Victim victim;
};

const char* const kNeedsRoot = "giving files another owner takes root (and a user nobody)";

// Root starting a program there, or running check --repair: the change stays theirs, root's file as it was.
TEST(RepairTrust, AnotherUsersJournalThroughTheirLinkLeavesRootsFileAsItWas) {
  if (!ForeignTree().ok) GTEST_SKIP() << kNeedsRoot;
  struct Case {
    const char* name;
    const char* file;
    std::string journal;
    std::string what;
  };
  const std::vector<Case> cases = {
      {"an import's journal and keep file", "tarvo.cfg", ReplaceJournal(), "import of a menu tree"},
      {"a delete's journal", "MAINMENU.VAR", DeleteJournal(std::string(25, 'P')),
       "deletion of choice A in MAINMENU.VAR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForeignTree tree;
    tree.PlantLink(c.file, tree.victim.path);
    tree.Plant(".tarvo-keep-tree", kPlanted);
    tree.Plant(".tarvo-aside-A.VAR", "put aside");
    tree.Plant(std::string(kTreeChangeJournal), c.journal);
    const std::string theirs = ": user nobody made it, and only a repair run as nobody settles it (tarvo-tree check --repair)";
    PosixFileSystem files(tree.dir.path());
    EXPECT_EQ(FindUnfinishedChange(files), "The interrupted " + c.what + " is unfinished" + theirs + ".");
    EXPECT_EQ(RepairOutcome(files), JournalOutcome::kLeaves);
    const TreeRepair repair = SettleTreeChange(files);
    EXPECT_EQ(repair.line, "The interrupted " + c.what + " stays unfinished" + theirs + ".");
    EXPECT_TRUE(repair.unfinished);

    const ToolRun check = Tool(tree.dir.path(), {"check"});
    EXPECT_NE(check.out.find(".tarvo-change: The interrupted " + c.what + " is unfinished" + theirs + "\n"),
              std::string::npos)
        << check.out << "(--repair is promised nothing)";
    const ToolRun fixing = Tool(tree.dir.path(), {"check", "--repair"});
    EXPECT_NE(fixing.out.find("stays unfinished" + theirs), std::string::npos) << fixing.out;
    EXPECT_TRUE(tree.victim.Untouched());
    EXPECT_EQ(tree.dir.Read(std::string(kTreeChangeJournal)), c.journal);
    EXPECT_EQ(tree.dir.Read(".tarvo-keep-tree"), kPlanted);
  }
}

// A file another user put aside is not taken back into the tree by root's repair.
TEST(RepairTrust, AnotherUsersFilePutAsideIsKept) {
  ForeignTree tree;
  if (!tree.ok) GTEST_SKIP() << kNeedsRoot;
  tree.Plant(".tarvo-aside-B.VAR", "theirs");
  PosixFileSystem files(tree.dir.path());
  EXPECT_EQ(SettleTreeChange(files).line, ".tarvo-aside-B.VAR is kept: it is user nobody's.");
  EXPECT_FALSE(tree.dir.Has("B.VAR"));
  const ToolRun check = Tool(tree.dir.path(), {"check"});
  EXPECT_NE(check.out.find(".tarvo-aside-B.VAR: put aside by an interrupted move or delete, but not this user's own "
                           "file; --repair leaves it"),
            std::string::npos)
      << check.out;
}

// What user nobody finds, run in a child process: the line, and what their repair would do.
std::string AsNobody(const std::string& dir) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    const struct passwd* nobody = ::getpwnam("nobody");
    if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(1);
    PosixFileSystem files(dir);
    const std::string said = FindUnfinishedChange(files).value_or("nothing") +
                             (RepairOutcome(files) == JournalOutcome::kLeaves ? " [left]" : " [acted on]");
    ::_exit(::write(out[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1);
  }
  ::close(out[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return said;
}

// In a shared sticky directory another user's record cannot be set aside by
// this one, nor read when it is theirs alone: no repair is promised.
TEST(RepairTrust, AJournalThisUserCannotSetAsideOrReadIsToldSo) {
  if (!ForeignTree().ok) GTEST_SKIP() << kNeedsRoot;
  struct Case {
    const char* name;
    mode_t mode;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"not a journal", 0644,
       "An unreadable change record .tarvo-change is left, and this user cannot set it aside: user 1234 or root "
       "can remove it. [left]"},
      {"unreadable to others", 0600,
       "The interrupted change of these menus is unfinished: user 1234 made it, and only a repair run as 1234 "
       "settles it (tarvo-tree check --repair). [left]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForeignTree tree;
    ASSERT_EQ(::chown(tree.dir.path().c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(tree.dir.path().c_str(), 01777), 0);
    const std::string journal = tree.dir.path() + "/" + std::string(kTreeChangeJournal);
    tree.dir.Write(std::string(kTreeChangeJournal), "not a journal\n");
    ASSERT_EQ(::chown(journal.c_str(), 1234, 1234), 0);
    ASSERT_EQ(::chmod(journal.c_str(), c.mode), 0);
    EXPECT_EQ(AsNobody(tree.dir.path()), c.said);
  }
  // Root can: its repair sets it aside.
  ForeignTree tree;
  tree.dir.Write(std::string(kTreeChangeJournal), "not a journal\n");
  ASSERT_EQ(::chown((tree.dir.path() + "/.tarvo-change").c_str(), 1234, 1234), 0);
  PosixFileSystem files(tree.dir.path());
  EXPECT_EQ(RepairOutcome(files), JournalOutcome::kSetsAside);
}

}  // namespace
}  // namespace tarvo::test
