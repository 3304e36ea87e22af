// tarvo-tree: export and import give back the same files byte for byte, check
// finds each kind of damage and --repair fixes only what is safe, import
// reports every error with its line, and show draws the tree.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "formats/menu_file.h"
#include "formats/setup_file.h"
#include "formats/text.h"
#include "changes/tree_change.h"
#include "full_tree.h"
#include "shell/sample_tree.h"
#include "support/headless.h"
#include "support/menu_fixture.h"
#include "support/tree_tool_run.h"
#include "tree/tree_import.h"
#include "tree/tree_text.h"
#include "tree/tree_tool.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

// The sample tree's choice A deleted with its sub-menu, as tarvo3 does it, up to
// the menu's save: the files put aside are still there and the change holds the
// tree's lock while it lives. Null when the change could not be made.
std::unique_ptr<TreeChange> DeleteSampleChoiceA(PosixFileSystem& files) {
  MenuChoices main = SampleMainMenu();
  // The record is blanked, not taken out: a choice's letter comes from its place in the menu, so B
  // and the later choices keep their letters.
  main[0] = {};
  // The change is given the menu's bytes as they will be once saved, and the callback passed to
  // Commit saves that same menu. The two must come from one MenuChoices, so edit main before this
  // point and not after.
  auto change =
      std::make_unique<TreeChange>(files, "deletion of choice A in MAINMENU.VAR", "MAINMENU.VAR", PackMenuFile(main));
  // File names spell the path of letters from the main menu: A.VAR is the menu choice A opens,
  // AC.VAR the one that menu's choice C opens. Both go with the choice, or AC.VAR would be left
  // with nothing leading to it.
  change->Remove("A.VAR");
  change->Remove("AC.VAR");
  if (!change->Commit([&] { return SaveMenuFile(files, kMainMenuName, main); })) return nullptr;
  return change;
}

// Every regular file below root by its path from root, with its bytes.
std::map<std::string, std::string> AllFiles(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Directories and links to nothing are not regular files, so they never appear in the map; a
    // tarvo.cfg made into a directory counts as absent here. Paths that IsBesideTheTreePath
    // accepts are left out too, so that comparisons cover the tree alone.
    if (!entry.is_regular_file() || test::IsBesideTheTreePath(fs::relative(entry.path(), root).string())) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    // Inserting the buffer of an empty file sets the stream's failbit, but str() still gives an
    // empty string. An empty file therefore stays in the map with empty bytes and is told apart
    // from a missing one.
    bytes << in.rdbuf();
    files[fs::relative(entry.path(), root).string()] = bytes.str();
  }
  return files;
}

// Comparing names as a set of their own makes a missing or surplus file show up by name, without
// the bytes of the whole tree in the failure message.
std::set<std::string> Names(const std::map<std::string, std::string>& files) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : files) names.insert(name);
  return names;
}

// A line end at the very end adds no empty last line: "a\n" and "a" both give one line, and an
// empty text gives none. Tests that care about the final line end must compare the text itself.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Export, then import into an empty directory: the same files with the same bytes.
void ExpectRoundTrip(const std::string& source) {
  const ToolRun exported = Tool(source, {"export"});
  // An ASSERT in this helper returns from the helper alone. A test that calls it for several cases
  // goes on with the next one after such a failure.
  ASSERT_EQ(exported.status, 0) << exported.err;
  for (char c : exported.out) {
    // The cast matters where char is signed: the UTF-8 bytes of an é would be negative and fail
    // the test for 32 and above. As unsigned values they pass, and what is refused is 0 to 31
    // except the line feed, and 127.
    const auto byte = static_cast<uint8_t>(c);
    ASSERT_TRUE(byte == '\n' || (byte >= 32 && byte != 127)) << "a raw control byte in the export: " << int(byte);
  }
  // A new directory for each call, so the import meets no earlier tree and needs no --force.
  TempDir target;
  const ToolRun imported = Tool(target.path(), {"import", "-"}, exported.out);
  ASSERT_EQ(imported.status, 0) << imported.err;
  const auto before = AllFiles(source), after = AllFiles(target.path());
  EXPECT_EQ(Names(after), Names(before));
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    // A missing file was already reported by the comparison of names, so it is passed over here
    // instead of being reported twice or dereferencing end().
    if (it != after.end()) {
      EXPECT_EQ(it->second, bytes) << name << " differs after the round trip";
    }
  }
  // Equal bytes should give equal text; this also catches an export that depends on something
  // besides the files' names and bytes.
  EXPECT_EQ(Tool(target.path(), {"export"}).out, exported.out) << "a second export reads differently";
}

// Each byte stands at the index of its own value, so substr(128) is the upper half and substr(256
// - n) the last n values. The callers cut their pieces by that rule.
std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

TEST(TreeRoundTripTest, SampleTree) {
  TempDir dir;
  ASSERT_EQ(WriteSampleTree(dir.path()), SampleTreeOutcome::kWritten);
  ExpectRoundTrip(dir.path());
}

// Two exports of the same tree are the same text, whatever order the files
// were made in and whenever: a tree kept in git shows only what changed.
TEST(TreeRoundTripTest, ExportIsTheSameTextForTheSameTree) {
  TempDir first, second;
  ASSERT_EQ(WriteSampleTree(first.path()), SampleTreeOutcome::kWritten);
  const auto files = AllFiles(first.path());
  // The map is sorted by name, so walking it backwards creates the files in the opposite order and
  // a directory listing may well differ between the two trees.
  for (auto it = files.rbegin(); it != files.rend(); ++it) second.Write(it->first, it->second);
  fs::last_write_time(second.path() + "/MAINMENU.VAR", fs::file_time_type::clock::now() - std::chrono::hours(48));
  const ToolRun a = Tool(first.path(), {"export"}), b = Tool(second.path(), {"export"});
  ASSERT_EQ(a.status, 0);
  EXPECT_EQ(a.out, b.out);
  // The first tree is exported once more, which would show anything that changes from run to run,
  // such as a time written into the text.
  EXPECT_EQ(Tool(first.path(), {"export"}).out, a.out);
}

TEST(TreeRoundTripTest, FullTreeOf421MenusAnd8000Scripts) {
  TempDir dir;
  const std::string tree = dir.path() + "/tree";
  const bench::FullTreeCounts counts = bench::WriteFullTree(tree);
  // The counts are checked before the round trip, so that a pass is known to cover this many menus
  // and scripts. ExpectRoundTrip alone would be just as content with a smaller tree.
  ASSERT_EQ(counts.menus, 421);
  ASSERT_EQ(counts.scripts, 8000);
  ExpectRoundTrip(tree);
}

// Files the editor would never write but a disk can hold: every byte value in
// records and scripts, NULs, trailing blanks, partial and surplus records, blank
// records at the end, empty files, names in two letter cases, odd line ends.
void WriteOddTree(const TempDir& dir, size_t setup_size) {
  const std::string all = AllBytes();
  // 256 bytes and 8 NULs make 264, which is 4 records of 66. The padding keeps the records that
  // follow on a record boundary; without it the choice below would be read from the wrong offset.
  std::string main = all + std::string(8, '\0');  // four records of every byte, the last one padded with NULs
  main += ChoiceRecord("  leading blanks", 'P', 'Y', 'C', "trailing   ", "cmd  x", 'N', "pw  ");
  main += BlankRecord() + BlankRecord();  // blank records after the last choice
  main += "partial\xFF\x00 ";
  dir.Write("MAINMENU.VAR", main);
  // Twenty-two records are two more than the letters A to T can name. They must come back as well,
  // although no choice can reach them.
  std::string surplus;
  for (int n = 1; n <= 22; ++n) surplus += ChoiceRecord("Choice " + std::to_string(n), 'P');
  dir.Write("A.VAR", surplus);
  // An empty menu must come back as an empty file. Were it dropped, the comparison of names in
  // ExpectRoundTrip would fail.
  dir.Write("B.VAR", "");
  dir.Write("C.VAR", ChoiceRecord("upper", 'M'));
  // The test needs a file system that tells letter cases apart. On another one this write would
  // replace C.VAR.
  dir.Write("c.var", ChoiceRecord("lower", 'M'));
  // The title is 24 blanks and an x, filling its 25 characters, so leading blanks must not be
  // trimmed. The byte AF stands in the kind field here, not in the drive, where it would mark a
  // script.
  dir.Write("d.VaR", BlankRecord() + ChoiceRecord(std::string(25, ' ').replace(24, 1, "x"), '\xAF'));
  // One whole record of NULs, which differs from a blank record of spaces, under a name whose
  // letter Z no choice can have.
  dir.Write("DZ.VAR", std::string(66, '\0'));
  dir.Write("A.SCR", "unix\nline ends\n");
  dir.Write("B.SCR", "C:\r\nno final line end");
  // One script with what a quoted text could lose: a tab, trailing blanks, quotes, backslashes and
  // the 128 bytes above ASCII, which have to pass through code page characters and back.
  dir.Write("C.SCR", "tab\there  \r\n\"quoted\" \\back\\  \r\n" + all.substr(128) + "\r\n");
  dir.Write("D.SCR", "");
  dir.Write("E.SCR", "\nstarts with a line feed\r\n");
  dir.Write("F.SCR", "lone\rcarriage return\r\n\r\n\r\n");
  // All 256 values in order also put a lone line feed, a carriage return and a NUL in one script
  // that has no final line end.
  dir.Write("ABC.SCR", all);
  // The last setup_size byte values: 163 to 255 for the whole record of 93 bytes, 164 to 255 for
  // the one that is a byte short.
  dir.Write("tarvo.cfg", all.substr(256 - setup_size));
}

TEST(TreeRoundTripTest, FilesFullOfOddBytes) {
  // A setup file of the wrong length must survive as well, so export cannot rely on a whole record
  // being there.
  for (size_t setup_size : {kSetupRecordSize, kSetupRecordSize - 1}) {
    SCOPED_TRACE("tarvo.cfg of " + std::to_string(setup_size) + " bytes");
    TempDir dir;
    WriteOddTree(dir, setup_size);
    ExpectRoundTrip(dir.path());
  }
}

TEST(TreeRoundTripTest, ExportShowsCodePageCharactersAndEscapesTheRest) {
  TempDir dir;
  // The drive byte AF and a directory of 18 such bytes are what marks a script choice, so this
  // record is a script although its kind letter is P.
  dir.Write("MAINMENU.VAR", ChoiceRecord("Caf\x82 \x01\x7F\xFF", 'P', 'N', '\xAF', std::string(18, '\xAF')));
  const ToolRun exported = Tool(dir.path(), {"export"});
  // In code page 437 byte 82 is é and is written as that character. Byte FF is the no-break space,
  // which would look like a plain blank, and it comes out as an escape like the two control bytes.
  EXPECT_NE(exported.out.find("title = \"Café \\u0001\\u007F\\u00A0\""), std::string::npos) << exported.out;
  // A script choice says so in a word; its markers are implied.
  EXPECT_NE(exported.out.find("kind = \"script\"\n"), std::string::npos) << exported.out;
  // The byte AF would be shown as », and the record holds 19 of them. None may appear, because the
  // word script already stands for both marker fields.
  EXPECT_EQ(exported.out.find("»"), std::string::npos) << exported.out;
  // The pictures of the control bytes are read as those bytes, as hand-edited files may use them.
  TempDir other;
  // U+263A is the face that code page 437 draws for byte 1, so this title must pack to the single
  // byte 01.
  const std::string picture = "format = 1\n[[menu]]\nname = \"MAINMENU\"\n[[menu.choice]]\nletter = \"A\"\ntitle = \"\u263A\"\n";
  ASSERT_EQ(Tool(other.path(), {"import", "-"}, picture).status, 0);
  EXPECT_EQ(other.Read("MAINMENU.VAR"), ChoiceRecord("\x01"));
}

// What export writes for a choice, after its letter.
std::vector<std::string> ChoiceLinesOf(const std::string& export_text) {
  // Matches the first choice lettered A and takes everything after it to the end of the text. The
  // result is that choice's lines alone only when the export holds nothing behind it, as with the
  // one-record menus used below.
  const std::string start = "[[menu.choice]]\nletter = \"A\"\n";
  const size_t at = export_text.find(start);
  // No such choice gives an empty list, which then fails the comparison of the caller; the substr
  // after this line needs a position that was found.
  if (at == std::string::npos) return {};
  return Lines(export_text.substr(at + start.size()));
}

TEST(TreeRoundTripTest, KindsInWordsAndOddBytesInTheirRawForm) {
  // The directory field is 18 characters wide, so this fills it exactly.
  const std::string markers(18, '\xAF');
  // The cases pin down when a field is left out. kind_code appears when the letter is not the one
  // the word stands for, as with X for a program. A script's directory appears when it is not the
  // full row of markers, so a blank one must be written as "": leaving it out would mean markers.
  const struct {
    std::string name, record;
    // The expected lines after the letter, in the order export writes them. Blank fields are
    // absent, except where absence would mean something else.
    std::vector<std::string> lines;
  } cases[] = {
      {"a program of another letter", ChoiceRecord("Prog", 'X', 'Y', 'C', "\\D", "RUN", 'N'),
       {"title = \"Prog\"", "kind = \"program\"", "kind_code = \"X\"", "return = \"Y\"", "drive = \"C\"",
        "directory = \"\\\\D\"", "command = \"RUN\"", "parameter = \"N\""}},
      {"a script as the editor writes it", ChoiceRecord("Scr", 'P', 'N', '\xAF', markers, "", 'N'),
       {"title = \"Scr\"", "kind = \"script\"", "return = \"N\"", "parameter = \"N\""}},
      {"a script without a kind letter", ChoiceRecord("Scr", ' ', 'N', '\xAF', markers),
       {"title = \"Scr\"", "kind = \"script\"", "kind_code = \"\"", "return = \"N\""}},
      {"a script whose directory is no marker", ChoiceRecord("Scr", 'P', ' ', '\xAF', "\\OTHER", "X"),
       {"title = \"Scr\"", "kind = \"script\"", "directory = \"\\\\OTHER\"", "command = \"X\""}},
      {"a blank directory of a script", ChoiceRecord("Scr", 'P', ' ', '\xAF'),
       {"title = \"Scr\"", "kind = \"script\"", "directory = \"\""}},
      {"no kind, a control byte", ChoiceRecord("None", '\x01'),
       {"title = \"None\"", "kind = \"none\"", "kind_code = \"\\u0001\""}},
      {"a menu with a marker: M wins", ChoiceRecord("Menu", 'M', ' ', '\xAF', markers),
       {"title = \"Menu\"", "kind = \"menu\"", "drive = \"»\"", "directory = \"»»»»»»»»»»»»»»»»»»\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("MAINMENU.VAR", c.record);
    const ToolRun exported = Tool(dir.path(), {"export"});
    EXPECT_EQ(ChoiceLinesOf(exported.out), c.lines) << exported.out;
    // Each shortened form must also carry enough to rebuild the record. Lines that look right but
    // lose a byte fail here.
    ExpectRoundTrip(dir.path());
  }
}

// A setup value is written as a number only if packing that number gives the same characters
// again. "15" and "7 " become 15 and 7, while " 7" and "05" stay strings, since the number 7 would
// be packed as "7 " and the bytes would change.
TEST(TreeRoundTripTest, SetupNumbersAsNumbersWhenTheyPackToTheSameBytes) {
  TempDir dir;
  const std::string colors = "15 77 0510" + std::string(14, ' ');  // "15", " 7", "7 ", "05", "10", then blanks
  // The widths add up to the record's 93 bytes: 35 for the banner, 29 for the blank exit command
  // and two passwords, 2 for the minutes, 1 each for time, date and return to main, and 24 for the
  // colours.
  dir.Write("tarvo.cfg", FitWidth("B", 35) + std::string(29, ' ') + "Of" + "x" + "1" + " " + colors);
  // Twelve colour cells of two characters each. Any other length would shift the cells or make the
  // record the wrong size, and the failure would then look like one of the export.
  ASSERT_EQ(colors.size(), 24u);
  const ToolRun exported = Tool(dir.path(), {"export"});
  const std::vector<std::string> lines = Lines(exported.out);
  // Four lines come before the [setup] heading. All the rest is the setup, because the directory
  // holds no menu and no script.
  const std::vector<std::string> setup(lines.begin() + 4, lines.end());
  EXPECT_EQ(setup, (std::vector<std::string>{
                       "[setup]", "banner_title = \"B\"", "exit_command = \"\"", "exit_password = \"\"", "modify_password = \"\"",
                       "blanking_minutes = \"Of\"", "time_format = \"x\"", "date_format = 1", "return_to_main = \"\"",
                       "colors = [15, \" 7\", 7, \"05\", 10, \"\", \"\", \"\", \"\", \"\", \"\", \"\"]"}));
  ExpectRoundTrip(dir.path());
}

// A tree file as the first tarvo-tree wrote it: every field as the record's bytes.
constexpr const char* kFormatOneTree = R"(format = 1

[setup]
banner_title = "OLD"
exit_command = ""
exit_password = ""
modify_password = ""
blanking_minutes = "2"
time_format = "1"
date_format = "1"
return_to_main = ""
colors = ["15", "5", "15", "7", "15", "4", "15", "2", "15", "1", "15", "2"]

[[menu]]
name = "MAINMENU"

[[menu.choice]]
letter = "A"
title = "Script"
kind = "P"
return = "N"
drive = "»"
directory = "»»»»»»»»»»»»»»»»»»"
parameter = "N"

[[menu.choice]]
letter = "C"
title = "Menu"
kind = "M"

[[script]]
name = "A"
lines = ["echo hi"]
)";

TEST(TreeImportTest, AFormatOneFileStillImports) {
  TempDir dir;
  const ToolRun run = Tool(dir.path(), {"import", "-"}, kFormatOneTree);
  ASSERT_EQ(run.status, 0) << run.err;
  // The text has choices A and C but no B. Letters fix the position, so a blank record must fill
  // the gap, or Menu would become choice B.
  EXPECT_EQ(dir.Read("MAINMENU.VAR"), ChoiceRecord("Script", 'P', 'N', '\xAF', std::string(18, '\xAF'), "", 'N') +
                                          BlankRecord() + ChoiceRecord("Menu", 'M'));
  // Entries of lines are given the CR LF line end by the import; the text itself holds none.
  EXPECT_EQ(dir.Read("A.SCR"), "echo hi\r\n");
  // The twelve colour strings in the text are the defaults that DefaultColors(7) yields, so the
  // whole packed record can be compared at once.
  EXPECT_EQ(dir.Read("tarvo.cfg"), PackSetupRecord(SetupRecord{"OLD", "", "", "", "2", "1", "1", ""}, DefaultColors(7)));
  ExpectRoundTrip(dir.path());  // and the same files again through format 2
}

// The file is parsed a section at a time: a line like a table inside a
// multi-line string is still the string's, and lines count through the file.
TEST(TreeImportTest, TableLinesInsideMultiLineStringsStayText) {
  TempDir dir;
  // The first script's text holds a [[menu]] line, a [setup], three single quotes and three double
  // quotes of which the first is escaped. None of these may end the string or start a table. The
  // second script does the same with a literal string, in which nothing can be escaped.
  const std::string text =
      "format = 2\n"
      "[[script]]\nname = \"A\"\ntext = \"\"\"\n[[menu]]\n[setup] ''' \\\"\"\" # not a comment\n\"\"\"\n"
      "[[script]]\nname = \"B\"\ntext = '''\n[[script]]\n'''\n"
      "[[menu]]\nname = \"MAINMENU\"\n";
  const ToolRun run = Tool(dir.path(), {"import", "-"}, text);
  ASSERT_EQ(run.status, 0) << run.err;
  // The line feed right after the opening quotes is dropped, as TOML has it, and the escaped quote
  // becomes a plain one. Line ends of text are kept as given, so the script ends its lines with a
  // bare line feed.
  EXPECT_EQ(dir.Read("A.SCR"), "[[menu]]\n[setup] ''' \"\"\" # not a comment\n");
  EXPECT_EQ(dir.Read("B.SCR"), "[[script]]\n");
  TempDir other;
  const ToolRun late = Tool(other.path(), {"import", "-"}, text + "[[script]]\nname = \"A\"\n");
  EXPECT_EQ(Lines(late.err).front(), "(standard input):15: script A is given twice (first on line 2)");
}

TEST(TreeImportTest, FormatTwoErrorsWithTheirLines) {
  TempDir target;
  const std::string text =
      "format = 2\n"                           // 1
      "[setup]\n"                              // 2
      "blanking_minutes = 100\n"               // 3
      "colors = [15, -1, 15, 7, 15, 4, 15, 2, 15, 1, 15, 2]\n"  // 4
      "[[menu]]\n"                             // 5
      "name = \"MAINMENU\"\n"                  // 6
      "[[menu.choice]]\n"                      // 7
      "letter = \"A\"\n"                       // 8
      "title = \"Word\"\n"                     // 9
      "kind = \"prog\"\n"                      // 10
      "[[menu.choice]]\n"                      // 11
      "letter = \"B\"\n"                       // 12
      "title = \"Marked\"\n"                   // 13
      "kind = \"program\"\n"                   // 14
      "drive = \"»\"\n"                        // 15
      "[[menu.choice]]\n"                      // 16
      "letter = \"C\"\n"                       // 17
      "title = \"Lettered\"\n"                 // 18
      "kind = \"menu\"\n"                      // 19
      "kind_code = \"P\"\n";                   // 20
  const ToolRun run = Tool(target.path(), {"import", "-"}, text);
  EXPECT_EQ(run.status, 1);
  // Each mistake is reported on its own line and checking goes on. For B the drive » makes a
  // script whatever the word says, and for C the kind_code P makes a program. Both contradictions
  // are reported on the line of kind, not on that of the field that decided.
  EXPECT_EQ(Lines(run.err),
            (std::vector<std::string>{
                "(standard input):3: blanking_minutes of the setup is 100; a number from 0 to 99 fits",
                "(standard input):4: colour 2 of the setup is -1; a number from 0 to 99 fits",
                "(standard input):10: kind of choice A of menu MAINMENU is \"prog\"; it must be menu, program, script or none",
                "(standard input):14: choice B of menu MAINMENU is a script choice by its fields, not a program",
                "(standard input):19: choice C of menu MAINMENU is a program choice by its fields, not a menu",
                "tarvo-tree: nothing was written",
            }));
  // is_empty looks at all entries, so a staging directory left behind would be caught as well as a
  // file.
  EXPECT_TRUE(fs::is_empty(target.path()));
  const ToolRun future = Tool(target.path(), {"import", "-"}, "format = 3\n");
  EXPECT_EQ(Lines(future.err).front(),
            "(standard input):1: format must be 1 or 2; this file was written by another version of tarvo-tree");
}

TEST(TreeRoundTripTest, RecordFieldsMatchTheMenuAndSetupWriters) {
  MenuChoices choices;
  // No two fields hold the same value, so a field table with a wrong offset or width yields a
  // value that cannot match by chance.
  choices[0] = MenuChoice{"Title", "P", "Y", "D", "\\DIR", "COMMAND", "N", "PASSWORD"};
  const std::string record = PackMenuFile(choices);
  // Listed in the order of the field table. The loop runs over that table, so a field added to it
  // needs a value here too, or the index goes past the end. The setup values below follow the same
  // rule.
  const std::vector<std::string> fields = {"Title", "P", "Y", "D", "\\DIR", "COMMAND", "N", "PASSWORD"};
  for (size_t i = 0; i < kChoiceRecordFields.size(); ++i)
    EXPECT_EQ(FieldValue(record, kChoiceRecordFields[i]), fields[i]) << kChoiceRecordFields[i].name;
  SetupRecord setup{"Banner", "EXIT", "EPW", "MPW", "10", "3", "4", "1"};
  const std::string bytes = PackSetupRecord(setup, DefaultColors(7));
  // The twelve colours are one field of 24 characters here. One-digit cells end in a blank, and
  // the last blank is gone because the value comes back without trailing blanks.
  const std::vector<std::string> values = {"Banner", "EXIT", "EPW", "MPW", "10", "3", "4", "1",
                                           "155 157 154 152 151 152"};  // cells "15", "5 ", ...
  for (size_t i = 0; i < kSetupRecordFields.size(); ++i)
    EXPECT_EQ(FieldValue(bytes, kSetupRecordFields[i]), values[i]) << kSetupRecordFields[i].name;
}

// --- check and --repair on damaged trees -------------------------------------

struct DamageCase {
  std::string name;
  // Works on a freshly written sample tree. It returns nothing, so a case may use ASSERT inside;
  // that ends the damage step but not the test.
  std::function<void(const TempDir&)> damage;
  std::vector<std::string> check;   // the lines check prints
  std::vector<std::string> repair;  // what --repair says it did
  std::set<std::string> after;      // every file after the repair
  // check's lines after the repair; unless given, those of check that --repair neither moves nor removes.
  std::optional<std::vector<std::string>> left = std::nullopt;
};

// The sample's WORK directory is not listed, as AllFiles sees regular files only.
const std::set<std::string> kSampleFiles = {"A.VAR", "AC.VAR", "C.SCR", "MAINMENU.VAR", "tarvo.cfg"};

std::set<std::string> SampleWith(std::initializer_list<std::string> added,
                                 std::initializer_list<std::string> removed = {}) {
  // Names are taken out first and added afterwards, so a name given in both lists ends up in the
  // set.
  std::set<std::string> files = kSampleFiles;
  for (const std::string& name : removed) files.erase(name);
  files.insert(added.begin(), added.end());
  return files;
}

// DamagedTrees searches check's lines for the words "--repair moves" to tell which ones a repair
// settles, so this wording decides what is expected after the repair.
const std::string kMovesIt = "--repair moves it into lost+found/";

// Expected lines are compared in order, so each list must follow the order in which the tool
// prints. Sizes are worked out from the sample: its A.VAR has 3 records or 198 bytes, and with
// 16777217 blanks added that gives the 16777415 in the first damaged case. Ten bytes added to the
// 198 give the 208 of the partial record.
std::vector<DamageCase> DamageCases() {
  return {
      {"clean", [](const TempDir&) {}, {}, {}, kSampleFiles},
      {"a sub-menu too large to read whole still leads to the menus below it",
       [](const TempDir& d) {
         // The editors read its first twenty records; AC.VAR below it is no orphan.
         d.Write("A.VAR", d.Read("A.VAR") + std::string((16 << 20) + 1, ' '));
       },
       {"A.VAR: is larger than 16 MiB (16777415 bytes), the most tarvo-tree reads whole; the programs read only "
        "its first 20 records; saving the menu in tarvo3 writes it anew"},
       {},
       kSampleFiles},
      {"orphan menu and scripts",
       [](const TempDir& d) {
         d.Write("B.VAR", ChoiceRecord("Left over", 'P'));  // B of the main menu is a program
         d.Write("BA.SCR", "echo\r\n");                     // below an orphan
         d.Write("AB.SCR", "echo\r\n");                     // A.VAR's B is a program, not a script
       },
       {"AB.SCR: no script choice runs this script; " + kMovesIt,
        "B.VAR: no menu choice leads to this menu; " + kMovesIt,
        "BA.SCR: no script choice runs this script; " + kMovesIt},
       {"moved AB.SCR to lost+found/AB.SCR", "moved B.VAR to lost+found/B.VAR", "moved BA.SCR to lost+found/BA.SCR"},
       SampleWith({"lost+found/AB.SCR", "lost+found/B.VAR", "lost+found/BA.SCR"})},
      {"orphan beside an earlier one in lost+found",
       [](const TempDir& d) {
         fs::create_directory(d.path() + "/lost+found");
         // The name is already taken in lost+found. The earlier file must keep its bytes, and the
         // new one is given the suffix .1 instead of replacing it.
         d.Write("lost+found/B.VAR", "earlier");
         d.Write("B.VAR", "");
       },
       {"B.VAR: no menu choice leads to this menu; " + kMovesIt},
       {"moved B.VAR to lost+found/B.VAR.1"},
       SampleWith({"lost+found/B.VAR", "lost+found/B.VAR.1"})},
      {"missing sub-menu, with a script that was below it",
       [](const TempDir& d) {
         fs::remove(d.path() + "/AC.VAR");
         // The script belongs to choice B of the missing menu AC.VAR. It is not reported as an
         // orphan and not moved: what the lost menu held is unknown, and restoring the menu would
         // need the script again.
         d.Write("ACB.SCR", "echo\r\n");
       },
       {"A.VAR: choice C \"More tools\" opens AC.VAR, which is missing; give it choices with F3 in tarvo3, or "
        "delete the choice"},
       {},
       SampleWith({"ACB.SCR"}, {"AC.VAR"})},
      {"empty sub-menu", [](const TempDir& d) { d.Write("AC.VAR", ""); },
       {"A.VAR: choice C \"More tools\" opens AC.VAR, which is empty; give it choices with F3 in tarvo3, or "
        "delete the choice"},
       {},
       kSampleFiles},
      {"sub-menu of blank records only", [](const TempDir& d) { d.Write("AC.VAR", BlankRecord() + BlankRecord()); },
       {"A.VAR: choice C \"More tools\" opens AC.VAR, which is empty; give it choices with F3 in tarvo3, or "
        "delete the choice"},
       {},
       kSampleFiles},
      {"missing script", [](const TempDir& d) { fs::remove(d.path() + "/C.SCR"); },
       {"MAINMENU.VAR: choice C \"Date and files (script)\" runs C.SCR, which is missing; write the script with F3 "
        "in tarvo3, or delete the choice"},
       {},
       SampleWith({}, {"C.SCR"})},
      {"partial record", [](const TempDir& d) { d.Write("A.VAR", d.Read("A.VAR") + "0123456789"); },
       {"A.VAR: 208 bytes is not a whole number of 66-byte records; the last 10 bytes are never read; saving "
        "the menu in tarvo3 writes it whole"},
       {},
       kSampleFiles},
      {"more than twenty records",
       [](const TempDir& d) {
         std::string bytes = d.Read("A.VAR");
         // A.VAR has 3 records and this adds numbers 4 to 21, so the choice appended next is
         // number 22, two past T. That last record holds a choice, so the surplus is not just
         // blank records at the end.
         for (int n = 4; n <= 21; ++n) bytes += BlankRecord();
         d.Write("A.VAR", bytes + ChoiceRecord("Twenty-second", 'P'));
       },
       {"A.VAR: holds 22 records; those after T are never read; saving the menu in tarvo3 drops them"},
       {},
       kSampleFiles},
      {"NUL bytes in a record",
       [](const TempDir& d) {
         std::string bytes = d.Read("AC.VAR");
         // Offset 50 within the second record, which is that of choice B.
         bytes[66 + 50] = '\0';
         d.Write("AC.VAR", bytes);
       },
       {"AC.VAR: record B holds NUL bytes; retype choice B in tarvo3 and save the menu"},
       {},
       kSampleFiles},
      {"two letter cases", [](const TempDir& d) { d.Write("c.scr", "echo\r\n"); },
       {"C.SCR: the same name as c.scr in another letter case; the programs may open either; keep one and rename "
        "or delete the others"},
       {},
       SampleWith({"c.scr"})},
      {"the setup file in two letter cases", [](const TempDir& d) { d.Write("TARVO.CFG", d.Read("tarvo.cfg")); },
       {"TARVO.CFG: the same name as tarvo.cfg in another letter case; the programs may open either; keep one and "
        "rename or delete the others"},
       {},
       SampleWith({"TARVO.CFG"})},
      {"names outside A-T",
       [](const TempDir& d) {
         // The letter out of range may be at any depth: here it is the second one, under a menu
         // that exists, and in U.VAR the first. T is the twentieth and last letter.
         d.Write("AZ.SCR", "echo\r\n");
         d.Write("U.VAR", ChoiceRecord("U", 'P'));
       },
       {"AZ.SCR: letter Z is outside A-T, so no choice reaches this file; " + kMovesIt,
        "U.VAR: letter U is outside A-T, so no choice reaches this file; " + kMovesIt},
       {"moved AZ.SCR to lost+found/AZ.SCR", "moved U.VAR to lost+found/U.VAR"},
       SampleWith({"lost+found/AZ.SCR", "lost+found/U.VAR"})},
      {"temporary files left by a kill",
       [](const TempDir& d) {
         // This one and TARVOPRB.$$$ are the two that the repair counts together. The staging
         // directory below is reported and removed on its own, with the file in it.
         d.Write(".tarvo-Ab12Cd", "half a menu");
         d.Write("TARVOPRB.$$$", "");
         d.Write(".tarvo-\x1b[2J", "");  // no name of ours holds a control byte: someone else's
         fs::create_directory(d.path() + "/.tarvo-import-Xy12Zw");
         d.Write(".tarvo-import-Xy12Zw/A.VAR", "staged");
         // A name that belongs to no menu, script or setup: check says nothing of it and the
         // repair must leave it.
         d.Write("NOTES.TXT", "the user's own");
       },
       {".tarvo-Ab12Cd: temporary file left by an interrupted save; --repair removes it",
        ".tarvo-import-Xy12Zw/: left by an import that did not finish; --repair removes it, then import again "
        "with --force",
        "TARVOPRB.$$$: temporary file left by an interrupted save; --repair removes it"},
       // The editor's own repair removes its temporary files and says how many.
       {"2 temporary files removed.", "removed .tarvo-import-Xy12Zw/"},
       SampleWith({"NOTES.TXT", ".tarvo-\x1b[2J"})},
      {"delete killed after the menu was saved",
       [](const TempDir& d) {
         PosixFileSystem files(d.path());
         // The returned change is destroyed at the end of this statement without a call to Finish.
         // That gives up its lock but leaves the record and the files put aside, as a killed
         // program would. The menu is already saved, so the repair has to complete the deletion.
         ASSERT_TRUE(DeleteSampleChoiceA(files));
         // Killed before the files put aside were removed.
       },
       {".tarvo-change: The interrupted deletion of choice A in MAINMENU.VAR is unfinished (to complete); --repair "
        "finishes or undoes it"},
       {"The interrupted deletion of choice A in MAINMENU.VAR was completed."},
       SampleWith({}, {"A.VAR", "AC.VAR"}),
       std::vector<std::string>{}},
      {"move killed before the menu was saved",
       [](const TempDir& d) {
         PosixFileSystem files(d.path());
         MenuChoices main = SampleMainMenu();
         // The sample's main menu has four choices, so record E is blank. The swap moves Tools to
         // E and leaves A blank.
         std::swap(main[0], main[4]);
         TreeChange change(files, "move of choice A to E in MAINMENU.VAR", "MAINMENU.VAR", PackMenuFile(main));
         // The sub-menus follow their choice: the first letter of each name changes from A to E,
         // at every depth.
         change.Rename("A.VAR", "E.VAR");
         change.Rename("AC.VAR", "EC.VAR");
         struct Killed {};
         // Commit has renamed the files by the time it calls the callback, and the throw stands
         // for the kill at that point. The disk then holds E.VAR and EC.VAR beside a menu that
         // still opens A.VAR, so the way back is to undo.
         EXPECT_THROW(change.Commit([]() -> bool { throw Killed{}; }), Killed);
       },
       // The files the move renamed are no orphans: the repair settles the move and moves none of them.
       {".tarvo-change: The interrupted move of choice A to E in MAINMENU.VAR is unfinished (to undo); --repair "
        "finishes or undoes it",
        "MAINMENU.VAR: choice A \"Tools\" opens A.VAR, which is missing; give it choices with F3 in tarvo3, or "
        "delete the choice"},
       {"The interrupted move of choice A to E in MAINMENU.VAR was undone."},
       kSampleFiles,
       std::vector<std::string>{}},
      {"file put aside without its record",
       [](const TempDir& d) { d.Write(".tarvo-aside-B.VAR", ChoiceRecord("Put aside", 'P')); },
       {".tarvo-aside-B.VAR: put aside by an interrupted move or delete; --repair puts it back as B.VAR when no "
        "file has that name"},
       // Back under its name, it is a menu no choice leads to.
       {"1 file put aside was put back.", "moved B.VAR to lost+found/B.VAR"},
       SampleWith({"lost+found/B.VAR"}),
       std::vector<std::string>{}},
      {"setup of the wrong size", [](const TempDir& d) { d.Write("tarvo.cfg", std::string(92, ' ')); },
       {"tarvo.cfg: 92 bytes, not 93; the shell does not start on it, and tarvo2 keeps it as tarvo.cfg.bad and "
        "writes a new one holding the defaults"},
       {},
       kSampleFiles},
      {"setup that is a directory",
       [](const TempDir& d) {
         fs::remove(d.path() + "/tarvo.cfg");
         fs::create_directory(d.path() + "/tarvo.cfg");
       },
       {"tarvo.cfg: a directory; the shell does not start on it, and tarvo2 keeps it as tarvo.cfg.bad and writes "
        "a new one holding the defaults"},
       {},
       SampleWith({}, {"tarvo.cfg"})},
      {"setup that is a link to nothing",
       [](const TempDir& d) {
         // The link's target does not exist, so the name is there but cannot be opened as a file.
         // AllFiles leaves it out, hence tarvo.cfg is missing from the expected names.
         fs::remove(d.path() + "/tarvo.cfg");
         fs::create_symlink("gone.cfg", d.path() + "/tarvo.cfg");
       },
       {"tarvo.cfg: not a file (a FIFO, a device or a link to nothing); the shell does not start on it, and tarvo2 "
        "keeps it as tarvo.cfg.bad and writes a new one holding the defaults"},
       {},
       SampleWith({}, {"tarvo.cfg"})},
      {"main menu missing", [](const TempDir& d) { fs::remove(d.path() + "/MAINMENU.VAR"); },
       {"MAINMENU.VAR: is missing, so no choice reaches the 3 other menu and script files here; restore the main "
        "menu (import a saved tree or a backup); --repair leaves them where they are"},
       {},
       SampleWith({}, {"MAINMENU.VAR"})},
  };
}

// The lines of a check without the warnings the sample tree gives of itself
// (its commands pipe into less).
TEST(TreeCheckTest, DamagedTrees) {
  for (const DamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(WriteSampleTree(dir.path()), SampleTreeOutcome::kWritten);
    c.damage(dir);
    // Taken after the damage, since it is the reference for two things: check must change nothing
    // at all, and the repair must keep the bytes of what it leaves or moves.
    const auto before = AllFiles(dir.path());

    const ToolRun check = Tool(dir.path(), {"check"});
    EXPECT_EQ(Lines(check.out), c.check);
    EXPECT_EQ(check.status, c.check.empty() ? 0 : 1);
    EXPECT_EQ(AllFiles(dir.path()), before) << "check changed a file";

    const ToolRun repair = Tool(dir.path(), {"check", "--repair"});
    // What was done, then what is still wrong.
    std::vector<std::string> expected = c.repair;
    // Cases where the repair settles more than its moves and removals, such as finishing an
    // interrupted change, give the remaining lines themselves. The rule in the other branch would
    // still expect the line about the change.
    if (c.left) {
      expected.insert(expected.end(), c.left->begin(), c.left->end());
    } else {
      // A line stays expected unless it says that --repair moves or removes something. Thus
      // "--repair leaves them where they are", for a missing main menu, remains.
      for (const std::string& line : c.check)
        if (line.find("--repair moves") == std::string::npos && line.find("--repair removes") == std::string::npos)
          expected.push_back(line);
    }
    EXPECT_EQ(Lines(repair.out), expected);
    const auto after = AllFiles(dir.path());
    EXPECT_EQ(Names(after), c.after);
    // Finds the name a file had before the repair. lost+found/B.VAR.1 loses its directory and then
    // its suffix and is compared with the old B.VAR. A path in lost+found that was there before
    // the repair is compared with itself.
    for (const auto& [name, bytes] : after) {
      // A file kept or moved holds what it held; nothing else was written.
      std::string original = name.rfind("lost+found/", 0) == 0 && !before.count(name) ? name.substr(11) : name;
      // The suffix is taken off when it is a dot and one digit, which is enough for these cases; a
      // number of two digits would not be recognised.
      if (original.size() > 2 && original[original.size() - 2] == '.' && isdigit(original.back()))
        original.resize(original.size() - 2);
      // A file that got its name from the repair, such as A.VAR after an undone move, has no
      // counterpart in the earlier listing and is checked by name alone.
      if (before.count(original)) {
        EXPECT_EQ(bytes, before.at(original)) << name;
      }
    }
    // The repair prints what it did before what is still wrong. Equal output from a repair and a
    // plain check therefore means the repair found nothing to do.
    EXPECT_EQ(Tool(dir.path(), {"check", "--repair"}).out, Tool(dir.path(), {"check"}).out)
        << "a second repair found more to do";
  }
}

// A change another program is making (it holds the tree's lock) is in
// progress, not unfinished: check says so, and neither check nor --repair
// touches it; a temporary file its writer still holds is no leftover.
TEST(TreeCheckTest, AChangeGoingOnIsInProgressAndLeftAlone) {
  TempDir dir;
  ASSERT_EQ(WriteSampleTree(dir.path()), SampleTreeOutcome::kWritten);
  // Without WORK the sample's choices name a Directory that does not exist, so check has other
  // things to report. The hidden files are thus looked at in a tree that is not otherwise in
  // order.
  fs::remove(dir.path() + "/WORK");
  PosixFileSystem files(dir.path());
  const std::unique_ptr<TreeChange> change = DeleteSampleChoiceA(files);
  // The change stays alive until the end of the test and so keeps the tree's lock through the runs
  // below. Destroying it here would turn the case into that of an interrupted change.
  ASSERT_TRUE(change);
  // A save of another program half-way: its temporary file, locked by its writer.
  PosixFileSystem writer(dir.path());
  // Taken through a second PosixFileSystem, like another program's. The result must stay in scope,
  // because the file counts as in use only while its lock is held.
  const LockAttempt saving = writer.LockExclusive(".tarvo-Sv12Ab");
  ASSERT_TRUE(saving.lock);
  const auto before = AllFiles(dir.path());

  // What check says of our hidden files (the sample tree has its own remarks besides).
  auto hidden_lines = [&] {
    std::vector<std::string> lines;
    // Keeps the lines that begin with .tarvo, that is those about the change's record, files put
    // aside and temporary files.
    for (const std::string& line : Lines(Tool(dir.path(), {"check"}).out))
      if (line.rfind(".tarvo", 0) == 0) lines.push_back(line);
    return lines;
  };
  // The process named is this one, as the test itself holds the change. No line about
  // .tarvo-Sv12Ab or a file put aside may come with it.
  EXPECT_EQ(hidden_lines(), std::vector<std::string>{".tarvo-change: A change of these menus is in progress in another "
                                                     "program (process " + std::to_string(::getpid()) +
                                                     "); check again once it has ended"});
  const ToolRun repair = Tool(dir.path(), {"check", "--repair"});
  EXPECT_EQ(repair.status, 1);
  EXPECT_NE(repair.err.find("is changing these menus"), std::string::npos) << repair.err;
  EXPECT_EQ(AllFiles(dir.path()), before) << "a change going on was touched";

  // With the change over, its own line must be gone. The temporary file is still there and still
  // locked, so an empty list also shows that a held file is not taken for a leftover.
  change->Finish();
  EXPECT_TRUE(hidden_lines().empty()) << "the temporary file still held was reported";
}

TEST(TreeCheckTest, TheFullTreeIsClean) {
  TempDir dir;
  const std::string tree = dir.path() + "/tree";
  bench::WriteFullTree(tree);
  const ToolRun check = Tool(tree, {"check"});
  EXPECT_EQ(check.status, 0);
  // The status alone would not do: check also ends with 0 when it has warnings, so the output has
  // to be empty too.
  EXPECT_EQ(check.out, "");
}

// --- import ------------------------------------------------------------------

TEST(TreeImportTest, EveryErrorWithItsLineAndNothingWritten) {
  // The tree file lies in a directory of its own, so that the target can be tested for being
  // completely empty.
  TempDir dir, target;
  const std::string text =
      "format = 1\n"                                       // 1
      "\n"                                                 // 2
      "[[menu]]\n"                                         // 3
      "name = \"MAINMENU\"\n"                              // 4
      "\n"                                                 // 5
      "[[menu.choice]]\n"                                  // 6
      "letter = \"A\"\n"                                   // 7
      "title = \"A title that is far too long for it\"\n"  // 8
      "\n"                                                 // 9
      "[[menu.choice]]\n"                                  // 10
      "letter = \"U\"\n"                                   // 11
      "titel = \"checked all the same\"\n"                 // 12
      "\n"                                                 // 13
      "[[menu.choice]]\n"                                  // 14
      "letter = \"A\"\n"                                   // 15
      "password = \"NINECHARS\"\n"                         // 16
      "\n"                                                 // 17
      "[[menu.choice]]\n"                                  // 18
      "letter = \"B\"\n"                                   // 19
      "titel = \"typo\"\n"                                 // 20
      "password = \"NINECHARS\"\n"                         // 21
      "\n"                                                 // 22
      "[[menu]]\n"                                         // 23
      "name = \"MAINMENU\"\n"                              // 24
      "\n"                                                 // 25
      "[[menu.choice]]\n"                                  // 26
      "letter = \"C\"\n"                                   // 27
      "kind = \"folder\"\n"                                // 28
      "\n"                                                 // 29
      "[[script]]\n"                                       // 30
      "name = \"C\"\n"                                     // 31
      "lines = [\"ok\", \"euro \u20AC\"]\n"                // 32
      "\n"                                                 // 33
      "[[script]]\n"                                       // 34
      "name = \"CAAA\"\n";                                 // 35
  dir.Write("tree.toml", text);
  const std::string file = dir.path() + "/tree.toml";
  const ToolRun run = Tool(target.path(), {"import", file});
  EXPECT_EQ(run.status, 1);
  // One mistake does not hide the next. The choice with the bad letter U is still checked and
  // called "?", and the second MAINMENU is reported as a duplicate while its choice C is checked
  // as well. In format 1 the kind is a raw one-character field, so "folder" is refused for its
  // length, not as an unknown word.
  EXPECT_EQ(Lines(run.err), (std::vector<std::string>{
                                file + ":8: title of choice A of menu MAINMENU is 35 characters long; at most 25 fit",
                                file + ":11: letter \"U\" of a choice in menu MAINMENU is not one of A-T",
                                file + ":12: unknown key \"titel\" in choice ? of menu MAINMENU",
                                file + ":15: choice A of menu MAINMENU is given twice (first on line 7)",
                                file + ":16: password of choice A of menu MAINMENU is 9 characters long; at most 8 fit",
                                file + ":20: unknown key \"titel\" in choice B of menu MAINMENU",
                                file + ":21: password of choice B of menu MAINMENU is 9 characters long; at most 8 fit",
                                file + ":23: menu MAINMENU is given twice (first on line 3)",
                                file + ":28: kind of choice C of menu MAINMENU is 6 characters long; at most 1 fit",
                                file + ":32: a line of script C holds the character U+20AC, which code page 437 lacks",
                                file + ":35: script name \"CAAA\" is not one to three upper-case letters",
                                "tarvo-tree: nothing was written",
                            }));
  EXPECT_TRUE(AllFiles(target.path()).empty());
  EXPECT_TRUE(fs::is_empty(target.path())) << "no staging directory either";
}

// Memory in use now, in bytes.
size_t ResidentBytes() {
  // The second number in statm is the resident size in pages. If the file cannot be read the
  // result is 0, and a peak measured against it counts in full.
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

struct ImportRun {
  std::vector<std::string> err;
  // Wall-clock time, including the fork and the wait for the child.
  double seconds;
  size_t grown;  // the peak memory of the import over what the process held before it
};

// The import in a child process, so that its peak memory is its own.
ImportRun ImportInChild(const std::string& dir, const std::string& file, const std::string& err_file) {
  // The child starts out with the parent's memory, which for the flood tests includes the large
  // texts themselves. Subtracting this figure leaves what the import added.
  const size_t before = ResidentBytes();
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    // The child's memory is its own after the fork, so the messages have to reach the parent
    // through a file.
    std::ofstream err(err_file, std::ios::binary);
    std::istringstream in;
    std::ostringstream out;
    const int status = RunTreeTool({"-C", dir, "import", file}, in, out, err);
    // _exit runs no destructors, so without this close the messages still in the stream's buffer
    // would be lost.
    err.close();
    // Turns the expected status 1 into success. Any other status gives 1, and a crash is no normal
    // exit at all, so the parent catches both. _exit also keeps the child from running the test
    // program's own exit handlers and flushing its copied buffers a second time.
    _exit(status == 1 ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the resource use of this one child, where getrusage for children would mix in
  // earlier ones.
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the import did not fail with status 1";
  std::ifstream err(err_file, std::ios::binary);
  std::ostringstream text;
  text << err.rdbuf();
  // Linux gives ru_maxrss in units of 1024 bytes.
  const size_t peak = static_cast<size_t>(usage.ru_maxrss) * 1024;
  // The subtraction is unsigned; without the test a peak below the starting figure would wrap to a
  // huge number.
  return {Lines(text.str()), seconds, peak > before ? peak - before : 0};
}

// Files that are no tree at all, and large: refused in a moment, in a few
// lines, within a few times their size in memory, and nothing written.
TEST(TreeImportTest, FloodsAreBoundedInTimeLinesAndMemory) {
  std::string tables = "format = 2\n", keys = "format = 2\n", errors = "format = 2\n", empties = "[[script]]\nname = \"A\"\nlines = [";
  for (int i = 0; i < 2'000'000; ++i) tables += "[[menu]]\n";
  for (int i = 0; i < 1'000'000; ++i) keys += "k" + std::to_string(i) + " = 1\n";
  for (int i = 0; i < 700; ++i) errors += "[[menu]]\nname = \"MAINMENU\"\nbad = 1\n";
  for (int i = 0; i < 3'000'000; ++i) empties += "\"\",";  // with [[, = and [ before: 3000005 items
  empties += "]\n";
  const struct {
    std::string name, text;
    std::vector<std::string> first;  // the first lines printed, after the file's name
    // All lines printed, with the closing "nothing was written" among them.
    size_t lines;
  } cases[] = {
      {"2 million [[menu]] tables", tables,
       {":705: more than 703 [[menu]] tables; a tree has at most 703 menus; the rest of the file was not checked"}, 2},
      {"a million keys", keys,
       {":1: the part of the file from this line holds 1000001 keys and values in " +
        std::to_string(keys.size()) + " bytes, more than a tree file has; the rest of the file was not checked"},
       2},
      {"3 million empty script lines", empties,
       {":1: the part of the file from this line holds 3000005 keys and values in " +
        std::to_string(empties.size()) + " bytes, more than a tree file has; the rest of the file was not checked"},
       2},
      {"errors in every menu", errors,
       {":4: unknown key \"bad\" in menu MAINMENU", ":5: menu MAINMENU is given twice (first on line 2)"},
       kImportErrorsShown + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir, target;
    dir.Write("flood.toml", c.text);
    const std::string file = dir.path() + "/flood.toml";
    const ImportRun run = ImportInChild(target.path(), file, dir.path() + "/err");
    // An ASSERT, because the indexing below relies on this many lines being there.
    ASSERT_EQ(run.err.size(), c.lines);
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(run.err[i], file + c.first[i]);
    // Only the case with errors in every menu prints more than two lines. Its last but one tells
    // how many errors were not shown.
    if (c.lines > 2) {
      EXPECT_EQ(run.err[c.lines - 2], "and at least 900 more errors; checking stopped there");
    }
    EXPECT_EQ(run.err.back(), "tarvo-tree: nothing was written");
    // About 0.2 s each in a release build; the bound leaves room for the sanitizers on a busy machine.
    EXPECT_LT(run.seconds, 10.0);
    // For the text of about 24 KB in the last case, ten times the size would be less than what a
    // run may need whatever its input, so the ratio is applied to the texts over 1 MiB.
    if (c.text.size() > (1 << 20)) {
      EXPECT_LT(run.grown, 10 * c.text.size()) << run.grown << " bytes";
    }
    EXPECT_TRUE(fs::is_empty(target.path()));
  }
}

// Feeds bytes blanks into the FIFO from a child process, which ends when the reader stops.
pid_t FeedFifo(const std::string& fifo, size_t bytes) {
  const pid_t writer = fork();
  if (writer == 0) {
    ::signal(SIGPIPE, SIG_IGN);
    // Opening a FIFO for writing waits until someone opens it for reading, which is why this
    // happens in the child and not before the fork returns to the caller.
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    const std::string chunk(size_t{1} << 16, ' ');
    // Once the reader has closed its end, the write fails instead of killing the child, as SIGPIPE
    // is ignored, and the loop stops. Blanks go out in whole chunks of 64 KiB, so the amount is
    // rounded up to a multiple of that.
    for (size_t sent = 0; fd >= 0 && sent < bytes; sent += chunk.size())
      if (::write(fd, chunk.data(), chunk.size()) < 0) break;
    _exit(0);
  }
  // The caller gets the child's process id and has to wait for it, or it stays behind as a zombie.
  return writer;
}

// A file over the limit is refused by its size, before any of it is read; a
// FIFO, whose size cannot be told, is read no further than the limit.
TEST(TreeImportTest, AFileOver64MiBIsRefusedWithoutReadingItWhole) {
  TempDir dir, target;
  const std::string file = dir.path() + "/big.toml", fifo = dir.path() + "/big.fifo";
  { std::ofstream(file) << "format = 2\n"; }
  fs::resize_file(file, 3 * kLargestTreeFile);  // sparse: no disk taken
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string source;
    // The most the import may add to its memory. The regular file gets 8 MiB, far less than its
    // content would take, so reading it whole would fail the test. The FIFO gets 80 MiB, the limit
    // of 64 and a quarter more, so a buffer doubled past the limit would fail.
    size_t most_grown;
  } cases[] = {
      {file, kLargestTreeFile / 8},
      // The limit and a chunk, read once into room made for it.
      {fifo, kLargestTreeFile + kLargestTreeFile / 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The feeder is started first, because the import's open for reading waits for a writer. It
    // offers 1 MiB more than the limit, enough to go over it.
    const pid_t writer = c.source == fifo ? FeedFifo(fifo, kLargestTreeFile + (size_t{1} << 20)) : -1;
    const ImportRun run = ImportInChild(target.path(), c.source, dir.path() + "/err");
    if (writer > 0) ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(run.err, (std::vector<std::string>{"tarvo-tree: " + c.source +
                                                 " is larger than 64 MiB, more than any menu tree's export; "
                                                 "nothing was written"}));
    EXPECT_LT(run.grown, c.most_grown) << run.grown << " bytes";
    EXPECT_TRUE(fs::is_empty(target.path()));
  }
}

// A tree file that comes through a FIFO is imported as one from a file.
TEST(TreeImportTest, ATreeFileFromAFifoIsImported) {
  TempDir source, dir, target;
  ASSERT_EQ(WriteSampleTree(source.path()), SampleTreeOutcome::kWritten);
  const std::string exported = Tool(source.path(), {"export"}).out;
  const std::string fifo = dir.path() + "/tree.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening either end of a FIFO waits for the other, so writer and import have to run at the same
  // time; done one after the other in a single thread, the first would never return.
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << exported; });
  const ToolRun run = Tool(target.path(), {"import", fifo});
  // Joined before the results are looked at, since a thread destroyed while still joinable ends
  // the whole program.
  writer.join();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Tool(target.path(), {"export"}).out, exported);
}

TEST(TreeImportTest, SyntaxErrorGivesItsLine) {
  TempDir target;
  const ToolRun run = Tool(target.path(), {"import", "-"}, "format = 1\n\n[[menu]]\nname = \n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("(standard input):4: ", 0), 0u) << run.err;
  EXPECT_TRUE(fs::is_empty(target.path()));
}

TEST(TreeImportTest, RefusesATreeUnlessForcedAndThenReplacesIt) {
  TempDir source, target;
  ASSERT_EQ(WriteSampleTree(source.path()), SampleTreeOutcome::kWritten);
  const std::string exported = Tool(source.path(), {"export"}).out;
  target.Write("MAINMENU.VAR", ChoiceRecord("Old main menu", 'P'));
  // Counted as a tree file although Z is no choice's letter: together with MAINMENU.VAR it makes
  // the "1 more" in the refusal, while README does not count.
  target.Write("Z.SCR", "kept\r\n");
  target.Write("README", "not a tree file");

  const ToolRun refused = Tool(target.path(), {"import", "-"}, exported);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("already holds menu tree files (MAINMENU.VAR and 1 more)"), std::string::npos)
      << refused.err;
  EXPECT_EQ(target.Read("MAINMENU.VAR"), ChoiceRecord("Old main menu", 'P'));
  EXPECT_EQ(AllFiles(target.path()).size(), 3u);

  const ToolRun forced = Tool(target.path(), {"import", "--force", "-"}, exported);
  EXPECT_EQ(forced.status, 0) << forced.err;
  // The one file removed is Z.SCR. MAINMENU.VAR is replaced by the imported one and is not counted
  // as removed.
  EXPECT_EQ(forced.out, "imported 3 menus, 1 script and the setup into " + target.path() +
                         " (1 file of the former tree removed)\n");
  // The tree is the imported one, the file of the former tree it lacks gone; other files stay.
  std::map<std::string, std::string> expected = AllFiles(source.path());
  expected["README"] = "not a tree file";
  EXPECT_EQ(AllFiles(target.path()), expected);
  // The directory's own listing is compared too, because AllFiles leaves out the paths that
  // IsBesideTheTreePath accepts.
  const std::vector<std::string> listed = target.Files();
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), Names(expected)) << "nothing of the change's own is left";
}

TEST(TreeImportTest, AFileInTheWayHalfWayTakesBackWhatWasPlaced) {
  TempDir dir;
  // Appeared after the directory was found free of tree files: the import meets it while renaming.
  dir.Write("B.VAR", "someone else's");
  // The plan is built by hand and given to WriteImport directly. Through the tool, the B.VAR
  // already there would have the import refused before it placed anything.
  ImportPlan plan;
  // The name in the way has files before and after it in the plan, so a failure there can leave
  // some placed and others not. Those placed must be gone again afterwards.
  plan.files = {{"A.VAR", ChoiceRecord("A")}, {"AB.SCR", "x\r\n"}, {"B.VAR", ChoiceRecord("B")},
                {"MAINMENU.VAR", ChoiceRecord("Main")}};
  PosixFileSystem files(dir.path());
  std::string why;
  EXPECT_FALSE(WriteImport(files, plan, {}, why));
  EXPECT_EQ(why, "cannot put B.VAR in place; nothing was changed");
  EXPECT_EQ(AllFiles(dir.path()), (std::map<std::string, std::string>{{"B.VAR", "someone else's"}}));
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"B.VAR"}) << "nothing of the change's own is left";
}

TEST(TreeImportTest, ForcedImportLeavesNoNameInTwoCases) {
  TempDir source, target;
  ASSERT_EQ(WriteSampleTree(source.path()), SampleTreeOutcome::kWritten);
  target.Write("a.var", "old");
  const ToolRun run = Tool(target.path(), {"import", "--force", "-"}, Tool(source.path(), {"export"}).out);
  EXPECT_EQ(run.status, 0) << run.err;
  // The former a.var differs from the imported A.VAR in letter case alone. Left in place, it would
  // be a second file for the same menu, which check reports as damage.
  EXPECT_EQ(AllFiles(target.path()), AllFiles(source.path())) << "a.var went with the former tree";
}

TEST(TreeImportTest, ExportWithoutSetupLeavesTarvoCfgOut) {
  TempDir source, target;
  ASSERT_EQ(WriteSampleTree(source.path()), SampleTreeOutcome::kWritten);
  const std::string exported = Tool(source.path(), {"export", "--no-setup"}).out;
  EXPECT_EQ(exported.find("[setup]"), std::string::npos);
  ASSERT_EQ(Tool(target.path(), {"import", "-"}, exported).status, 0);
  // A tree file without a setup must not bring one holding defaults; the target's setup is then
  // simply absent.
  EXPECT_FALSE(target.Has("tarvo.cfg"));
  EXPECT_TRUE(target.Has("AC.VAR"));
}

// --- show --------------------------------------------------------------------

TEST(TreeShowTest, SampleTreeOutline) {
  TempDir dir;
  ASSERT_EQ(WriteSampleTree(dir.path()), SampleTreeOutcome::kWritten);
  // Each level of menus is indented by two more blanks, and a choice's details by three beyond its
  // letter. The whole text is compared, so this also fixes that a plain show hides the password of
  // choice D.
  const std::string picture =
      "Main Menu (MAINMENU.VAR)\n"
      "  A. Tools [menu A.VAR]\n"
      "    A. Write the date to a file [program]\n"
      "       Drive: .  Directory: \\WORK  Command: date>>DATES  Parameter: N  Return: N\n"
      "    B. Add a note (asks for it) [program]\n"
      "       Drive: .  Directory: \\WORK  Command: echo>>NOTES  Parameter: Y  Return: N\n"
      "    C. More tools [menu AC.VAR]\n"
      "      A. Note the time, go to main [program]\n"
      "         Drive: .  Directory: \\WORK  Command: date>>DATES  Parameter: N  Return: Y\n"
      "      B. List the work files [program]\n"
      "         Drive: .  Directory: \\WORK  Command: ls -l|less  Parameter: N  Return: N\n"
      "  B. List the files [program]\n"
      "     Drive: .  Directory: .  Command: ls -l|less  Parameter: N  Return: N\n"
      "  C. Date and files (script) [script C.SCR]\n"
      "     C:\n"
      "     cd \\WORK\n"
      "     date\n"
      "     ls -l\n"
      "     printf '\\nPress Enter to return to the menu. '\n"
      "     read answer\n"
      "  D. Guarded: note the date [program, password ********]\n"
      "     Drive: .  Directory: \\WORK  Command: date>>KEPT  Parameter: N  Return: N\n";
  const ToolRun show = Tool(dir.path(), {"show"});
  EXPECT_EQ(show.status, 0);
  EXPECT_EQ(show.out, picture);
  const ToolRun shown = Tool(dir.path(), {"show", "--passwords"});
  EXPECT_NE(shown.out.find("[program, password SECRET]"), std::string::npos) << shown.out;
}

TEST(TreeShowTest, MissingAndEmptyFilesAreMarked) {
  TempDir dir;
  ASSERT_EQ(WriteSampleTree(dir.path()), SampleTreeOutcome::kWritten);
  fs::remove(dir.path() + "/C.SCR");
  dir.Write("AC.VAR", "");
  const std::string out = Tool(dir.path(), {"show"}).out;
  // The text searched for runs on into the next choice's line, which proves that nothing is drawn
  // beneath the missing script. The check for the empty menu below works the same way.
  EXPECT_NE(out.find("  C. Date and files (script) [script C.SCR, missing]\n  D."), std::string::npos) << out;
  EXPECT_NE(out.find("    C. More tools [menu AC.VAR, empty]\n  B."), std::string::npos) << out;
  TempDir none;
  // A directory without any tree still gives one line, with the main menu marked as missing.
  EXPECT_EQ(Tool(none.path(), {"show"}).out, "Main Menu (MAINMENU.VAR, missing)\n");
}

TEST(TreeShowTest, JsonHoldsTheSameTree) {
  TempDir dir;
  ASSERT_EQ(WriteSampleTree(dir.path()), SampleTreeOutcome::kWritten);
  const auto json = nlohmann::json::parse(Tool(dir.path(), {"show", "--json"}).out);
  EXPECT_EQ(json["file"], "MAINMENU.VAR");
  // An ASSERT, as the indexes below need all four choices. Index 0 is choice A, 2 is C and 3 is D.
  ASSERT_EQ(json["choices"].size(), 4u);
  const auto& tools = json["choices"][0];
  EXPECT_EQ(tools["kind"], "menu");
  EXPECT_EQ(tools["menu"]["choices"][2]["menu"]["file"], "AC.VAR");
  EXPECT_EQ(tools["menu"]["choices"][2]["menu"]["choices"][0]["return"], "Y");
  const auto& script = json["choices"][2];
  EXPECT_EQ(script["kind"], "script");
  EXPECT_EQ(script["script"]["lines"][1], "cd \\WORK");
  EXPECT_EQ(json["choices"][3]["password"], "********");
  // count is used instead of [], because reading an absent key from a const json object with [] is
  // undefined. A choice without a password has no such key at all, not an empty one.
  EXPECT_EQ(json["choices"][1].count("password"), 0u);
  const auto clear = nlohmann::json::parse(Tool(dir.path(), {"show", "--json", "--passwords"}).out);
  EXPECT_EQ(clear["choices"][3]["password"], "SECRET");
}

TEST(TreeToolTest, WrongUsageSaysHowAndChangesNothing) {
  TempDir dir;
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {}, {"frobnicate"}, {"show", "--colour"}, {"import"}, {"export", "extra"}, {"check", "--fix"}}) {
    const ToolRun run = Tool(dir.path(), arguments);
    // Status 2 is for a command line or directory the tool cannot work with, apart from the 1 that
    // check and import give for what they find wrong.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Usage: tarvo-tree"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
  // The complaint names what was typed wrong.
  const struct {
    // An option is blamed on the command when there is one, even if the option was typed first:
    // "--bogus show" is reported by tarvo-tree show, and "--bogus" alone by tarvo-tree.
    std::vector<std::string> arguments;
    std::string first_line;
  } complaints[] = {
      {{"--bogus"}, "tarvo-tree: unknown option --bogus"},
      {{"--bogus", "show"}, "tarvo-tree show: unknown option --bogus"},
      {{"show", "--colour"}, "tarvo-tree show: unknown option --colour"},
      {{}, "tarvo-tree: no command given"},
      {{"frobnicate"}, "tarvo-tree: unknown command 'frobnicate'"},
  };
  for (const auto& c : complaints) {
    const ToolRun run = Tool(dir.path(), c.arguments);
    EXPECT_EQ(run.status, 2);
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_GE(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines[0], c.first_line);
    EXPECT_EQ(lines[1].rfind("Usage: tarvo-tree", 0), 0u) << run.err;
  }
  // A directory that does not exist also gives 2, but with a message about reading it.
  const ToolRun missing = Tool(dir.path() + "/none", {"check"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot read the directory"), std::string::npos);
}

}  // namespace
}  // namespace tarvo::test

namespace tarvo::test {
namespace {

struct ChoiceCheckCase {
  std::string name;
  // Applied to a fresh sample tree. The edits go by index, so c[0] is choice A of the named menu
  // and c[1] is B.
  std::function<void(const TempDir&)> change;
  std::vector<std::string> lines;  // check's lines: the sample itself has none
  // True where a plain check must still end with 0. The case that expects no lines at all sets it
  // as well, because the expected status is taken from this field and not from the lines.
  bool warnings_only;
};

std::vector<ChoiceCheckCase> ChoiceCheckCases() {
  // The end shared by the two shell code warnings. The script in the sample has six lines, so the
  // two added to it are numbers 7 and 8.
  const std::string shell_code = " a DOS-era tree would not have; make sure it is meant";
  return {
      {"a Directory that is not there",
       [](const TempDir& d) { EditMenu(d, "A", [](MenuChoices& c) { c[0].directory = "\\NOWHERE"; }); },
       {"A.VAR: choice A \"Write the date to a file\": its Directory \\NOWHERE does not exist below the menu "
        "directory; make it, or correct the Directory in tarvo3"},
       false},
      {"a Directory leading out",
       [](const TempDir& d) { EditMenu(d, "A", [](MenuChoices& c) { c[0].directory = "..\\.."; }); },
       {"A.VAR: choice A \"Write the date to a file\": its Directory ..\\.. leads out of the menu directory; "
        "correct it in tarvo3"},
       false},
      {"a command found nowhere",
       [](const TempDir& d) { EditMenu(d, "MAINMENU", [](MenuChoices& c) { c[1].command = "nosuchcmd1 -x"; }); },
       {"MAINMENU.VAR: choice B \"List the files\": command \"nosuchcmd1\" is found neither on PATH nor in its "
        "Directory ."},
       false},
      {"a command in its Directory but not on PATH",
       [](const TempDir& d) {
         d.Write("WORK/tool", "#!/bin/sh\n");
         // Makes the file executable for its owner, so that it can count as a command when it is
         // looked for in the Directory.
         fs::permissions(d.path() + "/WORK/tool", fs::perms::owner_all);
         EditMenu(d, "A", [](MenuChoices& c) { c[0].command = "tool"; });
         EditMenu(d, "A", [](MenuChoices& c) { c[1].command = "./tool"; });  // found: no line
       },
       {"A.VAR: choice A \"Write the date to a file\": command \"tool\" is in its Directory \\WORK, but the shell "
        "looks for a command without a / on PATH only; write it as ./tool"},
       false},
      {"a command with a / not in its Directory",
       [](const TempDir& d) { EditMenu(d, "A", [](MenuChoices& c) { c[0].command = "./gone"; }); },
       {"A.VAR: choice A \"Write the date to a file\": command \"./gone\" is not found in its Directory \\WORK"},
       false},
      {"shell code in script lines",
       [](const TempDir& d) { d.Write("C.SCR", d.Read("C.SCR") + "ls|sort; rm x\r\necho `date` $(id) &\r\n"); },
       {"C.SCR: warning: line 7 \"ls|sort; rm x\" holds shell code (;)" + shell_code,
        "C.SCR: warning: line 8 \"echo `date` $(id) &\" holds shell code (& $( `)" + shell_code},
       true},
      {"a pipe and a redirection, as DOS had them",
       [](const TempDir& d) { EditMenu(d, "MAINMENU", [](MenuChoices& c) { c[1].command = "ls|sort>LIST"; }); },
       {},
       true},
      {"a password without a title",
       [](const TempDir& d) {
         // The sample's main menu holds four records, so the one appended is E. Everything but its
         // password is blank.
         d.Write("MAINMENU.VAR", d.Read("MAINMENU.VAR") + ChoiceRecord("", ' ', ' ', ' ', "", "", ' ', "PW"));
       },
       {"MAINMENU.VAR: record E has a password but no title, so no choice shows there; retype choice E in tarvo3 "
        "and save the menu"},
       false},
      {"two choices of one title, letter case aside",
       [](const TempDir& d) { EditMenu(d, "A", [](MenuChoices& c) { c[1].title = "WRITE THE DATE TO A FILE"; }); },
       {"A.VAR: warning: choices A and B have the same title \"WRITE THE DATE TO A FILE\"; a user cannot tell them "
        "apart"},
       true},
  };
}

TEST(TreeCheckTest, EachChoiceFindingOnceAndWarningsCountOnlyWithStrict) {
  for (const ChoiceCheckCase& c : ChoiceCheckCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(WriteSampleTree(dir.path()), SampleTreeOutcome::kWritten);
    // The untouched sample must pass first, so that each line reported later comes from the change
    // alone. This also needs the sample's commands, such as ls, to be found on the PATH of the
    // machine running the test.
    const ToolRun sample = Tool(dir.path(), {"check", "--strict"});
    ASSERT_EQ(sample.status, 0) << "the sample, pipes and all, passes even --strict:\n" << sample.out;
    c.change(dir);
    const ToolRun check = Tool(dir.path(), {"check"});
    EXPECT_EQ(Lines(check.out), c.lines);
    EXPECT_EQ(check.status, c.warnings_only ? 0 : 1);
    const ToolRun strict = Tool(dir.path(), {"check", "--strict"});
    // --strict changes the status and nothing else: the same lines are printed, but a warning
    // alone now gives 1.
    EXPECT_EQ(strict.out, check.out);
    EXPECT_EQ(strict.status, c.lines.empty() ? 0 : 1);
  }
}

}  // namespace
}  // namespace tarvo::test
