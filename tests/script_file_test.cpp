// Script files: the first script made from a program choice, loading a file
// into the twenty lines, and the bytes written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/script_file.h"
#include "scripts/script_lines.h"

namespace tarvo {
namespace {

// The marker is the single byte AF. A drive made of it gives no drive line, and a directory or
// command that begins with it gives no line either, so the choice with drive "C", directory marker
// plus "\X" and command marker plus "RUN" comes out as just "C:".
const std::string kMarker(1, '\xAF');

// Title and kind stay fixed, so the cases differ only in the three parts that can become script
// lines. The strings are taken by value and moved into the choice.
MenuChoice Program(std::string drive, std::string directory, std::string command) {
  MenuChoice c;
  c.title = "Spreadsheet";
  c.kind = "P";
  c.drive = std::move(drive);
  c.directory = std::move(directory);
  c.command = std::move(command);
  return c;
}

// With only marker bytes and an empty command, this choice adds nothing to a script, so what
// FillScript leaves in the state comes from the file bytes alone.
MenuChoice ScriptChoice() { return Program(kMarker, std::string(18, '\xAF'), ""); }

// The table is numbered from 1: element 0 is skipped and elements 1 to 20 are copied.
std::vector<std::string> TableLines(const ScriptEditorState& s) {
  return std::vector<std::string>(s.lines.begin() + 1, s.lines.begin() + 21);
}

// Filling up with empty strings makes a comparison also prove that the table lines behind the
// expected ones are empty.
std::vector<std::string> Padded(std::vector<std::string> lines) {
  lines.resize(20);
  return lines;
}

// At level 0 the menu name plays no part: choice 4 of MAINMENU is D.SCR. Deeper down the choice's
// letter is added to the menu's name, so choice 24 of DB gives DBX. A lower-case menu name still
// gives an upper-case file name.
TEST(ScriptFileName, LettersOfThePathDownToTheChoice) {
  struct Case { int level; const char* menu; int choice; const char* name; };
  for (const Case& c : {Case{0, "MAINMENU", 4, "D.SCR"}, Case{1, "D", 2, "DB.SCR"}, Case{2, "DB", 24, "DBX.SCR"},
                        Case{1, "d", 3, "DC.SCR"}}) {
    EXPECT_EQ(ScriptFileName(c.level, c.menu, c.choice), c.name) << c.level << " " << c.menu << " " << c.choice;
  }
}

// An empty, blank or "." drive gives no drive line but does not hold back the directory and
// command lines. A choice with all three parts empty gives an empty list, not three empty lines.
TEST(LinesFromChoice, DriveDirectoryAndCommandOfAProgramChoice) {
  struct Case { MenuChoice choice; std::vector<std::string> lines; };
  const std::vector<Case> cases = {
      {Program("D", "\\LOTUS", "LOTUS"), {"D:", "cd \\LOTUS", "LOTUS"}},
      {Program(".", "\\LOTUS", "LOTUS"), {"cd \\LOTUS", "LOTUS"}},
      {Program("d", "", "LOTUS"), {"LOTUS"}},
      {Program("", "", ""), {}},
      {Program(" ", "\\", ""), {"cd \\"}},
      {Program("C", kMarker + "\\X", kMarker + "RUN"), {"C:"}},
      {ScriptChoice(), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LinesFromChoice(c.choice), c.lines) << c.choice.drive << c.choice.directory;
}

// A line ends at LF, and a CR right before it goes too. The end of the last line does not open
// another one, so "a\r\nb\r\n" is two lines, while "\r\n" alone is one empty line. An unfinished
// last line still counts and loses its trailing CR; a CR inside a line stays. The NUL case needs
// its explicit length of 5, or the string would end after "n".
TEST(SplitTextLines, EveryKindOfLineEnd) {
  struct Case { std::string bytes; std::vector<std::string> lines; };
  const std::vector<Case> cases = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"\r\n", {""}},
      {"last\r", {"last"}},
      {std::string("n\0l\r\n", 5), {std::string("n\0l", 3)}},
      {"mid\rdle\r\n", {"mid\rdle"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitTextLines(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

// The current line is the last one filled, here 3.
TEST(FillScript, NoFileGivesTheChoiceLinesUnchanged) {
  ScriptEditorState s;
  FillScript(s, Program("D", "\\LOTUS", "LOTUS"), std::nullopt);
  EXPECT_EQ(TableLines(s), Padded({"D:", "cd \\LOTUS", "LOTUS"}));
  EXPECT_EQ(s.line_count, 3);
  EXPECT_EQ(s.current_line, 3);
  EXPECT_FALSE(s.changed);

  // With nothing to fill, count and current line are both 0, a value that names no line of the
  // table.
  ScriptEditorState empty;
  FillScript(empty, Program("", "", ""), std::nullopt);
  EXPECT_EQ(empty.line_count, 0);
  EXPECT_EQ(empty.current_line, 0);
}

// The choice's three lines come first and the file's two follow, 3 + 2 = 5. The table then differs
// from the file it was loaded from, which is why it counts as changed at once.
TEST(FillScript, FileBehindTheChoiceLinesCountsAsChanged) {
  ScriptEditorState s;
  FillScript(s, Program("D", "\\LOTUS", "LOTUS"), std::string("dir\r\nver\r\n"));
  EXPECT_EQ(TableLines(s), Padded({"D:", "cd \\LOTUS", "LOTUS", "dir", "ver"}));
  EXPECT_EQ(s.line_count, 5);
  EXPECT_EQ(s.current_line, 5);
  EXPECT_TRUE(s.changed);

  // A script choice gives no lines of its own, so its file is loaded as it is.
  ScriptEditorState plain;
  FillScript(plain, ScriptChoice(), std::string("dir\r\nver\r\n"));
  EXPECT_EQ(plain.line_count, 2);
  EXPECT_FALSE(plain.changed);
}

TEST(FillScript, ReloadingLeavesNoStaleLines) {
  ScriptEditorState s;
  FillScript(s, ScriptChoice(), std::string("a\r\nb\r\nc\r\n"));
  FillScript(s, ScriptChoice(), std::string("x\r\n"));
  EXPECT_EQ(TableLines(s), Padded({"x"}));
  EXPECT_EQ(s.overflow, "");
}

// The file written after loading, with no edit in between.
std::string RoundTrip(const MenuChoice& choice, const std::string& bytes) {
  ScriptEditorState s;
  FillScript(s, choice, bytes);
  return PackScript(s);
}

// This holds for files whose lines all end in CR LF and are not empty; other files are changed in
// the way the next test shows. The file of twenty-five lines does not fit the table, so its last
// five must come back out of the overflow.
TEST(PackScript, FilesComeBackByteForByte) {
  // 95 letters and the 8 characters of the switch make 103, so a line wider than an 80-column
  // screen must not be cut.
  std::string long_line(95, 'L');
  long_line += " /switch";
  std::string high;
  // The counter is an int because a char could not step past 255 to end the loop. The bytes
  // include AF, which is plain data inside a file.
  for (int b = 128; b <= 255; ++b) high += static_cast<char>(b);
  // The length of 8 keeps the NUL and the "b" after it; without it the string would stop at "copy
  // a".
  const std::string nul("copy a\0b", 8);
  std::string twenty_five;
  for (int k = 1; k <= 25; ++k) twenty_five += "echo " + std::to_string(k) + "\r\n";

  for (const std::string& file : {std::string("D:\r\ncd \\LOTUS\r\nLOTUS\r\n"), std::string(""),
                                  long_line + "\r\nver\r\n", high + "\r\n", nul + "\r\n", twenty_five}) {
    EXPECT_EQ(RoundTrip(ScriptChoice(), file), file) << testing::PrintToString(file);
  }
}

// Packing ends each line it writes with CR LF, whatever ended it in the file, and leaves out empty
// ones. A last line without an end gets one.
TEST(PackScript, LineEndsBecomeCrLfAndEmptyLinesGo) {
  struct Case { std::string file, written; };
  const std::vector<Case> cases = {
      {"dir\nver", "dir\r\nver\r\n"},
      {"dir\r\n\r\n\r\nver\r\n", "dir\r\nver\r\n"},
      {"dir\r\nver", "dir\r\nver\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundTrip(ScriptChoice(), c.file), c.written) << testing::PrintToString(c.file);
}

TEST(PackScript, LinesPastTheTwentiethAreKeptBehindTheChoiceLines) {
  std::string file;
  for (int k = 1; k <= 19; ++k) file += "echo " + std::to_string(k) + "\n";
  ScriptEditorState s;
  FillScript(s, Program("D", "\\LOTUS", "LOTUS"), file);
  // Three lines from the choice push the file's last two out of the table.
  EXPECT_EQ(s.line(20), "echo 17");
  EXPECT_EQ(s.line_count, 20);
  EXPECT_EQ(s.overflow, "echo 18\r\necho 19\r\n");

  std::string expected = "D:\r\ncd \\LOTUS\r\nLOTUS\r\n";
  for (int k = 1; k <= 19; ++k) expected += "echo " + std::to_string(k) + "\r\n";
  EXPECT_EQ(PackScript(s), expected);
}

TEST(PackScript, OnlyNonEmptyLinesInTableOrder) {
  ScriptEditorState s;
  s.line(1) = "a";
  s.line(5) = "e";
  s.line(6) = "f";
  EXPECT_EQ(PackScript(s), "a\r\ne\r\nf\r\n");

  ScriptEditorState last_only;
  last_only.line(20) = "t";
  const std::string bytes = PackScript(last_only);
  EXPECT_EQ(bytes, "t\r\n");
  ScriptEditorState reloaded;
  FillScript(reloaded, ScriptChoice(), bytes);
  EXPECT_EQ(reloaded.line(1), "t");
  EXPECT_EQ(reloaded.line_count, 1);
}

}  // namespace
}  // namespace tarvo
