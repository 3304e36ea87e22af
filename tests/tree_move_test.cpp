// tarvo-tree move and copy: the choice's record lands at its new letter and
// every file below it under its new name, and nothing else changes; each
// refusal says why in one line and writes nothing; a step that fails part-way
// leaves the tree as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "formats/menu_file.h"
#include "formats/tree_names.h"
#include "platform/files/posix_directory.h"
#include "platform/files/posix_file_system.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"
#include "support/menu_fixture.h"
#include "support/tree_tool_run.h"
#include "tree/tree_model.h"
#include "tree/tree_move.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

const std::string kMarkers(kDirectoryMarkers, kScriptMarker);
// The main menu's: Tools keeps a Command no editor writes into a menu choice, so
// that the record is seen to move as stored; E holds a password alone (a free letter).
const std::string kTools = ChoiceRecord("Tools", 'M', ' ', ' ', "", "stray");
const std::string kList = ChoiceRecord("List", 'P', 'N', '.', "\\WORK", "ls", 'N');
const std::string kDates = ChoiceRecord("Dates", 'P', 'N', kScriptMarker, kMarkers, "", 'N');
const std::string kPasswordOnly = ChoiceRecord("", ' ', ' ', ' ', "", "", ' ', "OLD");
const std::string kGames = ChoiceRecord("Games", 'M');
const std::string kEmpty = ChoiceRecord("Empty", 'M');  // a menu choice whose sub-menu has no file
// Tools' (A.VAR), More tools' (AC.VAR), Games' (G.VAR).
const std::string kWrite = ChoiceRecord("Write", 'P', 'N', '.', "", "date", 'N');
const std::string kNotes = ChoiceRecord("Notes", 'P', 'Y', kScriptMarker, kMarkers, "", 'N', "PW");
const std::string kMore = ChoiceRecord("More tools", 'M');
const std::string kTime = ChoiceRecord("Time", 'P', 'Y', 'C', "\\", "time", 'N');
const std::string kShow = ChoiceRecord("Show", 'P', 'N', kScriptMarker, kMarkers, "", 'N');
const std::string kChess = ChoiceRecord("Chess", 'P', 'N', 'D', "\\GAMES", "chess", 'Y');
const std::string kBlank = BlankRecord();

// A main menu A-H; Tools (A) has two levels of sub-menus, A.VAR and AC.VAR, and
// scripts at both; FC.VAR and FT.SCR were left by an earlier choice at F.
Files TreeFiles() {
  return {{"MAINMENU.VAR", kTools + kList + kDates + kBlank + kPasswordOnly + kBlank + kGames + kEmpty},
          {"A.VAR", kWrite + kNotes + kMore},
          {"AB.SCR", "notes\r\n"},
          {"AC.VAR", kTime + kShow},
          {"ACB.SCR", "cd \\WORK\r\ndir\r\n"},
          {"C.SCR", "date\r\n"},
          {"G.VAR", kBlank + kChess},
          {"FC.VAR", "left by an earlier F"},
          {"FT.SCR", "left as well"},
          {"DATA.VAR", "no file of the tree"},
          {"tarvo.cfg", std::string(93, 's')}};
}

void WriteTree(const TempDir& dir) {
  for (const auto& [name, bytes] : TreeFiles()) dir.Write(name, bytes);
}

// Every entry of the directory but the lock files kept for good: a file of
// ours left behind (a journal, a keep file) shows too.
Files OnDisk(const TempDir& dir) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (IsBesideTheTree(name)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[name] = bytes.str();
  }
  return files;
}

// The files of names renamed from to to, as a move leaves them.
void Renamed(Files& files, const std::vector<std::pair<std::string, std::string>>& renames, bool keep_old) {
  for (const auto& [from, to] : renames) {
    files[to] = files.at(from);
    if (!keep_old) files.erase(from);
  }
}

const std::vector<std::pair<std::string, std::string>> kToolsToF = {
    {"A.VAR", "F.VAR"}, {"AB.SCR", "FB.SCR"}, {"AC.VAR", "FC.VAR"}, {"ACB.SCR", "FCB.SCR"}};

struct TransferCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string out;
  std::function<void(Files&)> change;  // what the tree's files are afterwards
};

TEST(TreeMoveTest, TheRecordAndEveryFileBelowItGoToTheNewPathAndNothingElseChanges) {
  const std::vector<TransferCase> cases = {
      {"a menu with two levels of sub-menus, moved; the leftovers at F go or are written over",
       {"move", "A", "F"}, "moved A to F with 4 files below it\n",
       [](Files& f) {
         f["MAINMENU.VAR"] = kBlank + kList + kDates + kBlank + kPasswordOnly + kTools + kGames + kEmpty;
         f.erase("FT.SCR");
         Renamed(f, kToolsToF, false);
       }},
      {"the same menu copied", {"copy", "A", "F"}, "copied A to F with 4 files below it\n",
       [](Files& f) {
         f["MAINMENU.VAR"] = kTools + kList + kDates + kBlank + kPasswordOnly + kTools + kGames + kEmpty;
         f.erase("FT.SCR");
         Renamed(f, kToolsToF, true);
       }},
      {"a sub-menu moved up to the main menu, over a password alone; its menu ends sooner",
       {"move", "ac", "e"}, "moved AC to E with 2 files below it\n",
       [](Files& f) {
         f["MAINMENU.VAR"] = kTools + kList + kDates + kBlank + kMore + kBlank + kGames + kEmpty;
         f["A.VAR"] = kWrite + kNotes;
         Renamed(f, {{"AC.VAR", "E.VAR"}, {"ACB.SCR", "EB.SCR"}}, false);
       }},
      {"a program moved into a sub-menu", {"move", "B", "GA"}, "moved B to GA\n",
       [](Files& f) {
         f["MAINMENU.VAR"] = kTools + kBlank + kDates + kBlank + kPasswordOnly + kBlank + kGames + kEmpty;
         f["G.VAR"] = kList + kChess;
       }},
      {"a script copied past the end of a sub-menu", {"copy", "C", "AD"}, "copied C to AD with 1 file below it\n",
       [](Files& f) {
         f["A.VAR"] = kWrite + kNotes + kMore + kDates;
         f["AD.SCR"] = f.at("C.SCR");
       }},
      {"a script moved within its menu", {"move", "AB", "AE"}, "moved AB to AE with 1 file below it\n",
       [](Files& f) {
         f["A.VAR"] = kWrite + kBlank + kMore + kBlank + kNotes;
         Renamed(f, {{"AB.SCR", "AE.SCR"}}, false);
       }},
      {"a menu choice without its sub-menu file: the record alone", {"move", "H", "AD"}, "moved H to AD\n",
       [](Files& f) {
         f["MAINMENU.VAR"] = kTools + kList + kDates + kBlank + kPasswordOnly + kBlank + kGames;
         f["A.VAR"] = kWrite + kNotes + kMore + kEmpty;
       }},
  };
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteTree(dir);
    Files expected = TreeFiles();
    c.change(expected);
    const ToolRun run = Tool(dir.path(), c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(OnDisk(dir), expected);
    // The history takes it back whole, and puts it in again.
    const Files moved = OnDisk(dir);
    EXPECT_EQ(Tool(dir.path(), {"undo"}).status, 0);
    EXPECT_EQ(OnDisk(dir), TreeFiles());
    EXPECT_EQ(Tool(dir.path(), {"redo"}).status, 0);
    EXPECT_EQ(OnDisk(dir), moved);
  }
}

struct RefusalCase {
  const char* rule;
  std::vector<std::string> arguments;
  std::string line;
  std::function<void(const TempDir&)> arrange = nullptr;
  int status = 1;
};

TEST(TreeMoveTest, EachRefusalSaysWhyInOneLineAndWritesNothing) {
  const std::vector<RefusalCase> cases = {
      {"the target letter is taken", {"move", "A", "B"},
       "tarvo-tree move: B is taken by \"List\"; give a letter whose choice has no title\n"},
      {"the target's menu has no choice", {"move", "B", "KA"},
       "tarvo-tree move: there is no menu K.VAR for KA: there is no choice K\n"},
      {"the target's choice is no menu", {"copy", "A", "BA"},
       "tarvo-tree copy: there is no menu B.VAR for BA: choice B is not a menu choice\n"},
      {"the target's menu file is missing", {"move", "B", "HA"},
       "tarvo-tree move: there is no menu H.VAR for HA: the sub-menu file of choice H is missing\n"},
      {"the target lies inside the choice's own sub-tree", {"copy", "A", "ACD"},
       "tarvo-tree copy: ACD lies inside the sub-tree of A; a choice cannot be copied into itself\n"},
      {"the sub-tree would reach too deep", {"move", "A", "GD"},
       "tarvo-tree move: at GD the sub-tree of A would reach deeper than the two levels of sub-menus a tree has: "
       "AC.VAR would be GDC.VAR\n"},
      {"there is no such choice", {"move", "D", "F"}, "tarvo-tree move: there is no choice D\n"},
      {"two files below it differ only in letter case", {"move", "AC", "E"},
       "tarvo-tree move: ACB.SCR and acb.scr differ only in letter case; keep one of them first (tarvo-tree "
       "check names them)\n",
       [](const TempDir& d) { d.Write("acb.scr", "the other case"); }},
      {"a path of a letter past T", {"move", "A", "AZ"},
       "tarvo-tree move: AZ is no choice's path: one to three letters A-T (AC: choice C of menu A)\n", nullptr, 2},
      {"a path deeper than a tree", {"copy", "ABCD", "E"},
       "tarvo-tree copy: ABCD is no choice's path: one to three letters A-T (AC: choice C of menu A)\n", nullptr, 2},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.rule);
    TempDir dir;
    WriteTree(dir);
    if (c.arrange) c.arrange(dir);
    const Files before = OnDisk(dir);
    const ToolRun run = Tool(dir.path(), c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.line);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(OnDisk(dir), before);
  }
}

// The editor's mark tells that it runs, not which menu it has open or whether
// it holds changes: while one is marked, nothing moves; its mark left behind by
// an editor that ended is no refusal.
TEST(TreeMoveTest, WhileATarvo3HasTheMenusOpenNothingMoves) {
  TempDir dir;
  WriteTree(dir);
  const Files before = OnDisk(dir);
  PosixFileSystem editor(dir.path());
  LockAttempt mark = editor.MarkPresence(kTreeOpenFile);
  ASSERT_TRUE(mark.lock);
  for (const char* command : {"move", "copy"}) {
    const ToolRun run = Tool(dir.path(), {command, "B", "F"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tarvo-tree " + std::string(command) +
                           ": a tarvo3 has these menus open and may hold changes of them not yet saved; try again "
                           "when it has ended\n");
    EXPECT_EQ(OnDisk(dir), before);
  }
  mark.lock.reset();
  const ToolRun run = Tool(dir.path(), {"move", "B", "F"});
  EXPECT_EQ(run.status, 0) << run.err;
}

// An undo or a redo waits for the editor too: it would write under a menu the editor shows.
TEST(TreeMoveTest, WhileATarvo3HasTheMenusOpenNothingIsTakenBack) {
  TempDir dir;
  WriteTree(dir);
  ASSERT_EQ(Tool(dir.path(), {"move", "B", "F"}).status, 0);
  const Files moved = OnDisk(dir);
  PosixFileSystem editor(dir.path());
  LockAttempt mark = editor.MarkPresence(kTreeOpenFile);
  ASSERT_TRUE(mark.lock);
  const ToolRun run = Tool(dir.path(), {"undo"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tarvo-tree undo: a tarvo3 has these menus open and may hold changes of them not yet saved; "
                     "try again when it has ended\n");
  EXPECT_EQ(OnDisk(dir), moved);
  mark.lock.reset();
  EXPECT_EQ(Tool(dir.path(), {"undo"}).status, 0);
  EXPECT_EQ(OnDisk(dir), TreeFiles());
}

struct FaultCase {
  const char* step;
  std::function<void(FaultyFileSystem&)> arm;
  FileOp op;
  std::string why;  // before "; nothing was changed"
};

// The move of Tools to F rewrites the main menu and FC.VAR in place, adds
// F.VAR, FB.SCR and FCB.SCR, and puts aside A's four files and FT.SCR: a
// failure at any of those steps leaves every file as it was.
TEST(TreeMoveTest, AStepThatFailsPartWayLeavesTheTreeAsItWas) {
  const std::vector<FaultCase> cases = {
      {"the keep file", [](FaultyFileSystem& f) { f.FailNth(FileOp::kCreateSynced, 1); }, FileOp::kCreateSynced,
       "cannot write the change record .tarvo-keep-tree (the disk is full)"},
      {"the second new file", [](FaultyFileSystem& f) { f.FailNth(FileOp::kCreateUnsynced, 2); },
       FileOp::kCreateUnsynced, "cannot write FB.SCR (the disk is full)"},
      {"the main menu's rewrite, half-way", [](FaultyFileSystem& f) { f.FailNth(FileOp::kRewriteInPlace, 1); },
       FileOp::kRewriteInPlace,
       "cannot write MAINMENU.VAR (the disk is full)"},
      {"a file of the sub-tree put aside", [](FaultyFileSystem& f) { f.FailMatching(FileOp::kRename, "AC.VAR"); },
       FileOp::kRename, "cannot put AC.VAR aside"},
      {"the last new file put in place",
       [](FaultyFileSystem& f) { f.FailMatching(FileOp::kRename, ".tarvo-new-FCB.SCR"); }, FileOp::kRename,
       "cannot put FCB.SCR in place"},
      {"the change marked done", [](FaultyFileSystem& f) { f.FailNth(FileOp::kWriteAtomic, 1); },
       FileOp::kWriteAtomic, "cannot mark the change record .tarvo-change done (the disk is full)"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.step);
    TempDir dir;
    WriteTree(dir);
    const Files before = OnDisk(dir);
    const auto tree = ReadTreeSnapshot(PosixDirectory(dir.path()));
    ASSERT_TRUE(tree);
    std::string refusal, why;
    const auto plan = PlanTransfer(*tree, ModelOfTree(*tree), ChoiceTransfer::kMove, "A", "F", refusal);
    ASSERT_TRUE(plan) << refusal;
    PosixFileSystem disk(dir.path());
    FaultyFileSystem files(disk);
    c.arm(files);
    EXPECT_FALSE(WriteTransfer(files, *plan, ChoiceTransfer::kMove, why));
    EXPECT_EQ(files.failures(c.op), 1) << "the fault was never met";
    EXPECT_EQ(why, c.why + "; nothing was changed");
    EXPECT_EQ(OnDisk(dir), before);
  }
}

}  // namespace
}  // namespace tarvo::test
