// The plan of every kind of change, as data: what a move, a delete, an import
// and a merge write as their journal, step by step, for a tree whose files are
// known; and the journals of the previous version, settled by this one.
#include "changes/change_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

#include "changes/tree_change.h"
#include "formats/menu_file.h"
#include "platform/files/posix_directory.h"
#include "support/forwarding_file_system.h"
#include "support/headless.h"
#include "support/tree_fixture.h"
#include "tree/tree_import.h"
#include "tree/tree_merge.h"
#include "tree/tree_model.h"

namespace tarvo::test {
namespace {

// Keeps the journal as the change first wrote it (before anything of the tree changed).
class JournalCatcher : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  FileError CreateFile(std::string_view name, std::string_view bytes, NewFile how) override {
    if (name == kTreeChangeJournal && !first_) first_ = std::string(bytes);
    return inner_.CreateFile(name, bytes, how);
  }
  std::optional<ChangePlan> plan() const { return first_ ? ParseJournal(*first_) : std::nullopt; }
  bool wrote_journal() const { return first_.has_value(); }

 private:
  std::optional<std::string> first_;
};

// The plan's steps as lines; a run of steps of one kind sorted by file, since
// the order within a run is the directory's.
std::vector<std::string> Steps(const ChangePlan& plan) {
  std::vector<std::string> lines;
  for (auto run = plan.steps.begin(); run != plan.steps.end();) {
    auto end = std::find_if(run, plan.steps.end(), [&](const ChangeStep& s) { return s.kind != run->kind; });
    std::vector<std::string> group;
    for (auto it = run; it != end; ++it) group.push_back(StepLine(*it));
    std::sort(group.begin(), group.end());
    lines.insert(lines.end(), group.begin(), group.end());
    run = end;
  }
  return lines;
}

std::string Fp(std::string_view bytes) { return ContentFingerprint(bytes); }

std::string Hex(std::string_view bytes) {
  std::string hex;
  for (unsigned char c : bytes) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
  return hex;
}

// The main menu with the Office menu at C: C.VAR, CA.VAR, CB.VAR, CA.SCR,
// CAB.SCR; FA.VAR, a leftover of an earlier choice at F.
void WriteOfficeTree(const TempDir& dir) {
  dir.Write("MAINMENU.VAR", PackMenuFile(OfficeMainMenu()));
  for (const char* name : {"C.VAR", "CA.VAR", "CB.VAR", "CA.SCR", "CAB.SCR", "FA.VAR"})
    dir.Write(name, std::string("contents of ") + name);
}

TEST(ChangePlan, AMoveAndADeleteArePlannedFromTheTree) {
  for (const bool move : {true, false}) {
    SCOPED_TRACE(move ? "move" : "delete");
    TempDir dir;
    WriteOfficeTree(dir);
    const std::string menu_before = dir.Read("MAINMENU.VAR");
    PosixFileSystem disk(dir.path());
    JournalCatcher files(disk);
    ASSERT_TRUE(MoveOrDeleteChoiceC(files, move));
    const auto plan = files.plan();
    ASSERT_TRUE(plan.has_value());
    const std::string menu_after = dir.Read("MAINMENU.VAR");
    const std::string menu_step = "create\tMAINMENU.VAR\t" + Fp(menu_after) + "\tcontent\t" + Hex(menu_after);
    // A move puts aside the leftover under a name its renames take, and renames C's sub-tree to F's.
    const std::vector<std::string> expected =
        move ? std::vector<std::string>{"aside\tFA.VAR\t.tarvo-aside-FA.VAR", "rename\tC.VAR\tF.VAR",
                                        "rename\tCA.SCR\tFA.SCR", "rename\tCA.VAR\tFA.VAR",
                                        "rename\tCAB.SCR\tFAB.SCR", "rename\tCB.VAR\tFB.VAR", menu_step}
             : std::vector<std::string>{"aside\tC.VAR\t.tarvo-aside-C.VAR", "aside\tCA.SCR\t.tarvo-aside-CA.SCR",
                                        "aside\tCA.VAR\t.tarvo-aside-CA.VAR", "aside\tCAB.SCR\t.tarvo-aside-CAB.SCR",
                                        "aside\tCB.VAR\t.tarvo-aside-CB.VAR", menu_step};
    EXPECT_EQ(Steps(*plan), expected);
    EXPECT_EQ(plan->what, move ? "move of choice C to F in MAINMENU.VAR" : "deletion of choice C in MAINMENU.VAR");
    EXPECT_EQ(plan->decided_by, "MAINMENU.VAR");
    EXPECT_EQ(plan->before, Fp(menu_before));
    EXPECT_TRUE(plan->keep.empty());
    EXPECT_FALSE(plan->committed);
    EXPECT_TRUE(PlanTrusted(*plan));
  }
}

TEST(ChangePlan, AnImportLeavesOutTheFilesItDoesNotChange) {
  TempDir dir;
  dir.Write("MAINMENU.VAR", "main menu");
  dir.Write("A.VAR", "menu A");
  dir.Write("AA.SCR", "script AA");
  const std::vector<std::string> former = ExistingTreeFiles(PosixDirectory(dir.path()));
  PosixFileSystem disk(dir.path());
  JournalCatcher files(disk);
  ImportPlan import;
  import.files = {{"A.VAR", "menu A, imported"}, {"B.VAR", "menu B"}, {"MAINMENU.VAR", "main menu"}};
  std::string why;
  ASSERT_TRUE(WriteImport(files, import, former, why)) << why;
  const auto plan = files.plan();
  ASSERT_TRUE(plan.has_value());
  // The main menu holds its new contents already: no step of it.
  const std::vector<std::string> expected = {
      "aside\tAA.SCR\t.tarvo-aside-AA.SCR",
      "rewrite\tA.VAR\t0\t" + Fp("menu A") + "\t" + Fp("menu A, imported"),
      "create\tB.VAR\t" + Fp("menu B") + "\tstaged\t.tarvo-new-B.VAR"};
  std::vector<std::string> steps = Steps(*plan);
  // The rewrite's identity is the inode the import reached: not a fact of the tree.
  ASSERT_EQ(steps.size(), 3u);
  steps[1] = steps[1].substr(0, steps[1].rfind('\t'));
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(plan->what, kTreeReplaceWhat);
  EXPECT_TRUE(plan->decided_by.empty());
  EXPECT_EQ(plan->keep, Fp("menu A"));
  EXPECT_TRUE(PlanTrusted(*plan));

  // An import of what is there already plans nothing, and writes no journal.
  JournalCatcher again(disk);
  import.files = {{"A.VAR", "menu A, imported"}, {"B.VAR", "menu B"}, {"MAINMENU.VAR", "main menu"}};
  ASSERT_TRUE(WriteImport(again, import, ExistingTreeFiles(PosixDirectory(dir.path())), why)) << why;
  EXPECT_FALSE(again.wrote_journal());
}

TEST(ChangePlan, AMergeIsPlannedAsAReplaceOfTheFilesItChanges) {
  TempDir dir;
  WriteOfficeTree(dir);
  const std::string menu_before = dir.Read("MAINMENU.VAR");
  PosixFileSystem disk(dir.path());
  JournalCatcher files(disk);
  const auto mine = ReadTreeSnapshot(PosixDirectory(dir.path()));
  ASSERT_TRUE(mine.has_value());
  const TreeModel base = ModelOfTree(*mine);
  // Theirs moved the Office menu from C to F.
  TreeModel theirs = base;
  theirs.nodes["F"] = theirs.nodes.at("C");
  theirs.nodes.erase("C");
  const MergeOutcome merged = MergeTrees(base, base, theirs, {});
  ASSERT_TRUE(merged.conflicts.empty());
  const MergeFiles changed = FilesOfMerge(*mine, base, merged.tree);
  const TreeLock lock = TreeLock::Take(disk, 0);
  std::string why;
  ASSERT_TRUE(ReplaceTreeFiles(files, changed.writes, changed.removes, "merge", why)) << why;
  const auto plan = files.plan();
  ASSERT_TRUE(plan.has_value());
  std::vector<std::string> steps = Steps(*plan);
  ASSERT_EQ(steps.size(), 2u);
  steps[1] = steps[1].substr(0, steps[1].rfind('\t'));
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "aside\tC.VAR\t.tarvo-aside-C.VAR",
                       "rewrite\tMAINMENU.VAR\t0\t" + Fp(menu_before) + "\t" + Fp(dir.Read("MAINMENU.VAR"))}));
  EXPECT_EQ(plan->what, kTreeMergeWhat);
  EXPECT_TRUE(plan->decided_by.empty());
  EXPECT_TRUE(PlanTrusted(*plan));
}

std::map<std::string, std::string> AllFiles(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.Files()) files[name] = dir.Read(name);
  return files;
}

// A journal of the previous version, the tree a kill left with it, and what
// the repair by this version makes of them.
struct OldJournal {
  const char* state;
  std::string journal;
  std::map<std::string, std::string> left, repaired;
  std::string line;
};

std::string OldDelete() {
  return "tarvo tree change 1\nwhat\tdeletion of choice Q in MAINMENU.VAR\nmenu\tMAINMENU.VAR\nbefore\t" + Fp("menu") +
         "\nafter\t" + Fp("menu without Q") + "\ncontent\t" + Hex("menu without Q") +
         "\naside\tQ.VAR\t.tarvo-aside-Q.VAR\nend\n";
}

std::string OldImport(std::string_view what, bool committed) {
  return "tarvo tree replace 1\n" + std::string(what) + "keep\t" + Fp("menu A") + "\nrewrite\tA.VAR\t0\t" +
         Fp("menu A") + "\t" + Fp("new A") + "\nadd\tB.VAR\t" + Fp("new B") + "\naside\tAA.SCR\n" +
         (committed ? "committed\n" : "") + "end\n";
}

std::vector<OldJournal> OldJournals() {
  const std::string deletion = "The interrupted deletion of choice Q in MAINMENU.VAR was ";
  const std::string import = "The interrupted import of a menu tree was ";
  const std::map<std::string, std::string> imported = {{"A.VAR", "new A"}, {"B.VAR", "new B"}};
  const std::map<std::string, std::string> former = {{"A.VAR", "menu A"}, {"AA.SCR", "script AA"}};
  return {
      {"a delete killed before the menu's save", OldDelete(),
       {{"MAINMENU.VAR", "menu"}, {".tarvo-aside-Q.VAR", "q"}}, {{"MAINMENU.VAR", "menu"}, {"Q.VAR", "q"}},
       deletion + "undone."},
      {"a delete whose menu was saved", OldDelete(),
       {{"MAINMENU.VAR", "menu without Q"}, {".tarvo-aside-Q.VAR", "q"}}, {{"MAINMENU.VAR", "menu without Q"}},
       deletion + "completed."},
      {"a delete whose menu's save was lost whole", OldDelete(), {{".tarvo-aside-Q.VAR", "q"}},
       {{"MAINMENU.VAR", "menu without Q"}}, deletion + "completed."},
      {"an import killed before its commit", OldImport("", false),
       {{"A.VAR", "new A"}, {".tarvo-new-B.VAR", "new B"}, {".tarvo-aside-AA.SCR", "script AA"},
        {".tarvo-keep-tree", "menu A"}},
       former, import + "undone."},
      {"an import committed, a new file not yet in place", OldImport("", true),
       {{"A.VAR", "new A"}, {".tarvo-new-B.VAR", "new B"}, {".tarvo-aside-AA.SCR", "script AA"},
        {".tarvo-keep-tree", "menu A"}},
       imported, import + "completed."},
      {"a merge committed", OldImport("what\tmerge of a menu tree\n", true),
       {{"A.VAR", "new A"}, {"B.VAR", "new B"}, {".tarvo-aside-AA.SCR", "script AA"}, {".tarvo-keep-tree", "menu A"}},
       imported, "The interrupted merge of a menu tree was completed."},
  };
}

TEST(ChangePlan, JournalsOfThePreviousVersionAreSettledForwardAndBack) {
  for (const OldJournal& c : OldJournals()) {
    SCOPED_TRACE(c.state);
    TempDir dir;
    for (const auto& [name, bytes] : c.left) dir.Write(name, bytes);
    dir.Write(std::string(kTreeChangeJournal), c.journal);
    PosixFileSystem files(dir.path());
    EXPECT_EQ(RepairOutcome(files), JournalOutcome::kSettles);
    const TreeRepair repair = SettleTreeChange(files);
    EXPECT_EQ(repair.line.value_or(""), c.line);
    EXPECT_FALSE(repair.unfinished);
    EXPECT_EQ(AllFiles(dir), c.repaired);
  }
}

TEST(ChangePlan, EachJournalFormatReadsAsOnePlan) {
  // The previous version's journal of a delete, and this version's of the same plan, read alike.
  const auto old_delete = ReadJournal(OldDelete());
  ASSERT_TRUE(old_delete.has_value());
  const std::string text = WriteJournal(*old_delete);
  EXPECT_EQ(text, "tarvo tree change 2\nwhat\tdeletion of choice Q in MAINMENU.VAR\ndecide\tmenu\tMAINMENU.VAR\t" +
                      Fp("menu") + "\naside\tQ.VAR\t.tarvo-aside-Q.VAR\ncreate\tMAINMENU.VAR\t" + Fp("menu without Q") +
                      "\tcontent\t" + Hex("menu without Q") + "\nend\n");
  EXPECT_EQ(ReadJournal(text), old_delete);
  const auto old_import = ReadJournal(OldImport("", true));
  ASSERT_TRUE(old_import.has_value());
  EXPECT_EQ(WriteJournal(*old_import),
            "tarvo tree change 2\nwhat\timport of a menu tree\ndecide\tcommitted\nkeep\t" + Fp("menu A") +
                "\naside\tAA.SCR\t.tarvo-aside-AA.SCR\nrewrite\tA.VAR\t0\t" + Fp("menu A") + "\t" + Fp("new A") +
                "\ncreate\tB.VAR\t" + Fp("new B") + "\tstaged\t.tarvo-new-B.VAR\ncommitted\nend\n");
  // Torn, or with a line after its end: no plan.
  for (const std::string& bad : {text.substr(0, text.size() - 1), text + "end\n", text.substr(0, text.rfind("end"))})
    EXPECT_FALSE(ReadJournal(bad).has_value()) << bad;
}

}  // namespace
}  // namespace tarvo::test
