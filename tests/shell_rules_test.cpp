/*
 * Checks the shell's decisions as plain functions, from values to values, with no screen, keyboard
 * or running program. The rules cover where a DOS path lands, what a script line or a menu choice
 * means, how typed words join a command, what is handed to the editors and read back from them,
 * and how runs are worded for the log. Most tests walk a table of cases and print the failing
 * case's input. The tests share no state, so a case can be added to a table without touching the
 * others.
 */
#include "shell/shell_rules.h"

#include <gtest/gtest.h>

#include <sstream>

#include "shared/command_line.h"
#include "shell/shell_screen.h"

namespace tarvo {
namespace {

// The result is relative to the menu directory and uses "/"; "" is the menu directory itself, and
// nullopt means the path climbs above it. from is the current directory in the same form. With
// from "A", ".." gives "", but "..\.." takes one step more than there is and gives nullopt.
TEST(MapDirectory, DosPathsLandBelowTheMenuDirectory) {
  struct Case {
    std::string directory, from;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"\\TOOLS", "", "TOOLS"},
      {"TOOLS\\BIN", "", "TOOLS/BIN"},
      {"\\TOOLS\\", "", "TOOLS"},
      {"", "", ""},
      {".", "", ""},
      {"\\", "", ""},
      {"C:\\TOOLS", "", "TOOLS"},
      {"D:", "", ""},
      {"/etc", "", "etc"},  // a leading slash is the menu directory's root, not the system's
      {"\\A\\..\\B", "", "B"},
      {"A\\.\\B", "", "A/B"},
      {"..", "", std::nullopt},
      {"\\..\\X", "", std::nullopt},
      {"A\\..\\..", "", std::nullopt},
      {"../../etc", "", std::nullopt},
      {"X", "A", "A/X"},
      {"\\X", "A/B", "X"},
      {"..", "A", ""},
      {"..\\..", "A", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapDirectory(c.directory, c.from), c.expected) << "'" << c.directory << "' from '" << c.from << "'";
}

TEST(MapDirectory, JoinsToTheMenuDirectory) {
  // An empty relative path adds no slash, so the menu directory keeps its own spelling.
  EXPECT_EQ(JoinDirectory("/m", ""), "/m");
  EXPECT_EQ(JoinDirectory("/m", "TOOLS/BIN"), "/m/TOOLS/BIN");
}

// A lone drive does nothing, but a drive followed by a path is a program to run. "cd" counts only
// when a blank, a backslash or a dot follows in these cases, which is why "cdrom -x" runs. The
// text of a directory change is the path as written, not yet mapped by MapDirectory.
TEST(ClassifyScriptLine, DriveAndDirectoryLinesAreHandledHere) {
  struct Case {
    std::string line;
    ScriptStep::Kind kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"C:", ScriptStep::kSkip, ""},
      {"  d:  ", ScriptStep::kSkip, ""},
      {"", ScriptStep::kSkip, ""},
      {"   ", ScriptStep::kSkip, ""},
      {"cd \\LOTUS", ScriptStep::kChangeDirectory, "\\LOTUS"},
      {"CD  WORK ", ScriptStep::kChangeDirectory, "WORK"},
      {"cd\\X", ScriptStep::kChangeDirectory, "\\X"},
      {"cd..", ScriptStep::kChangeDirectory, ".."},
      {"chdir \\A", ScriptStep::kChangeDirectory, "\\A"},
      {"cd", ScriptStep::kSkip, ""},
      {"cd C:", ScriptStep::kSkip, ""},
      {"cdrom -x", ScriptStep::kRun, "cdrom -x"},
      {"  ls -l  ", ScriptStep::kRun, "ls -l"},
      {"C:\\BIN\\X", ScriptStep::kRun, "C:\\BIN\\X"},
  };
  for (const Case& c : cases) {
    const ScriptStep step = ClassifyScriptLine(c.line);
    EXPECT_EQ(step.kind, c.kind) << "'" << c.line << "'";
    EXPECT_EQ(step.text, c.text) << "'" << c.line << "'";
  }
}

TEST(ScriptFileLines, ReadsCrLfAndLfLinesUpToTwenty) {
  // The blank line in the middle is kept as "", because failures are reported by line number and
  // dropping it would shift the later ones.
  EXPECT_EQ(ScriptFileLines("a\r\n b \r\n\r\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
  // The line break at the end closes "y" and does not start a third, empty line.
  EXPECT_EQ(ScriptFileLines("x\ny\n"), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(ScriptFileLines("").empty());
  std::string many;
  for (int i = 1; i <= 25; ++i) many += "line" + std::to_string(i) + "\r\n";
  const std::vector<std::string> lines = ScriptFileLines(many);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines.back(), "line20");
}

// Sets the four fields that decide the action; the others, such as the password and the return
// flag, keep MenuChoice's defaults.
MenuChoice Choice(std::string title, std::string kind, std::string drive, std::string command) {
  MenuChoice c;
  c.title = std::move(title);
  c.kind = std::move(kind);
  c.drive = std::move(drive);
  c.command = std::move(command);
  return c;
}

// Level 0 is the main menu and 2 the deepest, so an "M" choice there has nowhere to lead. The
// script marker stands in the drive field and is enough without a command, while a program needs
// both a title and a command.
TEST(ActionOf, KindAndMarkerDecide) {
  const std::string script(1, kScriptMarker);
  struct Case {
    MenuChoice choice;
    int level;
    ChoiceAction action;
  };
  const std::vector<Case> cases = {
      {Choice("Tools", "M", "", ""), 0, ChoiceAction::kOpenMenu},
      {Choice("Tools", "M", "", ""), 1, ChoiceAction::kOpenMenu},
      {Choice("Deeper", "M", "", ""), 2, ChoiceAction::kNone},
      {Choice("Run", "P", script, ""), 2, ChoiceAction::kRunScript},
      {Choice("Run", "P", "C", "WP"), 0, ChoiceAction::kRunProgram},
      {Choice("Undecided", " ", " ", "WP"), 0, ChoiceAction::kRunProgram},
      {Choice("Empty", "P", "C", ""), 0, ChoiceAction::kNone},
      {Choice("", "P", "C", "WP"), 0, ChoiceAction::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.action, ActionOf(c.choice, c.level)) << c.choice.title << " at level " << c.level;
}

TEST(ProgramCommandLine, TypedWordsFollowTheCommandQuoted) {
  const MenuChoice c = Choice("Note", "P", ".", "echo>>NOTES");
  EXPECT_EQ(ProgramCommandLine(c, ""), "echo>>NOTES");
  EXPECT_EQ(ProgramCommandLine(c, "   "), "echo>>NOTES");
  // The text is split at blanks and each word is put in single quotes. A quote inside a word
  // closes the quoting, adds an escaped quote and opens it again, so 'b' becomes ''\''b'\''' and
  // the command gets it literally.
  EXPECT_EQ(ProgramCommandLine(c, "a  'b' $HOME"), R"(echo>>NOTES 'a' ''\''b'\''' '$HOME')");
}

// Sixteen choices still stand in one column, where the step changes nothing; seventeen take two.
// The left column holds half the count rounded up: with 17 that is 9, so 7 goes to 7 + 9 = 16 and
// back, while 8 + 9 = 17 is past the end and stops at 16.
TEST(ColumnNeighbour, LeftAndRightKeepTheRow) {
  struct Case {
    int index, count, step, expected;
  };
  const std::vector<Case> cases = {
      {0, 20, +1, 10}, {10, 20, -1, 0}, {9, 20, +1, 19}, {10, 20, +1, 10}, {0, 20, -1, 0},
      {8, 17, +1, 16},  // I has no neighbour in the shorter right column: the last choice
      {7, 17, +1, 16}, {16, 17, -1, 7}, {3, 16, +1, 3}, {3, 16, -1, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColumnNeighbour(c.index, c.count, c.step), c.expected) << c.index << " of " << c.count << " step " << c.step;
}

TEST(ReturnsToMain, FlagDecidesAndBlankFollowsTheSetup) {
  MenuChoice c;
  SetupRecord stay, go;
  go.return_to_main = "1";
  stay.return_to_main = "0";
  c.return_flag = "Y";
  EXPECT_TRUE(ReturnsToMain(c, stay));
  c.return_flag = "N";
  EXPECT_FALSE(ReturnsToMain(c, go));
  c.return_flag = " ";
  EXPECT_TRUE(ReturnsToMain(c, go));
  EXPECT_FALSE(ReturnsToMain(c, stay));
  // A record with nothing set counts as "stay on this menu".
  EXPECT_FALSE(ReturnsToMain(c, SetupRecord{}));
}

// The first argument is what was typed, the second what is stored. Only the case of letters is
// forgiven: a missing letter or a blank too many is a wrong password.
TEST(PasswordMatches, LettersCompareRegardlessOfCase) {
  EXPECT_TRUE(PasswordMatches("secret", "SECRET"));
  EXPECT_TRUE(PasswordMatches("SeCr3t", "SECR3T"));
  EXPECT_FALSE(PasswordMatches("secre", "SECRET"));
  EXPECT_FALSE(PasswordMatches("secret ", "SECRET"));
  EXPECT_FALSE(PasswordMatches("", "SECRET"));
}

// The keys are "3", the letters of the path to the menu, and a closing byte 0xAF. The hand-over
// text has one line for each level below the main menu, taken from path_titles by level, so entry
// 0 stays empty; the main menu itself hands over nothing.
TEST(EditorStart, KeysAndHandOverLinesForEachLevel) {
  ShellState main_menu;
  EXPECT_EQ(MenuEditorStart(main_menu).key_bytes, "3\xAF");
  EXPECT_FALSE(MenuEditorStart(main_menu).hand_over);

  ShellState level1;
  level1.menu_level = 1;
  level1.menu_name = "D";
  level1.path_titles = {"", "Word Processing", ""};
  EXPECT_EQ(MenuEditorStart(level1).key_bytes, "3D\xAF");
  EXPECT_EQ(MenuEditorStart(level1).hand_over, "Word Processing\r\n");

  ShellState level2 = level1;
  level2.menu_level = 2;
  level2.menu_name = "DE";
  level2.path_titles[2] = "Letters";
  EXPECT_EQ(MenuEditorStart(level2).key_bytes, "3DE\xAF");
  EXPECT_EQ(MenuEditorStart(level2).hand_over, "Word Processing\r\nLetters\r\n");

  ShellState odd_titles = level2;  // titles from a menu file written elsewhere
  // Each line break inside a title becomes one blank: the final one leaves "Processing " with a
  // blank at its end, and the pair in "Let\r\nters" leaves two. Left as they were, they would give
  // the reader more lines than levels.
  odd_titles.path_titles = {"", "Word\rProcessing\n", "Let\r\nters"};
  EXPECT_EQ(MenuEditorStart(odd_titles).hand_over, "Word Processing \r\nLet  ters\r\n") << "two lines still";

  EXPECT_EQ(SetupStart().key_bytes, "2");
  EXPECT_FALSE(SetupStart().hand_over);
}

// Control bytes are written as their code page 437 pictures, line feed as ◙ and escape as ←, so a
// menu's text can neither break the log line nor send a sequence to a terminal that shows it.
TEST(RunRecords, OneLineOfTextWhateverTheMenuHolds) {
  RunRecord run;
  run.user = "kiosk";
  run.menu = "DE";
  run.what = "program";
  run.letter = "B";
  run.title = "Caf\x82 \x1b[2J";  // é in code page 437, then an escape sequence
  run.command = "echo\nrm -rf x\r\x07";
  EXPECT_EQ(StartRecord(run), "kiosk started program B of DE \"Café ←[2J\": echo◙rm -rf x♪•");
  EXPECT_EQ(EndRecord(run, 130, 61'250), "kiosk: program B of DE ended with exit status 130 after 61.2 s");
  run.what = "script";
  run.letter = "C";
  run.line = 3;
  // A line number above appears only for the script run that sets it, and 40 ms show as 0.0
  // because durations are given in tenths of a second.
  EXPECT_EQ(EndRecord(run, 0, 40), "kiosk: script C of DE, line 3 ended with exit status 0 after 0.0 s");
  run.what = "menu editor";
  // Without a letter the record says "on DE" instead of naming a choice of DE, and an empty title
  // leaves out the quotes.
  run.letter.clear();
  run.title.clear();
  run.command = "exec '/bin/tarvo3'";
  EXPECT_EQ(StartRecord(run), "kiosk started menu editor on DE: exec '/bin/tarvo3'");
}

// The fields run from the year down to milliseconds. Only differences are checked, so the zero
// point is free: one second over the end of January, and 24 x 3,600 x 1,000 = 86,400,000 for a day
// that ends on 29 February.
TEST(RunRecords, MillisecondsRunOnAcrossMidnightAndMonths) {
  EXPECT_EQ(MillisecondsOf({1990, 1, 31, 23, 59, 59, 500}) + 1'000, MillisecondsOf({1990, 2, 1, 0, 0, 0, 500}));
  EXPECT_EQ(MillisecondsOf({2024, 2, 29, 0, 0, 0, 0}) - MillisecondsOf({2024, 2, 28, 0, 0, 0, 0}), 86'400'000);
}

// The stored text is minutes and the result milliseconds: "2" gives 2 x 60,000 = 120,000. A
// leading blank is accepted, and text that is no number counts as 0, which is off.
TEST(BlankingDelay, TheSetupsMinutesOrOff) {
  const std::vector<std::pair<std::string, long long>> cases = {
      {"2", 120'000}, {"60", 3'600'000}, {"Of", 0}, {"0", 0}, {"", 0}, {" 5", 300'000}};
  for (const auto& [stored, expected] : cases) {
    SetupRecord setup;
    setup.blanking_minutes = stored;
    EXPECT_EQ(BlankingDelay(setup), expected) << stored;
  }
}

TEST(FailureLine, SaysWhatEndedHowAndTheKeyInOneLine) {
  EXPECT_EQ(FailureLine("The program", 1),
            "The program ended with exit status 1. Press any key to return to the menu.");
}

// A message is exactly one plain key. "3" followed by "D" is the start of what the shell itself
// writes for the editor, so it must not be taken for an answer.
TEST(ReadEditorMessage, OneKeyTellsHowTheEditorEnded) {
  EXPECT_EQ(ReadEditorMessage({Plain('S')}), EditorMessage::kNormalEnd);
  EXPECT_EQ(ReadEditorMessage({Plain(20)}), EditorMessage::kRefusedStart);
  EXPECT_EQ(ReadEditorMessage({}), EditorMessage::kNone);
  EXPECT_EQ(ReadEditorMessage({Plain('3'), Plain('D')}), EditorMessage::kNone);
  EXPECT_EQ(ReadEditorMessage({Extended(31)}), EditorMessage::kNone);  // Alt+S is not "S"
}

// A status ends the program, nullopt lets it go on. Help and version count only as the sole
// argument; anything beside them is an error with status 2. Terminal options seen before the error
// stay set, as the "--screen-reader --version" case shows.
TEST(StandardArguments, HelpAndVersionEndWellTerminalOptionsGoOnAnythingElseIsAnError) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<int> status;
    std::string out_starts, err_starts;
    bool mouse = true, screen_reader = false;
  };
  const std::vector<Case> cases = {
      {{}, std::nullopt, "", ""},
      {{"--help"}, 0, "Usage: tarvo3 [--no-mouse] [--screen-reader] [--help | --version]\nEdits menus.\n", ""},
      {{"--version"}, 0, std::string("tarvo3 ") + TARVO_VERSION + "\n", ""},
      {{"-h"}, 2, "", "tarvo3: unknown option -h\nUsage: tarvo3 [--no-mouse] [--screen-reader] [--help | --version]\n"},
      {{"--bogus"}, 2, "", "tarvo3: unknown option --bogus\nUsage: tarvo3"},
      {{"-"}, 2, "", "tarvo3: unexpected argument -\nUsage: tarvo3"},
      {{"MAINMENU.VAR"}, 2, "", "tarvo3: unexpected argument MAINMENU.VAR\nUsage: tarvo3"},
      {{"--help", "x"}, 2, "", "tarvo3: unexpected argument x\n"},
      {{"--version", "--help"}, 2, "", "tarvo3: unknown option --help\n"},
      {{"x", "--help"}, 2, "", "tarvo3: unexpected argument x\n"},
      {{"--no-mouse"}, std::nullopt, "", "", false, false},
      {{"--screen-reader", "--no-mouse"}, std::nullopt, "", "", false, true},
      {{"--screen-reader", "--version"}, 2, "", "tarvo3: unknown option --version\n", true, true},
      {{"--no-mouse", "x"}, 2, "", "tarvo3: unexpected argument x\n", false, false},
  };
  for (const Case& c : cases) {
    std::string out, err;
    ConsoleOptions options;
    EXPECT_EQ(StandardArgumentsOutcome(c.arguments, "tarvo3", "Edits menus.", out, err, options), c.status);
    EXPECT_EQ(options.mouse, c.mouse);
    EXPECT_EQ(options.screen_reader, c.screen_reader);
    EXPECT_EQ(out.substr(0, c.out_starts.size()), c.out_starts);
    EXPECT_EQ(err.substr(0, c.err_starts.size()), c.err_starts);
    // Comparing an empty start matches whatever was printed, so an empty expectation needs this
    // second check that the stream stayed silent.
    if (c.out_starts.empty()) {
      EXPECT_EQ(out, "");
    }
    if (c.err_starts.empty()) {
      EXPECT_EQ(err, "");
    }
  }
}

// Null stands for an unset variable. mouse_asked is true only for "1", which tells a mouse that
// was asked for from one that is merely on by default; for "" and "no" the mouse is on but not
// asked for.
TEST(StandardArguments, TheEnvironmentTurnsTheMouseOffOnlyWithZeroAndTheScreenReaderOnOnlyWithOne) {
  struct Case {
    const char *mouse, *screen_reader;
    bool mouse_on, mouse_asked, screen_reader_on;
  };
  const Case cases[] = {
      {nullptr, nullptr, true, false, false}, {"0", nullptr, false, false, false}, {"1", "1", true, true, true},
      {"", "0", true, false, false},          {"no", "yes", true, false, false},
  };
  for (const Case& c : cases) {
    const ConsoleOptions options = ConsoleOptionsOfEnvironment(c.mouse, c.screen_reader);
    EXPECT_EQ(options.mouse, c.mouse_on) << (c.mouse ? c.mouse : "unset");
    EXPECT_EQ(options.mouse_asked, c.mouse_asked) << (c.mouse ? c.mouse : "unset");
    EXPECT_EQ(options.screen_reader, c.screen_reader_on) << (c.screen_reader ? c.screen_reader : "unset");
  }
}

// Only the shell has a highlighted choice that --screen-reader marks; the
// editors' help must not promise one.
TEST(StandardArguments, OnlyTheShellsHelpSpeaksOfTheMarkedChoice) {
  const struct {
    std::string_view program;
    bool marks_choice;
  } cases[] = {{"tarvo", true}, {"tarvo3", false}, {"tarvo2", false}};
  for (const auto& c : cases) {
    const std::string help = UsageText(c.program, "Does its work.");
    EXPECT_NE(help.find("--screen-reader  keep the screen still"), std::string::npos) << c.program;
    EXPECT_NE(help.find("(also TARVO_SCREEN_READER=1)"), std::string::npos) << c.program;
    // Looks for the mark in its quotation marks, since a bare ">" could turn up in the help for
    // other reasons.
    EXPECT_EQ(help.find("\">\"") != std::string::npos, c.marks_choice) << c.program;
  }
}

}  // namespace
}  // namespace tarvo
