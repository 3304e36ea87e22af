/*
 * Checks the rules for DOS file names and wildcards, then the file layer over a real temporary
 * directory: looking up, listing, reading, writing, deleting, renaming and syncing. Files are
 * mostly set up and inspected through the test directory itself, past the layer, so that the
 * layer's answers are compared with what is really there. The later tests are about the layer's
 * index of names, which has to keep up both with changes made through the layer and with changes
 * made behind its back. One of them runs two layers over the same directory, one with a limited
 * index, and expects equal answers from both.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "formats/own_names.h"
#include "platform/dos_names.h"
#include "support/headless.h"

namespace tarvo {
namespace {

// A drive is one letter before the colon, so Z:X passes while 1:X and AB:X do not. The last part
// must be a name with something before its dot, which rules out a path ending in a backslash and
// .VAR, and a directory part with a dot, as in DIR.X\A.VAR, is refused. Bytes above the printable
// ASCII range are allowed, control bytes such as 0x1F are not.
TEST(ValidFileName, Rules) {
  struct Case { const char* name; bool valid; };
  for (Case c : {Case{"MAINMENU.VAR", true}, Case{"C:\\MENUS\\A.VAR", true}, Case{"Z:X", true},
                 Case{"z:X", true}, Case{"D\xAF.VAR", true}, Case{"", false},
                 Case{"C:\\MENUS\\", false}, Case{"A..VAR", false}, Case{".VAR", false},
                 Case{"DIR.X\\A.VAR", false}, Case{"AB:X", false}, Case{"A B", false},
                 Case{"1:X", false}, Case{"A:", false}, Case{"A\\\\B", false}, Case{"A\\.B", false},
                 Case{"A:.B", false}, Case{"A\"B", false}, Case{"A/B", false}, Case{"A*", false},
                 Case{"A?", false}, Case{"A|B", false}, Case{"A<B", false}, Case{"A+B", false},
                 Case{"A=B", false}, Case{"A;B", false}, Case{"A,B", false}, Case{"A[B]", false},
                 Case{"\x7F", true}, Case{"A\x1F", false}}) {
    EXPECT_EQ(ValidFileName(c.name), c.valid) << c.name;
  }
}

// Name and extension are matched apart, so * alone takes NOEXT but not A.TXT. A ? at the end of a
// part may also stand for nothing: C?.VAR takes C.VAR and CA.VAR but not CAB.VAR. Names that do
// not fit eight and three characters, such as LONGFILENAME.VAR, or that have a second dot, match
// no pattern tried here, not even *.VAR.
TEST(DosWildcardMatch, EightDotThreeRules) {
  struct Case { const char* pattern; const char* name; bool match; };
  for (Case c : {Case{"C*.VAR", "C.VAR", true}, Case{"C*.VAR", "ca.var", true},
                 Case{"C*.VAR", "CAB.VAR", true}, Case{"C*.VAR", "D.VAR", false},
                 Case{"C*.VAR", "C.SCR", false}, Case{"C?.VAR", "CA.VAR", true},
                 Case{"C?.VAR", "C.VAR", true}, Case{"C?.VAR", "CAB.VAR", false},
                 Case{"*.*", "README.TXT", true}, Case{"*.VAR", "LONGFILENAME.VAR", false},
                 Case{"*.VAR", "A.B.VAR", false}, Case{"D*.VAR", "DATA.VAR", true},
                 Case{"MAINMENU.VAR", "mainmenu.var", true}, Case{"*", "NOEXT", true},
                 Case{"*", "A.TXT", false}}) {
    EXPECT_EQ(DosWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

class FilesTest : public ::testing::Test {
 protected:
  // Must stay declared before files: members are initialised in this order, and files is bound to
  // a part of world.
  test::World world;
  FileSystem& files = world.files;
};

TEST_F(FilesTest, NamesAreLookedUpCaseInsensitively) {
  world.dir.Write("d.var", "abc");
  EXPECT_TRUE(files.Exists("D.VAR"));
  EXPECT_EQ(files.Size("D.var"), 3);
  EXPECT_EQ(files.Read("D.VAR"), "abc");
  EXPECT_FALSE(files.Exists(""));
  // An empty name counts as a file that is not there; Size tells that apart from an empty file by
  // giving no value instead of 0.
  EXPECT_EQ(files.Size(""), std::nullopt);
  EXPECT_EQ(files.Size("E.VAR"), std::nullopt);
  EXPECT_FALSE(files.Exists(std::string(65, 'A')));
}

TEST_F(FilesTest, DirectoriesDoNotCount) {
  ::mkdir((world.dir.path() + "/SUB.VAR").c_str(), 0755);
  // The directory's name fits both the lookup and the wildcard, so only a check of what kind of
  // entry it is can keep it out.
  EXPECT_FALSE(files.Exists("SUB.VAR"));
  EXPECT_TRUE(files.List("*.VAR").empty());
}

TEST_F(FilesTest, ListMatchesWildcards) {
  for (const char* n : {"C.VAR", "CA.VAR", "cb.var", "C.SCR", "D.VAR", "DATA.VAR"}) world.dir.Write(n, "");
  auto names = files.List("C*.VAR");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"C.VAR", "CA.VAR", "cb.var"}));
}

TEST_F(FilesTest, WriteAtomicReplacesWholeAndKeepsStoredName) {
  world.dir.Write("d.var", "old contents");
  // The lookup finds d.var for D.VAR, and the new contents must go under that stored spelling;
  // writing to the name as given would leave two files that differ only in letter case. A file
  // that is new, like E.VAR below, takes the name as given.
  ASSERT_EQ(files.WriteAtomic("D.VAR", "new"), FileError::kNone);
  EXPECT_EQ(world.dir.Read("d.var"), "new");
  EXPECT_FALSE(world.dir.Has("D.VAR"));
  ASSERT_EQ(files.WriteAtomic("E.VAR", "e"), FileError::kNone);
  EXPECT_EQ(world.dir.Files(), (std::vector<std::string>{"E.VAR", "d.var"})) << "no temporary file left";
}

// What must be durable before a write (a change's history entry) that cannot
// be made so stops the write, whichever way the file would be written.
TEST_F(FilesTest, AWriteWhoseFirstSyncFailsLeavesTheFormerFile) {
  world.dir.Write("D.VAR", "old contents");
  world.dir.Write("LINKED.VAR", "linked old");
  // A second hard link makes LINKED.VAR the other kind of write: putting a new file in its place
  // by a rename would leave SECOND.VAR with the old contents.
  ASSERT_EQ(::link((world.dir.path() + "/LINKED.VAR").c_str(), (world.dir.path() + "/SECOND.VAR").c_str()), 0);
  // The file named here does not exist, so syncing it first has to fail.
  const SyncFirst missing{{world.dir.path() + "/.gone"}, world.dir.path()};
  for (const char* name : {"D.VAR", "LINKED.VAR"}) {
    const std::string before = world.dir.Read(name);
    EXPECT_NE(files.WriteAtomic(name, "new", missing), FileError::kNone) << name;
    EXPECT_EQ(world.dir.Read(name), before) << name;
  }
  EXPECT_EQ(world.dir.Files(), (std::vector<std::string>{"D.VAR", "LINKED.VAR", "SECOND.VAR"}))
      << "no temporary file or copy left";
  world.dir.Write(".entry", "entry");
  // The same write with an entry that does exist goes through, which shows that the missing file
  // stopped the earlier ones and not the mere presence of something to sync.
  ASSERT_EQ(files.WriteAtomic("D.VAR", "new", {{world.dir.path() + "/.entry"}, world.dir.path()}), FileError::kNone);
  EXPECT_EQ(world.dir.Read("D.VAR"), "new");
}

TEST_F(FilesTest, ReadOnlyFileIsNeitherReplacedNorDeleted) {
  world.dir.Write("tarvo.cfg", "before");
  ::chmod((world.dir.path() + "/tarvo.cfg").c_str(), 0444);
  // On POSIX, replacing or removing a file by name needs write permission on the directory only,
  // so the mode 0444 would not stop either call; the layer itself has to look at it and refuse.
  EXPECT_EQ(files.WriteAtomic("tarvo.cfg", "after"), FileError::kDenied);
  EXPECT_EQ(world.dir.Read("tarvo.cfg"), "before");
  EXPECT_EQ(files.Delete("tarvo.cfg"), FileError::kDenied);
  EXPECT_TRUE(world.dir.Has("tarvo.cfg"));
}

TEST_F(FilesTest, DeleteAndRenameResults) {
  EXPECT_EQ(files.Delete("MISSING.VAR"), FileError::kNotFound);
  EXPECT_EQ(files.Delete(""), FileError::kNotFound);
  world.dir.Write("c.var", "1");
  world.dir.Write("F.VAR", "2");
  EXPECT_EQ(files.Rename("C.VAR", "F.VAR"), FileError::kExists);
  // An empty name is kBadName as the new name, but kNotFound where an existing file is asked for,
  // as in the Delete above.
  EXPECT_EQ(files.Rename("C.VAR", ""), FileError::kBadName);
  EXPECT_EQ(files.Rename("X.VAR", "Y.VAR"), FileError::kNotFound);
  EXPECT_EQ(files.Rename("C.VAR", "G.VAR"), FileError::kNone);
  EXPECT_EQ(world.dir.Read("G.VAR"), "1");
  EXPECT_EQ(files.Delete("g.var"), FileError::kNone);
  EXPECT_FALSE(files.Exists("G.VAR"));
}

// A few files are synced each, many through one sync of the file system:
// either way a name that is not there (or not in the directory) is told.
TEST_F(FilesTest, SyncFilesTellsAMissingFileHoweverManyAreSynced) {
  for (const size_t count : {size_t{3}, size_t{300}}) {
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
      names.push_back("F" + std::to_string(i) + ".SCR");
      world.dir.Write(names.back(), "line\r\n");
    }
    EXPECT_EQ(files.SyncFiles(names), FileError::kNone) << count;
    for (const std::string& stranger : {std::string("GONE.SCR"), std::string("../F0.SCR")}) {
      std::vector<std::string> with = names;
      // The stranger goes in second place, so a check of only the first or the last name would
      // miss it. For ../F0.SCR a file of that last part does exist in the directory, so dropping
      // the path would wrongly find it.
      with.insert(with.begin() + 1, stranger);
      EXPECT_EQ(files.SyncFiles(with), FileError::kNotFound) << count << " with " << stranger;
    }
  }
}

TEST_F(FilesTest, NoNameReachesOutsideTheDirectory) {
  test::TempDir outside;
  outside.Write("SECRET.VAR", "x");
  // Builds a relative path to the other temporary directory: if that is /tmp/x, this gives
  // ../x/SECRET.VAR. It reaches the real file only when both directories have the same parent.
  const std::string escape = "../" + outside.path().substr(outside.path().rfind('/') + 1) + "/SECRET.VAR";
  for (const std::string& name : {escape, outside.path() + "/SECRET.VAR", std::string(".."), std::string("/"),
                                  std::string("A/B"), std::string("\\X"), std::string("C:X")}) {
    EXPECT_FALSE(files.Exists(name)) << name;
    EXPECT_FALSE(files.Read(name)) << name;
    // The error depends on the part the name plays: a name to be written or created is kBadName,
    // one that should already exist is kNotFound. Rename shows both, here for its old name and
    // further down for its new one.
    EXPECT_EQ(files.WriteAtomic(name, "y"), FileError::kBadName) << name;
    EXPECT_EQ(files.Delete(name), FileError::kNotFound) << name;
    EXPECT_EQ(files.Rename(name, "Z.VAR"), FileError::kNotFound) << name;
    EXPECT_EQ(files.CreateEmpty(name), FileError::kBadName) << name;
  }
  world.dir.Write("MINE.VAR", "m");
  EXPECT_EQ(files.Rename("MINE.VAR", escape), FileError::kBadName);
  EXPECT_EQ(outside.Read("SECRET.VAR"), "x");
  EXPECT_TRUE(world.dir.Has("MINE.VAR"));
}

TEST_F(FilesTest, WritableProbeLeavesNothing) {
  EXPECT_EQ(files.Writable(), FileError::kNone);
  EXPECT_TRUE(world.dir.Files().empty());
}

}  // namespace
}  // namespace tarvo

namespace tarvo {
namespace {

// Lookups that miss the exact name go through an index of the directory; it must
// follow the program's own changes and notice other people's.
TEST_F(FilesTest, CaseInsensitiveLookupsFollowEveryChange) {
  // Every lookup below differs in letter case from the stored name, so none is answered by the
  // exact name alone.
  world.dir.Write("ab.var", "1");
  EXPECT_TRUE(files.Exists("AB.VAR"));
  ASSERT_EQ(files.Rename("AB.VAR", "cd.Var"), FileError::kNone);
  EXPECT_FALSE(files.Exists("AB.VAR"));
  EXPECT_TRUE(files.Exists("CD.VAR"));
  ASSERT_EQ(files.WriteAtomic("ef.Scr", "2"), FileError::kNone);
  EXPECT_EQ(files.Read("EF.SCR"), "2");
  ASSERT_EQ(files.Delete("CD.VAR"), FileError::kNone);
  EXPECT_FALSE(files.Exists("cd.var"));
  ASSERT_EQ(files.CreateEmpty("gh.Var"), FileError::kNone);
  EXPECT_TRUE(files.Exists("GH.VAR"));

  // Someone else's changes, a moment later (directory times are coarse).
  ::usleep(30000);
  world.dir.Write("ij.var", "3");
  EXPECT_TRUE(files.Exists("IJ.VAR"));
  // Removed past the layer, so an index that was not read again would still offer gh.Var.
  std::remove((world.dir.path() + "/gh.Var").c_str());
  EXPECT_FALSE(files.Exists("GH.VAR"));
}

}  // namespace
}  // namespace tarvo

namespace tarvo {
namespace {

// The index of a program's file layer keeps only the names the programs ask
// after; every name is still found, the others by reading the directory.
TEST(IndexScope, EveryLookupGivesWhatTheWholeIndexGives) {
  test::TempDir dir;
  for (const char* name : {"mainmenu.var", "Dc.Scr", "TARVO.cfg", "tarvo.KBD", "Tarvo.Exe", ".tarvo-change",
                           ".Tarvo-aside-C.VAR", "notes.txt", "NOTES.TXT2", "readme", ".profile", "a.var.bak"})
    dir.Write(name, "x");
  PosixFileSystem whole(dir.path());
  PosixFileSystem scoped(dir.path(), OwnFileNames());
  // Asks both layers the same questions. The one called whole makes no changes itself, so what
  // scoped renames, writes or deletes reaches it as someone else's change. Lists are sorted before
  // they are compared, hidden ones are compared as they come.
  auto same = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const char* name : {"MAINMENU.VAR", "dc.scr", "tarvo.cfg", "TARVO.KBD", "TARVO.EXE", "NOTES.TXT",
                             "notes.txt2", "README", "A.VAR.BAK", "GONE.VAR", "gone.txt", "tarvo.tmp"}) {
      EXPECT_EQ(scoped.Exists(name), whole.Exists(name)) << name;
      EXPECT_EQ(scoped.PathOf(name), whole.PathOf(name)) << name;
    }
    auto sorted = [](std::vector<std::string> names) {
      std::sort(names.begin(), names.end());
      return names;
    };
    for (const char* pattern : {"*.VAR", "D*.SCR", "*.TXT", "N*.*", "*.*", "*", "?ARVO.EXE", "*.T?T"})
      EXPECT_EQ(sorted(scoped.List(pattern)), sorted(whole.List(pattern))) << pattern;
    for (const char* prefix : {".", ".tarvo-", ".tarvo-aside-", ".pro", ".Tarvo-"})
      EXPECT_EQ(scoped.ListHidden(prefix), whole.ListHidden(prefix)) << prefix;
  };
  same("as found");
  ASSERT_EQ(scoped.Rename("NOTES.TXT", "todo.txt"), FileError::kNone);
  ASSERT_EQ(scoped.Rename("readme", "ab.var"), FileError::kNone);
  ASSERT_EQ(scoped.WriteAtomic("new.doc", "y"), FileError::kNone);
  ASSERT_EQ(scoped.Delete("Dc.Scr"), FileError::kNone);
  EXPECT_EQ(scoped.Rename("ab.var", "TODO.TXT"), FileError::kExists) << "a clash outside the index is seen";
  EXPECT_EQ(scoped.RenameEach({{"ab.var", "todo.TXT"}}), 0u) << "in a batch too";
  same("after changes of its own");
  ::usleep(30000);
  // Neither name is among those looked up one by one in same; they show in its listings, late.var
  // under *.VAR and LATE.TXT under *.TXT.
  dir.Write("late.var", "z");
  dir.Write("LATE.TXT", "z");
  same("after someone else's");
}

TEST_F(FilesTest, AHugeFileIsNotReadWholeButItsStartIs) {
  world.dir.Write("MAINMENU.VAR", "start");
  // Lengthens the file to one byte over the limit; truncate fills the added part with zero bytes,
  // which is where the two zeros read after "start" come from.
  ASSERT_EQ(::truncate((world.dir.path() + "/MAINMENU.VAR").c_str(), static_cast<off_t>(kLargestFileRead) + 1), 0);
  EXPECT_FALSE(files.Read("MAINMENU.VAR")) << "larger than any file of the menu system";
  EXPECT_EQ(files.ReadStart("MAINMENU.VAR", 5), "start");
  // The length is given because a string built from the literal alone would end at the first zero
  // byte.
  EXPECT_EQ(files.ReadStart("MAINMENU.VAR", 7), std::string("start\0\0", 7));
  world.dir.Write("SMALL.VAR", "ab");
  EXPECT_EQ(files.ReadStart("SMALL.VAR", 100), "ab");
  EXPECT_EQ(files.Read("SMALL.VAR"), "ab");
}

}  // namespace
}  // namespace tarvo
