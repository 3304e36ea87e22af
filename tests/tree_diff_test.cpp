// tarvo-tree diff and find: each kind of change of a tree named on one line
// with its path, field and values; equal trees give nothing; find looks in
// titles, commands and script lines, letter case aside, CP437 as Unicode.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "formats/menu_file.h"
#include "formats/script_file.h"
#include "shell/sample_tree.h"
#include "support/headless.h"
#include "support/tree_tool_run.h"
#include "tree/tree_lines.h"
#include "tree/tree_tool.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

// The target directory already exists when this is called, so fs::copy puts the contents of `from`
// straight into it, sub-directories included. Files already there under the same name are
// overwritten instead of raising an error.
void CopyTree(const std::string& from, const std::string& to) {
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// `change` edits a fresh copy of the sample tree. `expected` is the whole standard output, final
// newline included, so an extra line in the diff fails the case just as a missing one does.
struct DiffCase {
  std::string name;
  std::function<void(const TempDir&)> change;
  std::string expected;
};

// Choices are indexed from 0 by letter, so c[0] is A, c[1] is B and c[5] is F. A menu's file name
// spells the letters leading to it: AC.VAR holds the menu behind A, then C, which the expected
// lines show as "A. Tools / C. More tools / ".
std::vector<DiffCase> DiffCases() {
  return {
      {"a title", [](const TempDir& d) { EditMenu(d, "MAINMENU", [](MenuChoices& c) { c[1].title = "List all files"; }); },
       "B. List all files: title \"List the files\" -> \"List all files\"\n"},
      {"a kind",
       [](const TempDir& d) { EditMenu(d, "A", [](MenuChoices& c) { c[0].kind = "M"; }); },
       "A. Tools / A. Write the date to a file: kind program -> menu\n"},
      {"a program field",
       [](const TempDir& d) { EditMenu(d, "A", [](MenuChoices& c) { c[1].command = "echo>>MEMO"; }); },
       "A. Tools / B. Add a note (asks for it): command \"echo>>NOTES\" -> \"echo>>MEMO\"\n"},
      {"a choice added",
       [](const TempDir& d) {
         // Index 4 is slot E, and the kind "P" is what the expected line reports as [program]. A
         // new choice gives one line, not one for each of its fields.
         EditMenu(d, "AC", [](MenuChoices& c) { c[4] = MenuChoice{"Clock", "P", "N", ".", "", "date", "N", ""}; });
       },
       "A. Tools / C. More tools / E. Clock: added [program]\n"},
      {"a choice removed", [](const TempDir& d) { EditMenu(d, "MAINMENU", [](MenuChoices& c) { c[3] = {}; }); },
       "D. Guarded: note the date: removed [program]\n"},
      {"a menu removed with its sub-tree",
       [](const TempDir& d) {
         // The choice and both menu files under it go together, so no orphaned file remains to
         // influence the result. The diff is expected to fold the loss into a single line with a
         // count instead of listing each choice below.
         EditMenu(d, "MAINMENU", [](MenuChoices& c) { c[0] = {}; });
         fs::remove(d.path() + "/A.VAR");
         fs::remove(d.path() + "/AC.VAR");
       },
       "A. Tools: removed [menu A.VAR, with 5 choices below]\n"},
      {"a menu moved with its sub-tree",
       [](const TempDir& d) {
         // The files must be renamed along with the swap, because their names carry the letter:
         // A.VAR becomes F.VAR and AC.VAR becomes FC.VAR. Without that, F would have no menu file,
         // and the diff could not report a mere change of letter.
         EditMenu(d, "MAINMENU", [](MenuChoices& c) { std::swap(c[0], c[5]); });
         fs::rename(d.path() + "/A.VAR", d.path() + "/F.VAR");
         fs::rename(d.path() + "/AC.VAR", d.path() + "/FC.VAR");
       },
       "A. Tools: letter A -> F\n"},
      {"a script line",
       [](const TempDir& d) { SampleScriptLine3(d, "date -u"); }, kSampleDateUtcLines},
      {"a setup colour",
       [](const TempDir& d) {
         std::string setup = d.Read("tarvo.cfg");
         // Guards the fixed offset: if the layout of the sample setup shifts, this fails here
         // instead of overwriting some other field. ASSERT returns from this lambda only, so the
         // test itself goes on with the setup unedited.
         ASSERT_EQ(setup.substr(69, 2), "15");
         // The blank after the 9 keeps the field two characters wide, so everything behind it
         // stays at its offset. The diff still shows "9" without the blank.
         d.Write("tarvo.cfg", setup.replace(69, 2, "9 "));
       },
       "tarvo.cfg: colors[1] \"15\" -> \"9\"\n"},
      {"a password, hidden",
       [](const TempDir& d) { EditMenu(d, "MAINMENU", [](MenuChoices& c) { c[3].password = "OTHER"; }); },
       "D. Guarded: note the date: password \"********\" -> \"********\"\n"},
  };
}

class TreeDiffTest : public ::testing::Test {
 protected:
  // Each test gets its own fixture and so its own sample tree, which it may edit freely. A fatal
  // failure here makes gtest skip the test body.
  void SetUp() override { ASSERT_EQ(WriteSampleTree(old_tree.path()), SampleTreeOutcome::kWritten); }
  TempDir old_tree;
};

// diff OLD runs from OLD to the tree, as git diff REV does from REV to the
// working tree; diff OLD NEW between two others. Each change reads old -> new
// in every form, from directories and export files alike.
TEST_F(TreeDiffTest, EachChangeOnItsLineFromTheOldSideToTheNew) {
  // The export files live in a directory of their own, so writing them changes neither of the
  // trees being compared.
  TempDir exports;
  exports.Write("old.toml", Tool(old_tree.path(), {"export"}).out);
  for (const DiffCase& c : DiffCases()) {
    SCOPED_TRACE(c.name);
    TempDir new_tree;
    CopyTree(old_tree.path(), new_tree.path());
    c.change(new_tree);
    exports.Write("new.toml", Tool(new_tree.path(), {"export"}).out);
    // Each form pairs the directory the tool runs on with its arguments. With one argument that
    // directory is the new side; with two it is neither side, and in the last form it is where the
    // bare file names are found.
    const std::vector<std::pair<std::string, std::vector<std::string>>> forms = {
        {new_tree.path(), {"diff", old_tree.path()}},
        {new_tree.path(), {"diff", exports.path() + "/old.toml"}},
        {exports.path(), {"diff", old_tree.path(), new_tree.path()}},
        {exports.path(), {"diff", "old.toml", "new.toml"}},
    };
    for (const auto& [dir, arguments] : forms) {
      const ToolRun diff = Tool(dir, arguments);
      EXPECT_EQ(diff.out, c.expected) << arguments.back();
      // Status 1 means that differences were found; 0 stands for equal trees and 2 for trouble, as
      // the tests below check.
      EXPECT_EQ(diff.status, 1) << diff.err;
    }
  }
}

TEST_F(TreeDiffTest, EqualTreesAndATreeAgainstItsOwnExportGiveNothing) {
  TempDir copy;
  CopyTree(old_tree.path(), copy.path());
  const ToolRun same = Tool(old_tree.path(), {"diff", copy.path()});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
  // Written after the directory comparison above, so that one sees two identical copies. From here
  // on `copy` merely holds the export file.
  copy.Write("tree.toml", Tool(old_tree.path(), {"export"}).out);
  const ToolRun own = Tool(old_tree.path(), {"diff", copy.path() + "/tree.toml"});
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(own.out, "");
}

TEST_F(TreeDiffTest, PasswordsAsStoredWhenAskedAndJsonForTools) {
  TempDir new_tree;
  CopyTree(old_tree.path(), new_tree.path());
  // The password is changed before the title, yet the expected output has B before D: lines follow
  // the order of the tree, not of the edits.
  EditMenu(new_tree, "MAINMENU", [](MenuChoices& c) {
    c[3].password = "OTHER";
    c[1].title = "List all files";
  });
  EXPECT_EQ(Tool(new_tree.path(), {"diff", "--passwords", old_tree.path()}).out,
            "B. List all files: title \"List the files\" -> \"List all files\"\n"
            "D. Guarded: note the date: password \"" + std::string(kSamplePassword) + "\" -> \"OTHER\"\n");
  const ToolRun json = Tool(new_tree.path(), {"diff", "--json", old_tree.path()});
  EXPECT_EQ(json.status, 1);
  const auto parsed = nlohmann::json::parse(json.out);
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0]["path"], "B");
  EXPECT_EQ(parsed[0]["field"], "title");
  EXPECT_EQ(parsed[0]["new"], "List all files");
  // Passwords are masked in JSON too unless --passwords is given.
  EXPECT_EQ(parsed[1]["old"], "********");
}

TEST_F(TreeDiffTest, TroubleIsStatusTwo) {
  const ToolRun missing = Tool(old_tree.path(), {"diff", old_tree.path() + "/no-such-tree"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
  old_tree.Write("broken.toml", "format = 2\n[[menu]]\nname = 3\n");
  const ToolRun broken = Tool(old_tree.path(), {"diff", old_tree.path() + "/broken.toml"});
  EXPECT_EQ(broken.status, 2);
  EXPECT_NE(broken.err.find("broken.toml:"), std::string::npos) << broken.err;
  // A diff with nothing to compare against is a usage error and shares status 2 with unreadable
  // input.
  EXPECT_EQ(Tool(old_tree.path(), {"diff"}).status, 2);
}

// --- find ---------------------------------------------------------------------

TEST_F(TreeDiffTest, FindLooksInTitlesCommandsAndScriptLines) {
  // The title is stored as code page 437 bytes, while the search text and the output are UTF-8, so
  // a match needs both the conversion and case folding beyond ASCII.
  EditMenu(old_tree, "AC", [](MenuChoices& c) { c[2] = MenuChoice{"Caf\x82 \x8E", "P", "N", ".", "", "true", "N", ""}; });
  struct FindCase {
    std::string text;
    std::vector<std::string> lines;
  };
  // The lines are compared in order. For "less", the hit inside A's sub-menu comes before the one
  // at B, so a sub-tree is searched before the next choice of its parent.
  const std::vector<FindCase> cases = {
      {"WORK FILES", {"A. Tools / C. More tools / B. List the work files: title \"List the work files\""}},
      {"NOTES", {"A. Tools / B. Add a note (asks for it): command \"echo>>NOTES\""}},
      {"read ANS", {"C. Date and files (script): script line 6 \"read answer\""}},
      // é and Ä in code page 437, found by either letter case.
      {"CAFÉ ä", {"A. Tools / C. More tools / C. Café Ä: title \"Café Ä\""}},
      {"less",
       {"A. Tools / C. More tools / B. List the work files: command \"ls -l|less\"",
        "B. List the files: command \"ls -l|less\""}},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.text);
    const ToolRun found = Tool(old_tree.path(), {"find", c.text});
    std::vector<std::string> lines;
    std::istringstream in(found.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(found.status, 0);
  }
  const ToolRun none = Tool(old_tree.path(), {"find", "nowhere at all"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  // The character has no code page 437 form, so this counts as nothing found, status 1, and not as
  // trouble.
  EXPECT_EQ(Tool(old_tree.path(), {"find", "\xE2\x98\x83"}).status, 1) << "a snowman no file can hold";
}

}  // namespace
}  // namespace tarvo::test

namespace tarvo::test {
namespace {

// --- script lines, merged a line at a time -------------------------------------

TEST(ScriptLineMergeTest, EachSidesLinesLandAndALineBothChangedIsAConflict) {
  const Lines base = {"C:", "cd \\WORK", "date", "ls", "exit"};
  struct Case {
    std::string name;
    Lines mine, theirs;
    std::optional<Lines> merged;
    std::vector<size_t> conflict_lines;
  };
  const std::vector<Case> cases = {
      {"lines next to each other, one changed on each side",
       {"C:", "cd \\WORK", "date -u", "ls", "exit"},
       {"C:", "cd \\WORK", "date", "ls -l", "exit"},
       Lines{"C:", "cd \\WORK", "date -u", "ls -l", "exit"},
       {}},
      {"a line removed on one side, one added on the other",
       {"C:", "date", "ls", "exit"},
       {"C:", "cd \\WORK", "date", "ls", "exit", "pause"},
       Lines{"C:", "date", "ls", "exit", "pause"},
       {}},
      {"one line changed on both sides alike, another on one",
       {"C:", "cd \\WORK", "date -u", "ls", "exit"},
       {"D:", "cd \\WORK", "date -u", "ls", "exit"},
       Lines{"D:", "cd \\WORK", "date -u", "ls", "exit"},
       {}},
      {"one line changed differently, another removed against a change",
       {"C:", "cd \\WORK", "date -u", "exit"},
       {"C:", "cd \\WORK", "date -R", "ls -l", "exit"},
       std::nullopt,
       {3, 4}},
      {"lines added at the end differently",
       {"C:", "cd \\WORK", "date", "ls", "exit", "echo mine"},
       {"C:", "cd \\WORK", "date", "ls", "exit", "echo theirs"},
       std::nullopt,
       {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that conflicts of one case cannot carry over into the next.
    std::vector<LineConflict> conflicts;
    EXPECT_EQ(MergeLines(base, c.mine, c.theirs, conflicts), c.merged);
    std::vector<size_t> lines;
    for (const LineConflict& conflict : conflicts) lines.push_back(conflict.line);
    EXPECT_EQ(lines, c.conflict_lines);
  }
}

TEST(ScriptLineMergeTest, AUnifiedDiffKeepsThreeLinesAroundEachChangeAndSplitsFarChanges) {
  Lines a, b;
  for (int i = 1; i <= 12; ++i) a.push_back("line " + std::to_string(i));
  b = a;
  b[0] = "first";
  b[11] = "last";
  EXPECT_EQ(UnifiedDiff(a, b), (Lines{"@@ -1,4 +1,4 @@", "-line 1", "+first", " line 2", " line 3", " line 4",
                                      "@@ -9,4 +9,4 @@", " line 9", " line 10", " line 11", "-line 12", "+last"}));
  // An empty old side has no line to start from, so its range reads 0,0. The new side's count is
  // written out even when it is 1.
  EXPECT_EQ(UnifiedDiff({}, {"new"}), (Lines{"@@ -0,0 +1,1 @@", "+new"}));
}

}  // namespace
}  // namespace tarvo::test
