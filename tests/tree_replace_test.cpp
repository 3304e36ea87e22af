// tarvo-tree import --force replaces the tree whole: afterwards exactly the
// imported files, each former file that stays keeping what a save keeps; any
// failing step, and a kill at any moment, leaves the former tree or the new one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "changes/tree_change.h"
#include "changes/tree_replace.h"
#include "formats/menu_file.h"
#include "formats/script_file.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"
#include "support/menu_fixture.h"
#include "support/file_attributes.h"
#include "support/tree_tool_run.h"
#include "tree/tree_check.h"
#include "tree/tree_import.h"
#include "tree/tree_tool.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

std::string ReadPath(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WritePath(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

struct stat Lstat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Every entry of the directory (hidden ones too, but for the lock files kept for
// good): its bytes, mode, owner and inode, so that "as it was" means exactly that.
struct Entry {
  std::string bytes;
  mode_t mode;
  uid_t uid;
  gid_t gid;
  ino_t inode;
  bool operator==(const Entry&) const = default;
};
std::map<std::string, Entry> Snapshot(const std::string& dir) {
  std::map<std::string, Entry> entries;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (IsBesideTheTree(name)) continue;
    const struct stat st = Lstat(e.path().string());
    std::string bytes;
    if (S_ISREG(st.st_mode)) bytes = ReadPath(e.path().string());
    entries[name] = Entry{bytes, st.st_mode, st.st_uid, st.st_gid, st.st_ino};
  }
  return entries;
}

std::map<std::string, std::string> Contents(const std::string& dir);

// The former tree: a main menu, a menu, two scripts and the setup.
void WriteFormerTree(const TempDir& dir) {
  dir.Write("MAINMENU.VAR", ChoiceRecord("Former main", 'M'));
  dir.Write("A.VAR", ChoiceRecord("Former A", 'P'));
  dir.Write("AB.SCR", "former script\r\n");
  dir.Write("Z.SCR", "not in the import\r\n");
  dir.Write("tarvo.cfg", std::string(93, 'f'));
  dir.Write("README", "not a tree file");
}

// The imported tree: the two menus rewritten, a menu and a script new, AB and Z gone.
ImportPlan NewPlan() {
  ImportPlan plan;
  plan.files = {{"A.VAR", ChoiceRecord("New A", 'P')},
                {"B.VAR", ChoiceRecord("New B", 'M')},
                {"BA.SCR", "new script\r\n"},
                {"tarvo.cfg", std::string(93, 'n')},
                {"MAINMENU.VAR", ChoiceRecord("New main", 'M')}};
  return plan;
}

const std::vector<std::string> kFormerTreeFiles = {"A.VAR", "AB.SCR", "MAINMENU.VAR", "Z.SCR", "tarvo.cfg"};

TEST(TreeReplaceTest, AfterwardsTheDirectoryHoldsExactlyTheImportedTree) {
  TempDir dir;
  WriteFormerTree(dir);
  PosixFileSystem files(dir.path());
  std::string why;
  int removed = 0;
  ASSERT_TRUE(WriteImport(files, NewPlan(), kFormerTreeFiles, why, &removed)) << why;
  EXPECT_EQ(removed, 2);
  std::map<std::string, std::string> expected = {{"README", "not a tree file"}};
  for (const PlannedFile& file : NewPlan().files) expected[file.name] = file.bytes;
  std::map<std::string, std::string> found;
  for (const std::string& name : dir.Files()) found[name] = dir.Read(name);
  EXPECT_EQ(found, expected) << "nothing of the former tree or of the change's own is left";
  EXPECT_FALSE(FindUnfinishedChange(files).has_value());
}

// What the saves keep, the import keeps: a file that stays is the same file.
TEST(TreeReplaceTest, AReplacedFileKeepsModeAttributesAclSymlinkAndHardLink) {
  TempDir source, dir, store;
  source.Write("MAINMENU.VAR", ChoiceRecord("New main", 'M'));
  source.Write("A.VAR", ChoiceRecord("New A", 'P'));
  source.Write("AB.SCR", "new script\r\n");
  const std::string exported = Tool(source.path(), {"export", "--no-setup"}).out;

  dir.Write("MAINMENU.VAR", ChoiceRecord("Former main", 'M'));
  const std::string main = dir.path() + "/MAINMENU.VAR";
  ASSERT_EQ(::chmod(main.c_str(), 0600), 0);
  const bool with_attribute = ::setxattr(main.c_str(), "user.colour", "blue", 4, 0) == 0;
  store.Write("a.var", ChoiceRecord("Former A", 'P'));
  ASSERT_EQ(::symlink((store.path() + "/a.var").c_str(), (dir.path() + "/A.VAR").c_str()), 0);
  dir.Write("AB.SCR", "former script\r\n");
  ASSERT_EQ(::link((dir.path() + "/AB.SCR").c_str(), (dir.path() + "/ab-link").c_str()), 0);
  const struct stat main_before = Lstat(main), script_before = Lstat(dir.path() + "/AB.SCR");

  const ToolRun run = Tool(dir.path(), {"import", "--force", "-"}, exported);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.Read("MAINMENU.VAR"), source.Read("MAINMENU.VAR"));
  EXPECT_EQ(Lstat(main).st_mode & 07777, 0600u) << "the passwords stay unreadable to others";
  EXPECT_EQ(Lstat(main).st_ino, main_before.st_ino);
  if (with_attribute)
    EXPECT_EQ(Attribute(main, "user.colour"), "blue");
  else
    std::cout << "[ note ] this file system takes no user attributes; that part was not checked\n";
  EXPECT_TRUE(S_ISLNK(Lstat(dir.path() + "/A.VAR").st_mode)) << "the symlink stays a link";
  EXPECT_EQ(store.Read("a.var"), source.Read("A.VAR")) << "the file it leads to holds the new menu";
  EXPECT_EQ(Lstat(dir.path() + "/AB.SCR").st_ino, script_before.st_ino);
  EXPECT_EQ(Lstat(dir.path() + "/AB.SCR").st_nlink, 2u) << "the hard link is kept";
  EXPECT_EQ(dir.Read("ab-link"), "new script\r\n");
}

TEST(TreeReplaceTest, AReplacedFileOfAnotherOwnerKeepsOwnerGroupAndAcl) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file another owner takes root";
  TempDir source, dir;
  source.Write("MAINMENU.VAR", ChoiceRecord("New main", 'M'));
  dir.Write("MAINMENU.VAR", ChoiceRecord("Former main", 'M'));
  const std::string main = dir.path() + "/MAINMENU.VAR";
  ASSERT_EQ(::chown(main.c_str(), 1234, 5678), 0);
  ASSERT_EQ(::chmod(main.c_str(), 0640), 0);
  const std::string acl = AccessAcl();
  const bool with_acl = ::setxattr(main.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;

  const ToolRun run = Tool(dir.path(), {"import", "--force", "-"}, Tool(source.path(), {"export", "--no-setup"}).out);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.Read("MAINMENU.VAR"), source.Read("MAINMENU.VAR"));
  EXPECT_EQ(Lstat(main).st_uid, 1234u);
  EXPECT_EQ(Lstat(main).st_gid, 5678u);
  EXPECT_EQ(Lstat(main).st_mode & 07777, 0640u);
  if (with_acl)
    EXPECT_EQ(Attribute(main, "system.posix_acl_access"), acl);
  else
    std::cout << "[ note ] no POSIX ACLs on this file system; the ACL part was not checked\n";
}

// --- every failing step, through the fault-injecting file layer ---------------

struct FaultCase {
  const char* name;
  std::function<void(FaultyFileSystem&)> arm;
  FileOp op;        // the operation that must have failed
  std::string why;  // what the import says, before "; nothing was changed": the step and the real cause
  bool recreated = false;  // a file went missing and was written back: only the contents are as before
};

// Every failing step, and a failed write says what the file layer said went wrong, not a guess.
TEST(TreeReplaceTest, EveryFailingStepLeavesTheFormerTreeAsItWasAndSaysSo) {
  const std::string kFull = " (the disk is full)";
  const std::string kDenied = " (not permitted: write-protected, or a symbolic link of another user, which writes "
                              "do not follow)";
  const std::vector<FaultCase> cases = {
      {"the keep file cannot be made", [](FaultyFileSystem& f) { f.FailNth(FileOp::kCreateSynced, 1); },
       FileOp::kCreateSynced, "cannot write the change record .tarvo-keep-tree" + kFull},
      {"the journal cannot be made", [](FaultyFileSystem& f) { f.FailNth(FileOp::kCreateSynced, 2); },
       FileOp::kCreateSynced, "cannot write the change record .tarvo-change" + kFull},
      {"the journal is refused",
       [](FaultyFileSystem& f) { f.FailNth(FileOp::kCreateSynced, 2, Fault::kRenameFails); }, FileOp::kCreateSynced,
       "cannot write the change record .tarvo-change (the system refused it)"},
      {"the first new file cannot be written", [](FaultyFileSystem& f) { f.FailNth(FileOp::kCreateUnsynced, 1); },
       FileOp::kCreateUnsynced, "cannot write B.VAR" + kFull},
      {"the second new file is not permitted",
       [](FaultyFileSystem& f) { f.FailNth(FileOp::kCreateUnsynced, 2, Fault::kCannotCreate); },
       FileOp::kCreateUnsynced, "cannot write BA.SCR" + kDenied},
      {"the disk fills up half-way through the first rewrite",
       [](FaultyFileSystem& f) { f.FailNth(FileOp::kRewriteInPlace, 1); }, FileOp::kRewriteInPlace,
       "cannot write A.VAR" + kFull},
      {"the disk fills up in the main menu, the last rewrite",
       [](FaultyFileSystem& f) { f.FailNth(FileOp::kRewriteInPlace, 3); }, FileOp::kRewriteInPlace,
       "cannot write MAINMENU.VAR" + kFull},
      {"a rewrite is not permitted",
       [](FaultyFileSystem& f) { f.FailMatching(FileOp::kRewriteInPlace, "tarvo.cfg", Fault::kCannotCreate); },
       FileOp::kRewriteInPlace, "cannot write tarvo.cfg" + kDenied},
      {"a rewritten file vanishes",
       [](FaultyFileSystem& f) { f.FailMatching(FileOp::kRewriteInPlace, "MAINMENU.VAR", Fault::kFileVanished); },
       FileOp::kRewriteInPlace, "cannot write MAINMENU.VAR (the file is missing)", true},
      {"the sync fails", [](FaultyFileSystem& f) { f.FailNth(FileOp::kSyncFile, 1); }, FileOp::kSyncFile,
       "cannot sync the files to the disk" + kFull},
      {"the first file cannot be put aside", [](FaultyFileSystem& f) { f.FailMatching(FileOp::kRename, "AB.SCR"); },
       FileOp::kRename, "cannot put AB.SCR aside"},
      {"the second file cannot be put aside", [](FaultyFileSystem& f) { f.FailMatching(FileOp::kRename, "Z.SCR"); },
       FileOp::kRename, "cannot put Z.SCR aside"},
      {"the last new file cannot be put in place",
       [](FaultyFileSystem& f) { f.FailMatching(FileOp::kRename, ".tarvo-new-BA.SCR"); }, FileOp::kRename,
       "cannot put BA.SCR in place"},
      {"the journal cannot be marked done", [](FaultyFileSystem& f) { f.FailNth(FileOp::kWriteAtomic, 1); },
       FileOp::kWriteAtomic, "cannot mark the change record .tarvo-change done" + kFull},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFormerTree(dir);
    const auto before = Snapshot(dir.path());
    const auto contents_before = Contents(dir.path());
    PosixFileSystem disk(dir.path());
    FaultyFileSystem files(disk);
    c.arm(files);
    std::string why;
    EXPECT_FALSE(WriteImport(files, NewPlan(), kFormerTreeFiles, why));
    EXPECT_EQ(files.failures(c.op), 1) << "the fault was never met";
    EXPECT_EQ(why, c.why + "; nothing was changed");
    if (c.recreated)
      EXPECT_EQ(Contents(dir.path()), contents_before) << why;
    else
      EXPECT_EQ(Snapshot(dir.path()), before) << why;
  }
}

TEST(TreeReplaceTest, AWriteProtectedFileKeepsTheImportFromHappening) {
  for (const char* name : {"A.VAR", "Z.SCR"}) {  // one that stays, one that would go
    SCOPED_TRACE(name);
    TempDir dir;
    WriteFormerTree(dir);
    ASSERT_EQ(::chmod((dir.path() + "/" + name).c_str(), 0444), 0);
    const auto before = Snapshot(dir.path());
    PosixFileSystem files(dir.path());
    std::string why;
    EXPECT_FALSE(WriteImport(files, NewPlan(), kFormerTreeFiles, why));
    EXPECT_EQ(why, std::string(name) + " is write-protected; nothing was changed");
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

// An import whose undoing failed too: tarvo.cfg half written after A.VAR was,
// and the new files could not be removed again. Its journal stays.
void LeaveAnUnfinishedImport(const TempDir& dir) {
  PosixFileSystem disk(dir.path());
  FaultyFileSystem files(disk);
  files.FailNth(FileOp::kRewriteInPlace, 2);
  files.FailAll(FileOp::kDelete);
  std::string why;
  EXPECT_FALSE(WriteImport(files, NewPlan(), kFormerTreeFiles, why));
  EXPECT_NE(why.find("the import stays unfinished: run tarvo-tree check --repair"), std::string::npos) << why;
  EXPECT_TRUE(dir.Has(".tarvo-change"));
}

// When even the undoing fails, the journal stays, and the next start's repair finishes it.
TEST(TreeReplaceTest, AnUndoThatFailsIsFinishedByTheNextStart) {
  TempDir dir;
  WriteFormerTree(dir);
  const auto before = Snapshot(dir.path());
  LeaveAnUnfinishedImport(dir);
  PosixFileSystem next_start(dir.path());
  EXPECT_EQ(FindUnfinishedChange(next_start), "The interrupted import of a menu tree is unfinished (to undo).");
  EXPECT_EQ(RepairUnfinishedChange(next_start), "The interrupted import of a menu tree was undone.");
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// A replace cut short is told as what it was: an import, a merge, or a
// tarvo-tree move or copy of a choice.
TEST(TreeReplaceTest, AnUnfinishedReplaceIsToldAsTheImportOrMergeItWas) {
  const std::pair<std::string, std::string> kinds[] = {{"import", "import of a menu tree"},
                                                       {"merge", "merge of a menu tree"},
                                                       {"move", "move of a choice to another menu"},
                                                       {"copy", "copy of a choice to another menu"}};
  for (const auto& [what, change] : kinds) {
    SCOPED_TRACE(what);
    TempDir dir;
    WriteFormerTree(dir);
    const auto before = Snapshot(dir.path());
    {
      PosixFileSystem disk(dir.path());
      FaultyFileSystem files(disk);
      files.FailNth(FileOp::kRewriteInPlace, 2);
      files.FailAll(FileOp::kDelete);
      std::string why;
      EXPECT_FALSE(ReplaceTreeFiles(files, {{"A.VAR", ChoiceRecord("New A", 'P'), true}, {"BA.SCR", "new\r\n", false},
                                            {"tarvo.cfg", std::string(93, 'n'), true}},
                                    {"Z.SCR"}, what, why));
      EXPECT_NE(why.find("the " + what + " stays unfinished"), std::string::npos) << why;
    }
    PosixFileSystem next_start(dir.path());
    const std::string told = "The interrupted " + change + " ";
    EXPECT_EQ(FindUnfinishedChange(next_start), told + "is unfinished (to undo).");
    EXPECT_EQ(RepairUnfinishedChange(next_start), told + "was undone.");
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

// A replace that changes no file (an import of the tree as it is) touches nothing: no write, no sync.
TEST(TreeReplaceTest, AReplaceThatChangesNothingWritesNothing) {
  TempDir dir;
  WriteFormerTree(dir);
  {
    PosixFileSystem files(dir.path());
    std::string why;
    ASSERT_TRUE(WriteImport(files, NewPlan(), kFormerTreeFiles, why)) << why;
  }
  const auto before = Snapshot(dir.path());
  PosixFileSystem disk(dir.path());
  FaultyFileSystem files(disk);
  std::vector<RecordedOp> changed;
  files.recorder = &changed;
  std::string why;
  std::vector<std::string> now = {"A.VAR", "B.VAR", "BA.SCR", "MAINMENU.VAR", "tarvo.cfg"};
  ASSERT_TRUE(WriteImport(files, NewPlan(), now, why)) << why;
  // The recorder sees every write, rename, removal and sync that succeeded.
  EXPECT_TRUE(changed.empty()) << changed.size() << " calls changed the directory, the first on " << changed[0].name;
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// While a replace stays unfinished, check --repair keeps what its undoing needs.
TEST(TreeReplaceTest, ARepairThatStaysUnfinishedKeepsTheFormerContents) {
  TempDir dir;
  WriteFormerTree(dir);
  LeaveAnUnfinishedImport(dir);
  // A new file that cannot be removed keeps the undoing from finishing.
  ASSERT_EQ(::chmod((dir.path() + "/.tarvo-new-B.VAR").c_str(), 0444), 0);
  const std::string keep = dir.Read(".tarvo-keep-tree");
  const ToolRun repair = Tool(dir.path(), {"check", "--repair"});
  EXPECT_NE(repair.out.find("The interrupted import of a menu tree stays unfinished: B.VAR"), std::string::npos)
      << repair.out;
  ASSERT_TRUE(dir.Has(".tarvo-keep-tree")) << repair.out;
  EXPECT_EQ(dir.Read(".tarvo-keep-tree"), keep);
  EXPECT_TRUE(dir.Has(".tarvo-change"));
}

// --- journals our programs did not write ---------------------------------------

// The next start refuses the journal: it is set aside, byte for byte, and nothing else changes.
void ExpectOnlyTheJournalSetAside(const TempDir& dir) {
  auto before = Snapshot(dir.path());
  PosixFileSystem next_start(dir.path());
  EXPECT_EQ(RepairUnfinishedChange(next_start),
            "A change record not written by these programs was set aside as .tarvo-change.refused; nothing was "
            "changed.");
  auto after = Snapshot(dir.path());
  EXPECT_EQ(after[".tarvo-change.refused"], before[".tarvo-change"]);
  after.erase(".tarvo-change.refused");
  before.erase(".tarvo-change");
  EXPECT_EQ(after, before);
}

TEST(TreeReplaceTest, AJournalBreakingAnyRuleIsSetAsideAndNothingElseTouched) {
  const std::string keep = "keep\t0\t" + ContentFingerprint("").substr(2) + "\n";
  const std::string head = std::string(kTreeReplaceHeader) + "\n" + keep;
  const std::string new_fp = ContentFingerprint("x");
  struct Case {
    const char* name;
    std::string journal;
  };
  const std::vector<Case> cases = {
      {"an aside of the keyboard file", head + "aside\ttarvo.kbd\nend\n"},
      {"an aside of the program", head + "aside\tTARVO.EXE\nend\n"},
      {"an aside of the journal itself", head + "aside\t.tarvo-change\nend\n"},
      {"a name outside the directory", head + "aside\t../MAINMENU.VAR\nend\n"},
      {"a name of no tree file", head + "add\tREADME\t" + new_fp + "\nend\n"},
      {"a rewrite beyond the keep file", head + "rewrite\tA.VAR\t5\t" + new_fp + "\t" + new_fp + "\nend\n"},
      {"a file named twice", head + "aside\tA.VAR\naside\tA.VAR\nend\n"},
      {"no end", head + "aside\tA.VAR\ncommitted\n"},
      {"no keep line", std::string(kTreeReplaceHeader) + "\naside\tA.VAR\ncommitted\nend\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFormerTree(dir);
    dir.Write("tarvo.kbd", "keys");
    dir.Write(".tarvo-aside-A.VAR", "planted");
    dir.Write(".tarvo-change", c.journal);
    ExpectOnlyTheJournalSetAside(dir);
  }
}

// A sound journal of another user is obeyed in nothing: it stays, for that
// user's own repair to settle, and the line says whose it is.
TEST(TreeReplaceTest, AJournalOfAnotherUserIsNotObeyed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving the journal another owner takes root";
  TempDir dir;
  WriteFormerTree(dir);
  LeaveAnUnfinishedImport(dir);
  ASSERT_EQ(::chown((dir.path() + "/.tarvo-change").c_str(), 1234, 1234), 0);
  const auto before = Snapshot(dir.path());
  PosixFileSystem next_start(dir.path());
  const TreeRepair repair = SettleTreeChange(next_start);
  EXPECT_EQ(repair.line, "The interrupted import of a menu tree stays unfinished: user 1234 made it, and only a "
                         "repair run as 1234 settles it (tarvo-tree check --repair).");
  EXPECT_TRUE(repair.unfinished);
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// --- a real import killed at random moments -----------------------------------

// A main menu of sub-menus A..T, each of twenty script choices. The new variant
// differs in every file's bytes, and its choice T runs a script instead: T.VAR
// and its twenty scripts go, T.SCR comes.
MenuChoices TreeMenu(char variant, bool sub_menus, bool last_is_script) {
  MenuChoices choices;
  for (int n = 1; n <= kChoicesPerMenu; ++n) {
    MenuChoice& c = choices[static_cast<size_t>(n - 1)];
    c.title = std::string(sub_menus ? "Menu " : "Script ") + ChoiceLetter(n) + " " + variant;
    const bool script = !sub_menus || (last_is_script && n == kChoicesPerMenu);
    c.kind = script ? "P" : "M";
    if (script) c.drive = std::string(1, kScriptMarker);
  }
  return choices;
}

void WriteTreeVariant(const std::string& dir, char variant) {
  const bool fresh = variant == 'n';
  WritePath(dir + "/MAINMENU.VAR", PackMenuFile(TreeMenu(variant, true, fresh)));
  for (int m = 1; m <= kChoicesPerMenu; ++m) {
    const std::string menu(1, ChoiceLetter(m));
    if (fresh && m == kChoicesPerMenu) {
      WritePath(dir + "/" + menu + ".SCR", "echo the new script\r\n");
      continue;
    }
    WritePath(dir + "/" + menu + ".VAR", PackMenuFile(TreeMenu(variant, false, false)));
    for (int n = 1; n <= kChoicesPerMenu; ++n) {
      const std::string script = menu + ChoiceLetter(n) + ".SCR";
      WritePath(dir + "/" + script, std::string("echo ") + script + " " + variant + "\r\n");
    }
  }
}

std::map<std::string, std::string> Contents(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& [name, entry] : Snapshot(dir)) files[name] = entry.bytes;
  return files;
}

TEST(TreeReplaceTest, AnImportKilledAtAnyMomentIsFoundWholeAfterTheNextStart) {
  TempDir source, dir;
  WriteTreeVariant(source.path(), 'n');
  const std::string toml = source.path() + "/tree.toml";
  WritePath(toml, Tool(source.path(), {"export", "--no-setup"}).out);
  WriteTreeVariant(dir.path(), 'o');
  const auto old_tree = Contents(dir.path());
  double took_us = 0;
  {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Tool(dir.path(), {"import", "--force", toml}).status, 0);
    took_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }
  const auto new_tree = Contents(dir.path());
  ASSERT_NE(new_tree, old_tree);
  std::mt19937 random(20261231);
  // From before the first step to past a whole import (the child has to start too).
  std::uniform_int_distribution<int> delay_us(100, 100 + static_cast<int>(1.5 * took_us));
  int repaired = 0, at_old = 0, at_new = 0;
  const int rounds = 40;
  // Under a loaded machine every kill may miss the change's window: more
  // rounds, up to a bound, until one lands inside it.
  int round = 0;
  for (; round < rounds || (repaired == 0 && round < 4 * rounds); ++round) {
    if (Contents(dir.path()) != old_tree) {
      fs::remove_all(dir.path());
      fs::create_directory(dir.path());
      WriteTreeVariant(dir.path(), 'o');
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Tool(dir.path(), {"import", "--force", toml});
      pause();
    }
    usleep(static_cast<useconds_t>(delay_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The next start: alternately a program's start-up repair and tarvo-tree check --repair.
    PosixFileSystem files(dir.path());
    if (round % 2 == 0) {
      if (RepairUnfinishedChange(files)) ++repaired;
    } else if (Tool(dir.path(), {"check", "--repair"}).out.find("import") != std::string::npos) {
      ++repaired;
    }
    const auto tree = Contents(dir.path());
    ASSERT_TRUE(tree == old_tree || tree == new_tree)
        << "after kill " << round + 1 << ": " << tree.size() << " files, neither the old nor the new tree: " << ::testing::PrintToString(tree);
    ++(tree == old_tree ? at_old : at_new);
    ASSERT_FALSE(FindUnfinishedChange(files).has_value());
  }
  EXPECT_GT(repaired, 0) << "no kill interrupted an import: the test proved nothing";
  std::printf("[ crash    ] import --force (%.1f ms whole): %d kills, %d repaired, %d old trees, %d new trees\n",
              took_us / 1000, round, repaired, at_old, at_new);
}


// --- a repair blocked by a file in the way ------------------------------------

// A stuck repair names the file in the way (or missing) in its one line and
// touches nothing of it; check --repair moves the file in the way into
// lost+found/ (numbered beside an earlier one) and then settles the import.
TEST(TreeReplaceTest, AFileInTheWayOfTheRepairIsNamedAndCheckRepairMovesItIntoLostAndFound) {
  // The undoing could not put the files aside back: the journal stays, to undo.
  auto undo_stuck = [](FaultyFileSystem& f) {
    f.FailMatching(FileOp::kRename, ".tarvo-new-BA.SCR");
    f.FailMatching(FileOp::kRename, ".tarvo-aside-Z.SCR");
  };
  // The files put aside would not go: the journal stays, committed.
  auto finish_stuck = [](FaultyFileSystem& f) {
    f.FailMatching(FileOp::kDelete, ".tarvo-aside-AB.SCR");
    f.FailMatching(FileOp::kDelete, ".tarvo-aside-Z.SCR");
  };
  struct Case {
    const char* name;
    std::function<void(FaultyFileSystem&)> arm;
    std::function<void(const TempDir&)> since;  // what happened to the tree after the interruption
    std::string line;                           // the start-up repair's
    std::string in_the_way;                     // "": none, the repair is stuck otherwise
    std::string moved;                          // check --repair's line for it
    bool new_tree;                              // the tree after check --repair
  };
  const std::string kStuck = "The interrupted import of a menu tree stays unfinished: ";
  const std::vector<Case> cases = {
      {"a file made under the name of a file put aside", undo_stuck,
       [](const TempDir& d) { d.Write("Z.SCR", "made since"); }, kStuck + "Z.SCR is in the way.", "Z.SCR",
       "moved Z.SCR, which was in the way of the repair, to lost+found/Z.SCR.1", false},
      {"a file made under the name of a new file", undo_stuck,
       [](const TempDir& d) { d.Write("B.VAR", "made since"); }, kStuck + "B.VAR is in the way.", "B.VAR",
       "moved B.VAR, which was in the way of the repair, to lost+found/B.VAR", false},
      {"a file put aside gone missing", undo_stuck,
       [](const TempDir& d) { fs::remove(d.path() + "/.tarvo-aside-Z.SCR"); }, kStuck + "Z.SCR cannot be put back.",
       "", "", false},
      {"a new file whose rename did not persist, a file made under its name", finish_stuck,
       [](const TempDir& d) {
         fs::rename(d.path() + "/B.VAR", d.path() + "/.tarvo-new-B.VAR");
         d.Write("B.VAR", "made since");
       },
       kStuck + "B.VAR is in the way.", "B.VAR", "moved B.VAR, which was in the way of the repair, to lost+found/B.VAR", true},
  };
  std::map<std::string, std::string> new_tree = {{"README", "not a tree file"}};
  for (const PlannedFile& file : NewPlan().files) new_tree[file.name] = file.bytes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFormerTree(dir);
    fs::create_directory(dir.path() + "/lost+found");
    dir.Write("lost+found/Z.SCR", "earlier");
    const auto old_tree = Contents(dir.path());
    {
      PosixFileSystem disk(dir.path());
      FaultyFileSystem files(disk);
      c.arm(files);
      std::string why;
      WriteImport(files, NewPlan(), kFormerTreeFiles, why);
    }
    ASSERT_TRUE(dir.Has(".tarvo-change"));
    c.since(dir);
    PosixFileSystem next_start(dir.path());
    EXPECT_EQ(RepairUnfinishedChange(next_start), c.line);
    ASSERT_TRUE(dir.Has(".tarvo-change")) << "a step not done is never reported done";
    if (!c.in_the_way.empty()) {
      EXPECT_EQ(dir.Read(c.in_the_way), "made since") << "the file in the way stays";
    }
    const ToolRun repair = Tool(dir.path(), {"check", "--repair"});
    if (c.in_the_way.empty()) {
      EXPECT_NE(repair.out.find(c.line.substr(0, c.line.size() - 1)), std::string::npos) << repair.out;
      EXPECT_TRUE(dir.Has(".tarvo-change"));
      continue;
    }
    EXPECT_NE(repair.out.find(c.moved), std::string::npos) << repair.out;
    EXPECT_NE(repair.out.find(std::string("The interrupted import of a menu tree was ") +
                              (c.new_tree ? "completed" : "undone")),
              std::string::npos)
        << repair.out;
    const std::string moved_as = c.moved.substr(c.moved.rfind('/') + 1);
    EXPECT_EQ(dir.Read("lost+found/" + moved_as), "made since");
    EXPECT_EQ(dir.Read("lost+found/Z.SCR"), "earlier");
    // This small tree's choices reach few of its files: the rest went into lost+found/ as orphans.
    auto found = Contents(dir.path());
    for (const auto& [name, bytes] : Contents(dir.path() + "/lost+found")) {
      if (name == moved_as || bytes == "earlier") continue;
      const size_t dot = name.rfind('.');
      const bool numbered = name.find_first_not_of("0123456789", dot + 1) == std::string::npos;
      found[numbered ? name.substr(0, dot) : name] = bytes;
    }
    auto expected = c.new_tree ? new_tree : old_tree;
    found.erase("lost+found");
    expected.erase("lost+found");
    EXPECT_EQ(found, expected);
  }
}

// A file that stays, gone missing while the import is unfinished, comes back from the former contents kept.
TEST(TreeReplaceTest, AFileThatStaysGoneMissingIsWrittenBackByTheUndoing) {
  TempDir dir;
  WriteFormerTree(dir);
  const auto old_tree = Contents(dir.path());
  LeaveAnUnfinishedImport(dir);
  fs::remove(dir.path() + "/A.VAR");
  PosixFileSystem files(dir.path());
  // The new files would not go before; now they do.
  EXPECT_EQ(RepairUnfinishedChange(files), "The interrupted import of a menu tree was undone.");
  EXPECT_EQ(Contents(dir.path()), old_tree);
}


// While a change stays unfinished, or another program's is going on, check
// --repair moves no orphan and removes nothing: an import not yet complete has
// new files nothing else leads to yet.
TEST(TreeReplaceTest, CheckRepairMovesNoOrphanWhileAChangeIsUnfinishedOrGoingOn) {
  TempDir dir;
  WriteFormerTree(dir);
  {
    PosixFileSystem disk(dir.path());
    FaultyFileSystem files(disk);
    files.FailMatching(FileOp::kDelete, ".tarvo-aside-Z.SCR");
    std::string why;
    ASSERT_TRUE(WriteImport(files, NewPlan(), kFormerTreeFiles, why)) << why;
  }
  ASSERT_TRUE(dir.Has(".tarvo-change"));
  ASSERT_EQ(::chmod((dir.path() + "/.tarvo-aside-Z.SCR").c_str(), 0444), 0);  // it will not go
  dir.Write(".tarvo-tmp-MAINMENU.VAR", "a save's temporary");
  const auto before = Contents(dir.path());
  const ToolRun repair = Tool(dir.path(), {"check", "--repair"});
  EXPECT_NE(repair.out.find("The interrupted import of a menu tree stays unfinished: Z.SCR cannot be removed"),
            std::string::npos)
      << repair.out;
  EXPECT_NE(repair.out.find("nothing was moved into lost+found/ or removed"), std::string::npos) << repair.out;
  EXPECT_EQ(Contents(dir.path()), before) << "B.VAR and BA.SCR, new and reached by nothing yet, stay";
  EXPECT_FALSE(fs::exists(dir.path() + "/lost+found"));

  // Another program holds the lock (its change may not have written its journal yet).
  TempDir other;
  WriteFormerTree(other);
  PosixFileSystem files(other.path());
  const TreeLock held = TreeLock::Take(files, 0);
  ASSERT_TRUE(held.held());
  const auto other_before = Contents(other.path());
  PosixDirectory directory(other.path());
  const std::vector<std::string> done = RepairTree(directory, files, TreeLock());
  ASSERT_EQ(done.size(), 2u) << ::testing::PrintToString(done);
  EXPECT_NE(done[0].find(" is changing these menus; try again in a moment."), std::string::npos) << done[0];
  EXPECT_EQ(done[1].rfind("nothing was moved into lost+found/", 0), 0u) << done[1];
  EXPECT_EQ(Contents(other.path()), other_before);
}

}  // namespace
}  // namespace tarvo::test
