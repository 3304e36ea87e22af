// tarvo-tree merge: both sides' changes since base land, the same change on
// both is none, a move and an edit of the moved choice both land, a conflict
// writes nothing and names every unit both changed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "formats/menu_file.h"
#include "changes/tree_change.h"
#include "platform/files/posix_file_system.h"
#include "shell/sample_tree.h"
#include "support/headless.h"
#include "support/tree_tool_run.h"
#include "tree/tree_tool.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

using Change = std::function<void(const TempDir&)>;

// Changes a side may make to the sample tree.
void Retitle(const TempDir& d, const std::string& menu, int index, const std::string& title) {
  EditMenu(d, menu, [&](MenuChoices& c) { c[static_cast<size_t>(index)].title = title; });
}

void FirstColour(const TempDir& d, const std::string& cell) {
  std::string setup = d.Read("tarvo.cfg");
  d.Write("tarvo.cfg", setup.replace(69, 2, cell));
}

// The Tools menu (A, with A.VAR and AC.VAR below it) moved to letter F.
void MoveToolsToF(const TempDir& d) {
  EditMenu(d, "MAINMENU", [](MenuChoices& c) { std::swap(c[0], c[5]); });
  fs::rename(d.path() + "/A.VAR", d.path() + "/F.VAR");
  fs::rename(d.path() + "/AC.VAR", d.path() + "/FC.VAR");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every entry of the directory but the lock files kept for good (a
// sub-directory as its name and "/"), so that a leftover of ours shows too.
std::map<std::string, std::string> TreeFiles(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (IsBesideTheTree(entry.path().filename().string())) continue;
    if (!entry.is_regular_file()) {
      files[entry.path().filename().string() + "/"] = "";
      continue;
    }
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  }
  return files;
}

class TreeMergeTest : public ::testing::Test {
 public:
  void SetUp() override { ASSERT_EQ(WriteSampleTree(base.path()), SampleTreeOutcome::kWritten); }

  // Each side is base with its changes; expected is base with all of them.
  void Sides(const std::vector<Change>& mine_changes, const std::vector<Change>& their_changes) {
    for (const TempDir* dir : {&mine, &theirs, &expected})
      fs::copy(base.path(), dir->path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const Change& change : mine_changes) change(mine);
    for (const Change& change : their_changes) change(theirs);
  }

  ToolRun Merge(std::vector<std::string> options = {}) {
    options.insert(options.begin(), "merge");
    options.push_back(base.path());
    options.push_back(theirs.path());
    return Tool(mine.path(), options);
  }

  void ExpectMineIs(const std::vector<Change>& all_changes) {
    for (const Change& change : all_changes) change(expected);
    const ToolRun diff = Tool(mine.path(), {"diff", expected.path()});
    EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
  }

  TempDir base, mine, theirs, expected;
};

TEST_F(TreeMergeTest, DisjointChangesBothLandAndTheCarriedOnesArePrinted) {
  const Change retitle = [](const TempDir& d) { Retitle(d, "MAINMENU", 1, "List all files"); };
  const Change line = [](const TempDir& d) { SampleScriptLine3(d, "date -u"); };
  const Change colour = [](const TempDir& d) { FirstColour(d, "9 "); };
  Sides({retitle}, {line, colour});
  const ToolRun merged = Merge();
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.out, "tarvo.cfg: colors[1] \"15\" -> \"9\"\n" + std::string(kSampleDateUtcLines));
  ExpectMineIs({retitle, line, colour});
}

TEST_F(TreeMergeTest, TheSameChangeOnBothSidesIsNoConflict) {
  const Change retitle = [](const TempDir& d) { Retitle(d, "A", 0, "Date to a file"); };
  const Change line = [](const TempDir& d) { SampleScriptLine3(d, "date -u"); };
  Sides({retitle, line}, {retitle, line});
  const auto before = TreeFiles(mine.path());
  const ToolRun merged = Merge();
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.out, "");
  EXPECT_EQ(TreeFiles(mine.path()), before);
}

// A move on one side, on the other a retitle of the moved choice and of a
// choice of its sub-tree at their old letters: the edits land at the new letter.
void MoveAndRetitle(TreeMergeTest& test, bool mine_moves);

TEST_F(TreeMergeTest, MineMovesTheirsRetitleTheMovedChoice) { MoveAndRetitle(*this, true); }
TEST_F(TreeMergeTest, TheirsMoveMineRetitlesTheMovedChoice) { MoveAndRetitle(*this, false); }

TEST_F(TreeMergeTest, AConflictWritesNothingAndListsEveryConflict) {
  Sides({[](const TempDir& d) {
          Retitle(d, "MAINMENU", 1, "Mine");
          SampleScriptLine3(d, "date -R");
          FirstColour(d, "9 ");
          Retitle(d, "A", 0, "Only mine");  // no conflict, and not written either
        }},
        {[](const TempDir& d) {
          Retitle(d, "MAINMENU", 1, "Theirs");
          SampleScriptLine3(d, "date -u");
          FirstColour(d, "10");
          EditMenu(d, "MAINMENU", [](MenuChoices& c) { c[3].command = "true"; });
        }});
  EditMenu(mine, "MAINMENU", [](MenuChoices& c) { c[3] = {}; });  // removed in mine, changed in theirs
  const auto before = TreeFiles(mine.path());
  const ToolRun merged = Merge();
  EXPECT_EQ(merged.status, 1);
  EXPECT_EQ(merged.out,
            "conflict: B. Mine: title: base \"List the files\", mine \"Mine\", theirs \"Theirs\"\n"
            "conflict: C. Date and files (script): script line 3: base \"date\", mine \"date -R\", theirs \"date -u\"\n"
            "conflict: D. Guarded: note the date: choice: base \"program\", mine \"removed\", theirs \"changed\"\n"
            "conflict: tarvo.cfg: colors[1]: base \"15\", mine \"9\", theirs \"10\"\n");
  EXPECT_NE(merged.err.find("4 conflicts; nothing was written"), std::string::npos) << merged.err;
  EXPECT_EQ(TreeFiles(mine.path()), before);
}

TEST_F(TreeMergeTest, AChoiceAddedBelowAMenuTheOtherSideRemovedIsAConflict) {
  Sides({[](const TempDir& d) {
          EditMenu(d, "MAINMENU", [](MenuChoices& c) { c[0] = {}; });
          fs::remove(d.path() + "/A.VAR");
          fs::remove(d.path() + "/AC.VAR");
        }},
        {[](const TempDir& d) {
          EditMenu(d, "A", [](MenuChoices& c) { c[3] = MenuChoice{"New", "P", "N", ".", "", "true", "N", ""}; });
        }});
  const auto before = TreeFiles(mine.path());
  const ToolRun merged = Merge();
  EXPECT_EQ(merged.status, 1);
  EXPECT_EQ(merged.out,
            "conflict: A. Tools / D. New: choice below a removed menu: base \"none\", mine \"none\", theirs \"added\"\n");
  EXPECT_EQ(TreeFiles(mine.path()), before);
}

// --ours and --theirs: every conflict settled for that side, each listed as
// settled, the rest merged as without them.
TEST_F(TreeMergeTest, OursOrTheirsSettlesEveryConflictForThatSide) {
  const Change mine_side = [](const TempDir& d) {
    Retitle(d, "MAINMENU", 1, "Mine");
    SampleScriptLine3(d, "date -R");
    FirstColour(d, "9 ");
    Retitle(d, "A", 0, "Only mine");
    EditMenu(d, "MAINMENU", [](MenuChoices& c) { c[3] = {}; });
  };
  const Change their_side = [](const TempDir& d) {
    Retitle(d, "MAINMENU", 1, "Theirs");
    SampleScriptLine3(d, "date -u");
    FirstColour(d, "10");
    Retitle(d, "AC", 0, "Only theirs");
    EditMenu(d, "MAINMENU", [](MenuChoices& c) { c[3].command = "true"; });
  };
  struct Case {
    std::string option, taken;
    Change winner;        // the side whose values the conflicts take
    Change other_change;  // the other side's change without a conflict
  };
  const std::vector<Case> cases = {
      {"--ours", "mine", mine_side, [](const TempDir& d) { Retitle(d, "AC", 0, "Only theirs"); }},
      {"--theirs", "theirs", their_side, [](const TempDir& d) { Retitle(d, "A", 0, "Only mine"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    for (const TempDir* dir : {&mine, &theirs, &expected}) fs::remove_all(dir->path() + "/");
    Sides({mine_side}, {their_side});
    const ToolRun merged = Merge({c.option});
    EXPECT_EQ(merged.status, 0) << merged.err;
    const std::string settled = "settled for " + c.taken + ": ";
    for (const std::string line :
         {"B. Mine: title: base \"List the files\", mine \"Mine\", theirs \"Theirs\"",
          "C. Date and files (script): script line 3: base \"date\", mine \"date -R\", theirs \"date -u\"",
          "D. Guarded: note the date: choice: base \"program\", mine \"removed\", theirs \"changed\"",
          "tarvo.cfg: colors[1]: base \"15\", mine \"9\", theirs \"10\""})
      EXPECT_NE(merged.out.find(settled + line + "\n"), std::string::npos) << merged.out;
    ExpectMineIs({c.winner, c.other_change});
  }
  EXPECT_EQ(Merge({"--ours", "--theirs"}).status, 2);
}

// The conflicts of the tree's shape: a menu removed on one side and added to
// on the other (it stays whole, or goes whole), and a choice added at one
// letter on both sides.
TEST_F(TreeMergeTest, OursOrTheirsSettlesTheShapeOfTheTreeToo) {
  const Change remove_tools = [](const TempDir& d) {
    EditMenu(d, "MAINMENU", [](MenuChoices& c) { c[0] = {}; });
    fs::remove(d.path() + "/A.VAR");
    fs::remove(d.path() + "/AC.VAR");
  };
  const auto add = [](const std::string& menu, size_t at, const std::string& title) -> Change {
    return [=](const TempDir& d) {
      EditMenu(d, menu, [&](MenuChoices& c) { c[at] = MenuChoice{title, "P", "N", ".", "", "true", "N", ""}; });
    };
  };
  const Change mine_side = [&](const TempDir& d) { add("A", 3, "New in Tools")(d); add("MAINMENU", 5, "Mine F")(d); };
  const Change their_side = [&](const TempDir& d) { remove_tools(d); add("MAINMENU", 5, "Theirs F")(d); };
  struct Case {
    std::string option;
    std::vector<Change> result;  // base changed so
  };
  const std::vector<Case> cases = {{"--ours", {mine_side}}, {"--theirs", {their_side}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    for (const TempDir* dir : {&mine, &theirs, &expected}) fs::remove_all(dir->path() + "/");
    Sides({mine_side}, {their_side});
    ASSERT_EQ(Merge().status, 1) << "a conflict without a side taken";
    const ToolRun merged = Merge({c.option});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_NE(merged.out.find(": F. Mine F: title: base \"\", mine \"Mine F\", theirs \"Theirs F\"\n"),
              std::string::npos)
        << merged.out;
    ExpectMineIs(c.result);
  }
}

TEST_F(TreeMergeTest, ADryRunPrintsAndWritesNothing) {
  Sides({}, {[](const TempDir& d) { Retitle(d, "MAINMENU", 1, "Theirs"); }});
  const auto before = TreeFiles(mine.path());
  const ToolRun merged = Merge({"--dry-run"});
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.out, "B. Theirs: title \"List the files\" -> \"Theirs\"\n");
  EXPECT_EQ(TreeFiles(mine.path()), before);
}

TEST_F(TreeMergeTest, BaseAndTheirsMayBeExportFiles) {
  Sides({}, {[](const TempDir& d) { Retitle(d, "A", 1, "Theirs"); }});
  TempDir files;
  files.Write("base.toml", Tool(base.path(), {"export"}).out);
  files.Write("theirs.toml", Tool(theirs.path(), {"export"}).out);
  const ToolRun merged = Tool(mine.path(), {"merge", files.path() + "/base.toml", files.path() + "/theirs.toml"});
  EXPECT_EQ(merged.status, 0) << merged.err;
  ExpectMineIs({[](const TempDir& d) { Retitle(d, "A", 1, "Theirs"); }});
}

// After -C DIR every file named is taken from DIR, as git -C takes it; a
// second -C from the first.
TEST(TreeToolPathsTest, FileNamesAfterMinusCAreTakenFromItsDirectory) {
  TempDir root;
  fs::create_directories(root.path() + "/site");
  fs::create_directories(root.path() + "/copy");
  ASSERT_EQ(WriteSampleTree(root.path() + "/site"), SampleTreeOutcome::kWritten);
  const std::string site_export = Tool(root.path() + "/site", {"export"}).out;
  root.Write("site.toml", site_export);
  root.Write("current.toml", site_export);
  TempDir theirs;
  fs::copy(root.path() + "/site", theirs.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  Retitle(theirs, "MAINMENU", 1, "Theirs");
  root.Write("theirs.toml", Tool(theirs.path(), {"export"}).out);
  const std::string copy = root.path() + "/copy";
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  const std::vector<Case> cases = {
      {{"import", "../site.toml"}, 0},
      {{"diff", "../site"}, 0},
      {{"diff", "../site.toml", "../site"}, 0},
      {{"merge", "../site.toml", "../theirs.toml"}, 0},
      {{"diff", "../theirs.toml"}, 0},
      {{"merge-file", "../current.toml", "../site.toml", "../theirs.toml"}, 0},
      {{"-C", "..", "diff", "theirs.toml", "current.toml"}, 0},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(copy, c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments.front() << " " << c.arguments.back() << ": " << run.err << run.out;
  }
  EXPECT_NE(root.Read("current.toml"), site_export) << "merge-file wrote no file in DIR's parent";
}

// merge-file: three export files merged into the first; with a conflict it is
// left as it was, unless a side is taken.
TEST_F(TreeMergeTest, MergeFileMergesExportsAndLeavesCurrentAsItWasOnAConflict) {
  Sides({[](const TempDir& d) { Retitle(d, "MAINMENU", 1, "Mine"); }},
        {[](const TempDir& d) {
          Retitle(d, "MAINMENU", 1, "Theirs");
          Retitle(d, "A", 0, "Only theirs");
        }});
  TempDir files;
  files.Write("base.toml", Tool(base.path(), {"export"}).out);
  files.Write("theirs.toml", Tool(theirs.path(), {"export"}).out);
  const std::string mine_export = Tool(mine.path(), {"export"}).out;
  files.Write("mine.toml", mine_export);
  const std::vector<std::string> arguments = {"mine.toml", "base.toml", "theirs.toml"};
  const auto merge_file = [&](std::vector<std::string> options) {
    options.insert(options.begin(), "merge-file");
    options.insert(options.end(), arguments.begin(), arguments.end());
    return Tool(files.path(), options);
  };
  const ToolRun conflict = merge_file({});
  EXPECT_EQ(conflict.status, 1);
  EXPECT_EQ(conflict.out, "conflict: B. Mine: title: base \"List the files\", mine \"Mine\", theirs \"Theirs\"\n");
  EXPECT_NE(conflict.err.find("mine.toml was left as it was; to settle it, merge again with --ours"),
            std::string::npos)
      << conflict.err;
  EXPECT_EQ(files.Read("mine.toml"), mine_export);
  const ToolRun ours = merge_file({"--ours"});
  EXPECT_EQ(ours.status, 0) << ours.err;
  EXPECT_EQ(ours.out,
            "settled for mine: B. Mine: title: base \"List the files\", mine \"Mine\", theirs \"Theirs\"\n"
            "A. Tools / A. Only theirs: title \"Write the date to a file\" -> \"Only theirs\"\n");
  // The file now holds mine with theirs' other change: as the directory merged the same way.
  ASSERT_EQ(Merge({"--ours"}).status, 0);
  EXPECT_EQ(files.Read("mine.toml"), Tool(mine.path(), {"export"}).out);
  EXPECT_EQ(Tool(files.path(), {"merge-file", files.path(), "base.toml", "theirs.toml"}).status, 2)
      << "a directory is no tree file";
}

// --- a merge killed at random moments ------------------------------------------

// A main menu of sub-menus A..T, each of twenty script choices: 421 files.
// Theirs changes every script and every sub-menu's titles, mine the main menu.
void WriteKillTree(const std::string& dir, const std::string& scripts, const std::string& titles) {
  MenuChoices main_menu, sub_menu;
  for (int n = 1; n <= kChoicesPerMenu; ++n) {
    main_menu[static_cast<size_t>(n - 1)] = MenuChoice{std::string("Menu ") + ChoiceLetter(n), "M", "", "", "", "", "", ""};
    sub_menu[static_cast<size_t>(n - 1)] =
        MenuChoice{titles + ChoiceLetter(n), "P", " ", std::string(1, kScriptMarker), "", "", "", ""};
  }
  std::ofstream(dir + "/MAINMENU.VAR", std::ios::binary) << PackMenuFile(main_menu);
  for (int m = 1; m <= kChoicesPerMenu; ++m) {
    const std::string menu(1, ChoiceLetter(m));
    std::ofstream(dir + "/" + menu + ".VAR", std::ios::binary) << PackMenuFile(sub_menu);
    for (int n = 1; n <= kChoicesPerMenu; ++n)
      std::ofstream(dir + "/" + menu + ChoiceLetter(n) + ".SCR", std::ios::binary) << "echo " << scripts << "\r\n";
  }
}

void WriteMineBefore(const std::string& dir) {
  fs::remove_all(dir);
  fs::create_directory(dir);
  WriteKillTree(dir, "base", "Script ");
  MenuChoices choices = ParseMenuFile(ReadFile(dir + "/MAINMENU.VAR"));
  choices[0].title = "Mine";
  std::ofstream(dir + "/MAINMENU.VAR", std::ios::binary) << PackMenuFile(choices);
}

TEST(TreeMergeKillTest, AMergeKilledAtAnyMomentIsFoundWholeAfterTheNextStart) {
  TempDir base, theirs, scratch;
  WriteKillTree(base.path(), "base", "Script ");
  WriteKillTree(theirs.path(), "theirs", "Theirs ");
  const std::string mine = scratch.path() + "/mine";
  WriteMineBefore(mine);
  const auto before = TreeFiles(mine);
  const auto timed = [&](std::vector<std::string> arguments) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Tool(mine, arguments).status, 0);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  };
  // Reading the three trees comes first and changes nothing: the kills aim at the writing after it.
  const double reading_us = timed({"merge", "--dry-run", base.path(), theirs.path()});
  const double took_us = timed({"merge", base.path(), theirs.path()});
  const auto merged = TreeFiles(mine);
  ASSERT_NE(merged, before);
  ASSERT_EQ(merged.at("AA.SCR"), "echo theirs\r\n");
  std::mt19937 random(20261231);
  // From the end of the reading to just past a whole merge.
  std::uniform_int_distribution<int> delay_us(static_cast<int>(0.9 * reading_us),
                                              static_cast<int>(std::max(1.1 * took_us, reading_us + 2000)));
  int repaired = 0, at_before = 0, at_merged = 0;
  const int rounds = 30;
  // Under a loaded machine every kill may miss the change's window: more
  // rounds, up to a bound, until one lands inside it.
  int round = 0;
  for (; round < rounds || (repaired == 0 && round < 4 * rounds); ++round) {
    if (TreeFiles(mine) != before) WriteMineBefore(mine);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Tool(mine, {"merge", base.path(), theirs.path()});
      pause();
    }
    usleep(static_cast<useconds_t>(delay_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The next start: alternately a program's start-up repair and tarvo-tree check --repair.
    PosixFileSystem files(mine);
    if (round % 2 == 0) {
      if (RepairUnfinishedChange(files)) ++repaired;
    } else if (!Tool(mine, {"check", "--repair"}).out.empty()) {
      ++repaired;
    }
    const auto tree = TreeFiles(mine);
    ASSERT_TRUE(tree == before || tree == merged) << "after kill " << round + 1 << ": neither mine before the "
                                                     "merge nor the merged tree, " << tree.size() << " files";
    ++(tree == before ? at_before : at_merged);
    ASSERT_FALSE(FindUnfinishedChange(files).has_value());
  }
  EXPECT_GT(repaired, 0) << "no kill interrupted a merge: the test proved nothing";
  std::printf("[ crash    ] merge (%.1f ms whole): %d kills, %d repaired, %d before, %d merged\n", took_us / 1000,
              round, repaired, at_before, at_merged);
}

void MoveAndRetitle(TreeMergeTest& test, bool mine_moves) {
  const Change move = MoveToolsToF;
  const Change retitles = [](const TempDir& d) {
    Retitle(d, "MAINMENU", 0, "Utilities");
    Retitle(d, "AC", 1, "List the work");
  };
  const Change retitles_at_f = [](const TempDir& d) {
    Retitle(d, "MAINMENU", 5, "Utilities");
    Retitle(d, "FC", 1, "List the work");
  };
  if (mine_moves)
    test.Sides({move}, {retitles});
  else
    test.Sides({retitles}, {move});
  const ToolRun merged = test.Merge();
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_NE(merged.out.find(mine_moves ? "F. Utilities: title \"Tools\" -> \"Utilities\"" : "letter A -> F"),
            std::string::npos)
      << merged.out;
  test.ExpectMineIs({move, retitles_at_f});
  EXPECT_FALSE(fs::exists(test.mine.path() + "/A.VAR"));
  EXPECT_FALSE(fs::exists(test.mine.path() + "/AC.VAR"));
}

}  // namespace
}  // namespace tarvo::test
