// The script editor on a headless world: keys in, the script file, the menu
// record and the screen out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "menuedit/menu_editor.h"
#include "menuedit/menu_screen.h"
#include "menuedit/menu_session.h"
#include "menuedit/script_session.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"
#include "support/menu_fixture.h"
#include "support/screen_picture.h"

namespace tarvo::test {
namespace {

using scan::kDown;
using scan::kUp;
const std::string kEsc = "\x1b";
const std::string kCtrlD = "\x04";
// Eighteen bytes of AF stand in the directory field of a choice that runs a script; its drive
// field holds one more of the same byte and its command is empty.
const std::string kMarkers(18, '\xAF');

// Attributes of the test scheme: Banner 14 on 4, Error/Action 15 on 2, Menu Windows 15 on 1.
constexpr int kBanner = 0x4E, kGreyOnBanner = 0x47, kAction = 0x2F, kGreyOnAction = 0x27;
// The high bit, 0x80, is the blink bit of a text attribute: 0xAF is the Action pair 0x2F with it
// set, and 0x9E is 14 on 1 with it set. The field colour 0x71 puts the menu's background, 1, on 7.
constexpr int kMenu = 0x1F, kField = 0x71, kDeleteBlock = 0xAF, kSaveBlock = 0x9E;

// Foreground and background follow each other from index 1, so 14, 4 packs to 4 * 16 + 14 = 0x4E,
// the Banner attribute. A change here must be carried into the attribute constants above, which
// are worked out by hand.
ColorScheme TestColors() {
  ColorScheme c;
  c.colors = {0, 14, 4, 7, 0, 15, 2, 0, 3, 15, 1, 0, 7};
  return c;
}


// D.VAR: A a program, B a sub-menu, C the program whose script is written.
const std::string kWordRecord = ChoiceRecord("Word Processing", 'P', 'N', 'C', "\\WP", "WP", 'N');
const std::string kToolsRecord = ChoiceRecord("Tools", 'M', ' ', ' ', "", "", ' ');
const std::string kLotusRecord = ChoiceRecord("Spreadsheet", 'P', 'Y', 'D', "\\LOTUS", "LOTUS", 'N', "SECRET");
// What the record must be once the script is saved: drive, directory and command give way to the
// mark, while title, kind, the pause flag and SECRET stay as they were.
const std::string kMarkedLotus = ChoiceRecord("Spreadsheet", 'P', 'Y', '\xAF', kMarkers, "", 'N', "SECRET");
const std::string kMenuFile = kWordRecord + kToolsRecord + kLotusRecord;

// One step of what the user does.
struct Step {
  // Read only when scan is 0; a step with a scan code is pressed as an extended key and its text
  // is ignored.
  std::string text;
  uint8_t scan = 0;
};
Step T(std::string text) { return Step{std::move(text), 0}; }
Step X(uint8_t scan) { return Step{"", scan}; }

// Script files that are there but cannot be read.
class Files : public test::FaultyFileSystem {
 public:
  using FaultyFileSystem::FaultyFileSystem;
  bool unreadable_scripts = false;
  // Upper-casing the name first lets dc.scr match as well as DC.SCR. Reads of other names, the
  // menu file among them, go on to the base class, so a test can block the script alone.
  std::optional<std::string> ReadStart(std::string_view name, size_t max_bytes) override {
    if (unreadable_scripts && DosWildcardMatch("*.SCR", UpperAscii(name))) return std::nullopt;
    return FaultyFileSystem::ReadStart(name, max_bytes);
  }
};

// The members are built in the order declared and each refers to the one before: files wraps the
// world's file system, platform takes files, session takes platform. Reordering them would hand
// out references to objects not yet constructed.
class ScriptEditorTest : public ::testing::Test {
 protected:
  test::World world;
  Files files{world.files};
  Platform platform{world.console, files};
  MenuSession session{platform};

  void SetUp() override { OpenMenu(1, "D", kMenuFile, 3, kCommandColumn); }

  // The menu editor as it stands when F3 opens the script of a choice.
  void OpenMenu(int level, const std::string& name, const std::string& bytes, int choice, int column) {
    // The same bytes go to disk and into memory, so the menu starts out unchanged. Colours are set
    // before the level's attributes are computed, and those before the menu is drawn. The choice
    // counts from 1, so choice 3 is choices[2].
    MenuEditorState& m = session.m;
    session.app.colors = TestColors();
    m.menu_level = level;
    m.menu_name = name;
    world.dir.Write(name + ".VAR", bytes);
    m.choices = ParseMenuFile(bytes, &m.choice_count);
    ComputeLevelAttributes(session.app, m);
    DrawMenuScreen(session.app, m);
    m.choice = choice;
    m.column = column;
    m.cursor.index = IndexOf(choice, column);
  }

  // Only queues the steps: no key reaches the editor until Edit runs. A test may therefore still
  // write files between Do and Edit, and the editor finds them when it opens.
  void Do(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (s.scan != 0)
        world.console.PressExtended(s.scan);
      else
        world.console.Type(s.text);
    }
  }
  // The action runs at its place among the queued keys, while the editor is still open. Anything
  // that closing the editor wipes from the screen has to be captured this way.
  void Then(std::function<void()> action) { world.console.Then(std::move(action)); }

  // Runs the queued script to its end. Leftover input means the editor closed sooner than the test
  // expected, which the later checks on files might not show.
  void Edit() {
    EditScript(session);
    EXPECT_TRUE(world.console.ScriptDone()) << "keys left over";
  }

  // No file and an empty file are different results here: the first gives nullopt, the second an
  // empty string.
  std::optional<std::string> FileOf(const std::string& name) {
    if (!world.dir.Has(name)) return std::nullopt;
    return world.dir.Read(name);
  }
  std::string Row(int row) { return world.Row(row); }
  int Attr(int row, int column) { return world.screen().At(row, column).attr; }
  // The test:: qualifier is needed, since inside the class the plain name finds this member, which
  // takes no argument, and hides the free function. ScreenHolds below has the same need.
  std::vector<Cell> Grid() { return test::Grid(world.screen()); }
  bool ScreenHolds(const std::string& cp437) { return test::ScreenHolds(world.screen(), cp437); }
};

// Each line gets CR LF, the last one too, which is how the editor ends the lines it saves.
std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += l + "\r\n";
  return bytes;
}

// --- What the keys do to the script file and the menu ---------------------

struct KeysCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // or underscores.
  const char* name;
  std::vector<Step> steps;
  std::optional<std::string> script;  // DC.SCR afterwards; none: no file
};

// GoogleTest finds this by the argument's type and prints the case's name when a case fails,
// instead of the raw bytes of the struct.
void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

class ScriptKeys : public ScriptEditorTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(ScriptKeys, GiveTheFileAndTheMenuRecord) {
  const KeysCase& c = GetParam();
  Do(c.steps);
  Edit();
  EXPECT_EQ(FileOf("DC.SCR"), c.script);
  // No case begins with a script on disk, so a file afterwards means a save took place. The record
  // on disk and the choice in memory must then both carry the mark, and without a save neither
  // may.
  const bool saved = c.script.has_value();
  EXPECT_EQ(FileOf("D.VAR"), kWordRecord + kToolsRecord + (saved ? kMarkedLotus : kLotusRecord));
  const MenuChoice& choice = session.m.choices[2];
  EXPECT_EQ(choice.drive, saved ? "\xAF" : "D");
  EXPECT_EQ(choice.directory, saved ? kMarkers : "\\LOTUS");
  EXPECT_EQ(choice.command, saved ? "" : "LOTUS");
  EXPECT_EQ(session.script.current_line, 0);
}

// The lines choice C itself gives: drive D becomes D:, its directory a cd, its command the last
// line. The editor opens on that last line, C, so one Down leads to the empty line D.
const std::string kFirst = "D:\r\ncd \\LOTUS\r\nLOTUS\r\n";

// Blank lines are left out of the file: "last" typed on line T, three Ups from C by way of B and
// A, is saved right after LOTUS. With T filled, F7 on line A inserts nothing, so the 1 typed next
// lands behind D: and gives D:1. Seventy x fill line D, and the e after them starts line E. An
// answer other than Y or N is swallowed: the x at the prompt is missing from dir/w.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptKeys,
    ::testing::Values(
        KeysCase{"EscapeAtOnceWritesNothing", {T(kEsc)}, std::nullopt},
        KeysCase{"NewLineSavedWithY", {X(kDown), T("dir"), T(kEsc), T("y")}, kFirst + "dir\r\n"},
        KeysCase{"NewLineDroppedWithN", {X(kDown), T("dir"), T(kEsc), T("N")}, std::nullopt},
        KeysCase{"OtherAnswerGoesOnEditing", {X(kDown), T("dir"), T(kEsc), T("x"), T("/w"), T(kEsc), T("Y")},
                 kFirst + "dir/w\r\n"},
        KeysCase{"EscapeAtThePromptGoesOnEditing", {X(kDown), T("dir"), T(kEsc), T(kEsc), T(kEsc), T("n")},
                 std::nullopt},
        KeysCase{"InsertLineAboveTheCurrent", {X(scan::kF7), T("echo hi"), T(kEsc), T("Y")},
                 Lines({"D:", "cd \\LOTUS", "echo hi", "LOTUS"})},
        KeysCase{"InsertAloneAsksNothing", {X(scan::kF7), T(kEsc)}, std::nullopt},
        KeysCase{"DeleteFilledLineWithY", {X(scan::kF9), T("y"), T(kEsc), T("Y")}, Lines({"D:", "cd \\LOTUS"})},
        KeysCase{"DeleteFilledLineRefused", {X(scan::kF9), T("n"), T(kEsc)}, std::nullopt},
        KeysCase{"DeleteEmptyLineWithoutAsking", {X(kUp), T(kCtrlD), X(scan::kF9), T(kEsc), T("Y")},
                 Lines({"D:", "LOTUS"})},
        KeysCase{"DeleteBelowTheCountDoesNothing", {X(kDown), X(scan::kF9), T(kEsc)}, std::nullopt},
        KeysCase{"TypingToTheEndMovesOn", {X(kDown), T(std::string(70, 'x')), T("e"), T(kEsc), T("Y")},
                 kFirst + std::string(70, 'x') + "\r\ne\r\n"},
        KeysCase{"UpFromAGoesToTAndDownFromTToA",
                 {X(kUp), X(kUp), X(kUp), T("last"), X(kDown), T(kCtrlD), T("A:"), T(kEsc), T("Y")},
                 Lines({"A:", "cd \\LOTUS", "LOTUS", "last"})},
        KeysCase{"InsertRefusedWhileLineTHoldsText",
                 {X(kUp), X(kUp), X(kUp), T("last"), X(kDown), X(scan::kF7), T("1"), T(kEsc), T("Y")},
                 Lines({"D:1", "cd \\LOTUS", "LOTUS", "last"})},
        KeysCase{"ADoubleQuoteCannotBeTyped", {X(kDown), T("echo \"hi\""), T(kEsc), T("Y")}, kFirst + "echo hi\r\n"},
        KeysCase{"F3AndF5DoNothing", {T("x"), X(scan::kF3), X(scan::kF5), T("y"), T(kEsc), T("Y")},
                 Lines({"D:", "cd \\LOTUS", "LOTUSxy"})}),
    [](const ::testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

TEST_F(ScriptEditorTest, SavingClearsMenuChangedAndKeepsTheOtherChoices) {
  // Set by hand as if the menu had an earlier unsaved change. Saving the script writes the menu
  // file too, so the flag has to be cleared with it.
  session.m.menu_changed = true;
  Do({X(kDown), T("dir"), T(kEsc), T("Y")});
  Edit();
  EXPECT_FALSE(session.m.menu_changed);
  EXPECT_EQ(session.m.choices[0], ParseMenuFile(kWordRecord)[0]);
}

TEST_F(ScriptEditorTest, ExistingFileFollowsTheChoiceLinesAndMustBeSaved) {
  world.dir.Write("DC.SCR", "ver\r\n");
  // Nothing typed: the combined script still counts as changed, so Escape asks.
  Do({T(kEsc), T("Y")});
  // The three lines of the choice were put before ver, so the text in the editor no longer matches
  // the file on disk.
  Edit();
  EXPECT_EQ(FileOf("DC.SCR"), kFirst + "ver\r\n");
}

// The choice already carries the mark, so no lines of its own are put in front. The editor opens
// on the last line, ver, and one Up reaches dir. The save must land in the file found, dc.scr, not
// in a second one beside it.
TEST_F(ScriptEditorTest, ScriptOfAScriptChoiceOpensAsSaved) {
  OpenMenu(1, "D", kWordRecord + kToolsRecord + kMarkedLotus, 3, kTitleColumn);
  world.dir.Write("dc.scr", "dir\r\nver\r\n");  // names are found whatever their case
  Do({X(kUp), T(" /w"), T(kEsc), T("Y")});
  Edit();
  EXPECT_EQ(world.dir.Read("dc.scr"), "dir /w\r\nver\r\n");
  EXPECT_FALSE(world.dir.Has("DC.SCR"));
}

// A script saved from a choice that already ran one: the menu file holds the
// menu already and is not written again; with another change of the menu in
// memory it is.
TEST_F(ScriptEditorTest, TheMenuIsWrittenWithTheScriptOnlyWhenItChanges) {
  for (const bool other_change : {false, true}) {
    SCOPED_TRACE(other_change ? "another choice retitled" : "the menu as on disk");
    std::filesystem::remove(world.dir.path() + "/DC.SCR");
    OpenMenu(1, "D", kWordRecord + kToolsRecord + kMarkedLotus, 3, kTitleColumn);
    // Only the title in memory changes; menu_changed is not set here. The menu must be written all
    // the same, or the new title would be missing from D.VAR.
    if (other_change) session.m.choices[0].title = "Words";
    // The count runs on over both passes of the loop, so each pass looks at the difference.
    const int menu_writes = files.calls(test::FileOp::kWriteAtomic);
    Do({X(kUp), T("dir"), T(kEsc), T("Y")});
    Edit();
    EXPECT_EQ(FileOf("DC.SCR"), "dir\r\n");
    // The script's own write, and the menu's when it changed.
    EXPECT_EQ(files.calls(test::FileOp::kWriteAtomic) - menu_writes, other_change ? 2 : 1);
    EXPECT_EQ(ParseMenuFile(*FileOf("D.VAR")), session.m.choices);
    EXPECT_FALSE(session.m.menu_changed);
  }
}

// --- The screen -------------------------------------------------------------

TEST_F(ScriptEditorTest, OpeningScreen) {
  std::string row1, seen;
  std::vector<int> attrs;
  // Closing the editor puts the menu screen back, so the picture and the attributes are taken
  // while it is open and compared afterwards.
  Then([&] {
    row1 = Row(1);
    seen = Picture(world.screen(), 2, 25);
    attrs = {Attr(1, 24), Attr(2, 9), Attr(5, 5), Attr(6, 5), Attr(6, 74), Attr(6, 75), Attr(24, 12),
             Attr(24, 46), Attr(24, 47), Attr(24, 74), Attr(24, 75), Attr(25, 65)};
  });
  Do({T(kEsc)});
  Edit();

  // Box characters take three bytes in UTF-8 but one in CP437, so only after the conversion does a
  // byte offset match a column: offset 23 is column 24.
  EXPECT_EQ(Utf8ToCp437(row1).substr(0, 3), "\xDA\xC4\xC4");
  EXPECT_NE(row1.find("─ *** SCRIPT:  Spreadsheet *** ─"), std::string::npos) << row1;
  EXPECT_EQ(Utf8ToCp437(row1).find(" *** SCRIPT:"), 23u) << "title from column 24";
  // The choice's own lines, A to C, as the script begins.
  EXPECT_EQ(seen, Rows(R"(
│        Enter a SCRIPT of up to 20 lines and 70 characters per line.          │
└──────────────────────────────────────────────────────────────────────────────┘
 A. D:
 B. cd \LOTUS
 C. LOTUS
 D.
 E.
 F.
 G.
 H.
 I.
 J.
 K.
 L.
 M.
 N.
 O.
 P.
 Q.
 R.
 S.
 T.
   Press:  ESC to Exit/Save    F1 for Help    F7 to Insert    F9 to Delete
                                                                 Insert
)"));
  // Line A is on row 4, so the current line C is on row 6; its field covers columns 5 to 74, which
  // is 70 characters. Columns 47 to 74 of row 24 are the F7 and F9 hints, lit because line C is
  // one of the three in use.
  EXPECT_EQ(attrs, (std::vector<int>{kBanner, kMenu, kMenu, kField, kField, kMenu, kAction, kAction, kBanner,
                                     kBanner, kAction, kMenu}));
}

TEST_F(ScriptEditorTest, HintsWithLineTFilled) {
  std::vector<int> hints;
  // Up from C to T, fill it, wrap down to A.
  Do({X(kUp), X(kUp), X(kUp), T("t"), X(kDown)});
  // The F7 hint covers columns 47 to 60 and the F9 hint 61 to 74. With text on line T there is no
  // room to insert, so F7 is grey, while line A can still be deleted.
  Then([&] { hints = {Attr(24, 47), Attr(24, 60), Attr(24, 61), Attr(24, 74)}; });
  Do({T(kEsc), T("n")});
  Edit();
  EXPECT_EQ(hints, (std::vector<int>{kGreyOnBanner, kGreyOnBanner, kBanner, kBanner}));
}

TEST_F(ScriptEditorTest, HintsAreGreyAboveTheCount) {
  std::vector<int> hints;
  Do({X(kDown)});
  Then([&] { hints = {Attr(24, 47), Attr(24, 74)}; });
  Do({T(kEsc)});
  Edit();
  EXPECT_EQ(hints, (std::vector<int>{kGreyOnBanner, kGreyOnBanner}));
}

TEST_F(ScriptEditorTest, DeleteQuestion) {
  std::string asking, after;
  std::vector<int> attrs, attrs_after;
  Do({X(scan::kF9)});
  Then([&] {
    asking = Row(25);
    attrs = {Attr(25, 62), Attr(25, 64), Attr(25, 68), Attr(6, 1), Attr(6, 80), Attr(24, 22), Attr(24, 23),
             Attr(24, 79)};
  });
  Do({T("n")});
  Then([&] {
    after = Row(25);
    attrs_after = {Attr(6, 1), Attr(6, 80), Attr(24, 23), Attr(24, 79), Attr(25, 1)};
  });
  Do({T(kEsc)});
  Edit();
  // The question starts at column 47 and is 21 characters long with its last space, so the block
  // cursor stands at column 68. Y and N are at columns 62 and 64.
  EXPECT_EQ(asking, std::string(46, ' ') + "Delete Line C (Y/N)? █" + std::string(12, ' '));
  // While the question stands, the whole of row 6 takes the field colour to show which line is
  // meant. On the key line ESC to Exit stays lit and the rest, from column 23, is dimmed.
  EXPECT_EQ(attrs, (std::vector<int>{kBanner, kBanner, kDeleteBlock, kField, kField, kAction, kGreyOnAction,
                                     kGreyOnAction}));
  // Refused: nothing deleted, the row back in the menu colours, the dimmed key line stays dim.
  EXPECT_EQ(after, std::string(64, ' ') + " Insert    " + std::string(5, ' '));
  EXPECT_EQ(attrs_after, (std::vector<int>{kMenu, kMenu, kGreyOnAction, kGreyOnAction, kMenu}));
}

// The prompt fills row 25 up to the block at column 24 and leaves the Insert mark on the right in
// place. The q is no answer, so the prompt goes away and editing resumes; the second Escape has to
// ask again.
TEST_F(ScriptEditorTest, SavePrompt) {
  std::string prompt, resumed;
  std::vector<int> attrs;
  Do({X(kDown), T("dir"), T(kEsc)});
  Then([&] {
    prompt = Row(25);
    attrs = {Attr(25, 18), Attr(25, 20), Attr(25, 24), Attr(24, 22), Attr(24, 23), Attr(24, 79)};
  });
  Do({T("q")});
  Then([&] { resumed = Row(25); });
  Do({T(kEsc), T("n")});
  Edit();
  EXPECT_EQ(prompt, "   Save Changes (Y/N)? █" + std::string(40, ' ') + " Insert    " + std::string(5, ' '));
  EXPECT_EQ(attrs, (std::vector<int>{kBanner, kBanner, kSaveBlock, kAction, kGreyOnAction, kGreyOnAction}));
  EXPECT_EQ(resumed, std::string(64, ' ') + " Insert    " + std::string(5, ' '));
}

// Both a typed line and an inserted one are thrown away, so the menu must come back cell for cell,
// characters and colours alike.
TEST_F(ScriptEditorTest, ClosingRestoresTheWholeScreen) {
  const std::vector<Cell> before = Grid();
  Do({X(kDown), T("dir"), X(scan::kF7), T(kEsc), T("n")});
  Edit();
  EXPECT_EQ(Grid(), before);
}

TEST_F(ScriptEditorTest, SavedChoiceRowShowsTheScriptMark) {
  const std::string row_before = Row(6);
  std::vector<int> attrs_before;
  for (int c = 1; c <= 80; ++c) attrs_before.push_back(Attr(6, c));
  Do({X(kDown), T("dir"), T(kEsc), T("Y")});
  Edit();
  // SCRIPT and 31 periods make 37 characters, which replace positions 39 to 75 of the old row;
  // what lies before and after stays as it was.
  EXPECT_EQ(Row(6), row_before.substr(0, 39) + "SCRIPT" + std::string(31, '.') + row_before.substr(76));
  std::vector<int> attrs_after;
  for (int c = 1; c <= 80; ++c) attrs_after.push_back(Attr(6, c));
  EXPECT_EQ(attrs_after, attrs_before);
  EXPECT_FALSE(session.script.row_repaint);
}

// Here the script is named by the choice's letter alone, C.SCR, where menu D gives DC.SCR. The
// mark is 6 + 33 = 39 characters long, against 37 in a sub-menu.
TEST_F(ScriptEditorTest, MainMenuScriptMarkHasTwoMorePeriods) {
  const std::string main_menu = kWordRecord + kToolsRecord + ChoiceRecord("Games", 'P', ' ', 'C', "\\GAMES", "PLAY", 'N');
  OpenMenu(0, "MAINMENU", main_menu, 3, kTitleColumn);
  Do({X(kDown), T("cls"), T(kEsc), T("Y")});
  Edit();
  EXPECT_EQ(FileOf("C.SCR"), Lines({"C:", "cd \\GAMES", "PLAY", "cls"}));
  EXPECT_EQ(Utf8ToCp437(Row(6)).substr(39, 39), "SCRIPT" + std::string(33, '.'));
}

// One column of the menu and the cursor index expected when the script closes. The kind, drive and
// directory columns all lead to 18, but the drive column leads to 20 once help was shown.
struct CursorCase {
  int column;
  int cursor_after;  // for choice C
  bool help_shown = false;
};

void PrintTo(const CursorCase& c, std::ostream* os) { *os << "column " << c.column << (c.help_shown ? " after help" : ""); }

class ScriptReturn : public ScriptEditorTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(ScriptReturn, MovesTheMenuCursorByColumn) {
  const CursorCase& c = GetParam();
  OpenMenu(1, "D", kMenuFile, 3, c.column);
  // The space closes the help window; without it the Escape that follows would go to the help and
  // not to the editor.
  if (c.help_shown) Do({X(scan::kF1), T(" ")});
  Do({T(kEsc)});
  Edit();
  EXPECT_EQ(session.m.cursor.index, c.cursor_after);
}

INSTANTIATE_TEST_SUITE_P(Columns, ScriptReturn,
                         ::testing::Values(CursorCase{kKindColumn, 18}, CursorCase{kDriveColumn, 18},
                                           CursorCase{kDirectoryColumn, 18}, CursorCase{kCommandColumn, 22},
                                           CursorCase{kTitleColumn, 17}, CursorCase{kParameterColumn, 23},
                                           CursorCase{kDriveColumn, 20, true}));

// --- When the disk refuses ------------------------------------------------------

TEST_F(ScriptEditorTest, FailedScriptWriteChangesNothingAndKeepsTheScript) {
  files.FailMatching(test::FileOp::kWriteAtomic, "DC.SCR");
  bool told = false;
  Do({X(kDown), T("dir"), T(kEsc), T("Y")});
  Then([&] { told = ScreenHolds("Unable to save the script DC.SCR."); });
  Do({T(" ")});
  // Has to be queued: called directly, it would lift the fault before the editor ran, and the
  // first save would succeed.
  Then([&] { files.Heal(); });
  // Still in the editor, with the line typed: save again.
  Do({T(kEsc), T("Y")});
  Edit();
  EXPECT_TRUE(told);
  EXPECT_EQ(files.failures(test::FileOp::kWriteAtomic), 1);
  EXPECT_EQ(FileOf("DC.SCR"), kFirst + "dir\r\n");
  EXPECT_EQ(FileOf("D.VAR"), kWordRecord + kToolsRecord + kMarkedLotus);
}

// The script is written before the menu, so when its write fails the menu file has not been
// touched. The space closes the notice, and the editor then still needs Escape and N to be left.
TEST_F(ScriptEditorTest, FailedScriptWriteLeavesTheMenuFileAndChoiceAlone) {
  files.FailMatching(test::FileOp::kWriteAtomic, "DC.SCR");
  const std::vector<Cell> before = Grid();
  Do({X(kDown), T("dir"), T(kEsc), T("Y"), T(" "), T(kEsc), T("n")});
  Edit();
  EXPECT_EQ(files.failures(test::FileOp::kWriteAtomic), 1);
  EXPECT_EQ(FileOf("DC.SCR"), std::nullopt);
  EXPECT_EQ(FileOf("D.VAR"), kMenuFile);
  EXPECT_EQ(session.m.choices[2], ParseMenuFile(kMenuFile)[2]);
  EXPECT_EQ(Grid(), before);
}

// Here the failure comes after DC.SCR is already written. The script stays on disk, but the choice
// in memory goes back to its drive, directory and command, so that it agrees with D.VAR. No keys
// follow the space, as the editor closes after this notice.
TEST_F(ScriptEditorTest, FailedMenuSaveAfterTheScriptPutsTheChoiceBack) {
  files.FailMatching(test::FileOp::kWriteAtomic, "D.VAR");
  const std::vector<Cell> before = Grid();
  Do({X(kDown), T("dir"), T(kEsc), T("Y"), T(" ")});
  Edit();
  EXPECT_EQ(FileOf("DC.SCR"), kFirst + "dir\r\n");
  EXPECT_EQ(FileOf("D.VAR"), kMenuFile);
  EXPECT_EQ(session.m.choices[2], ParseMenuFile(kMenuFile)[2]);
  EXPECT_EQ(Grid(), before) << "the row shows no script mark";
}

// If the editor opened with nothing shown for a file it could not read, a save would replace lines
// the user had not seen. It gives a notice instead and does not start.
TEST_F(ScriptEditorTest, UnreadableScriptIsNotOpened) {
  world.dir.Write("DC.SCR", "dir\r\n");
  files.unreadable_scripts = true;
  const std::vector<Cell> before = Grid();
  bool told = false;
  Then([&] { told = ScreenHolds("Unable to read the script DC.SCR."); });
  Do({T(" ")});
  Edit();
  EXPECT_TRUE(told);
  EXPECT_EQ(FileOf("DC.SCR"), "dir\r\n");
  EXPECT_EQ(FileOf("D.VAR"), kMenuFile);
  // The clock ran on row 1 while the notice waited; everything else is as it was.
  const std::vector<Cell> after = Grid();
  // The grid is stored row after row, so skipping the first kScreenColumns cells leaves out row 1
  // alone.
  EXPECT_TRUE(std::equal(after.begin() + kScreenColumns, after.end(), before.begin() + kScreenColumns));
  EXPECT_EQ(session.script.current_line, 0);
}

// --- Scripts written by other means ---------------------------------------------

class HandWrittenScript : public ScriptEditorTest {
 protected:
  // The choice already carries the script mark, so these tests see the lines of the file alone,
  // with none of the choice's own before them.
  void SetUp() override { OpenMenu(1, "D", kWordRecord + kToolsRecord + kMarkedLotus, 3, kTitleColumn); }
};

TEST_F(HandWrittenScript, LongOddAndExtraLinesSurviveAnEditElsewhere) {
  std::string long_line = "copy " + std::string(80, 'a') + " b:";
  std::string high;
  // The counter is an int because a char type could not pass 255, and the loop would not end.
  for (int b = 128; b <= 255; ++b) high += static_cast<char>(b);
  // The length is given because a string built from the literal alone would stop at the NUL and
  // lose the x.
  const std::string nul("echo \0x", 7);
  std::string file = long_line + "\r\n" + high + "\n" + nul + "\r\n";
  for (int k = 4; k <= 19; ++k) file += "echo " + std::to_string(k) + "\r\n";
  file += "echo 20\r\necho 21\necho 22\r\necho 23";  // LF-only and a missing last end among them

  std::string row_a;
  Then([&] { row_a = world.screen().RowBytes(4); });
  // The editor starts on line T; one letter added there.
  Do({T("!"), T(kEsc), T("Y")});
  world.dir.Write("DC.SCR", file);
  Edit();

  // Four characters of label, the first 70 of the line and 6 spaces make up the 80 columns; the
  // other 18 characters are kept but not shown.
  EXPECT_EQ(row_a, " A. " + long_line.substr(0, 70) + std::string(6, ' '));
  // A save ends each line with CR LF, also those that had a bare LF and the last, which had no end
  // at all. Besides the added exclamation mark this is the one difference from the file as it was.
  std::string expected = long_line + "\r\n" + high + "\r\n" + nul + "\r\n";
  for (int k = 4; k <= 19; ++k) expected += "echo " + std::to_string(k) + "\r\n";
  expected += "echo 20!\r\necho 21\r\necho 22\r\necho 23\r\n";
  EXPECT_EQ(FileOf("DC.SCR"), expected);
}

// What the page tells a user who needs a double quote: write the line outside
// the editor; an edit elsewhere keeps it.
TEST_F(HandWrittenScript, ADoubleQuoteWrittenOutsideTheEditorIsKept) {
  world.dir.Write("DC.SCR", "ver\r\necho \"a b\"\r\n");
  Do({X(kUp), T("!"), T(kEsc), T("Y")});
  Edit();
  EXPECT_EQ(FileOf("DC.SCR"), "ver!\r\necho \"a b\"\r\n");
}

// The file has a bare LF and padded spaces, so a needless rewrite would show. From line B the two
// Ups go to A and round to T; moving the cursor is no edit, and Escape asks nothing.
TEST_F(HandWrittenScript, OpenedAndLeftWithoutAnEditWritesNothing) {
  const std::string file = "copy " + std::string(80, 'a') + " b:\n   padded   \r\n";
  world.dir.Write("DC.SCR", file);
  Do({X(kUp), X(kUp), T(kEsc)});
  Edit();
  EXPECT_EQ(FileOf("DC.SCR"), file);
}

// Once Ctrl-D clears the line and new text is typed, the 18 characters past column 70 must go as
// well, or the saved line would end in text the user could not see.
TEST_F(HandWrittenScript, AnEditedLongLineIsReplacedByWhatTheScreenShows) {
  const std::string long_line = "copy " + std::string(80, 'a') + " b:";
  world.dir.Write("DC.SCR", long_line + "\r\nver\r\n");
  Do({X(kUp), T(kCtrlD), T("copy x b:"), T(kEsc), T("Y")});
  Edit();
  EXPECT_EQ(FileOf("DC.SCR"), "copy x b:\r\nver\r\n");
}

// Ctrl-D empties line A, F9 then deletes it: one line gone, so the one left is
// still counted and F7/F9 still apply to it.
TEST_F(HandWrittenScript, EmptiedAndDeletedLineLeavesTheNextOneUsable) {
  world.dir.Write("DC.SCR", "x\r\nsecond\r\n");
  std::string rows;
  std::vector<int> hints;
  std::string asking;
  // The emptied line A still counts as a line, so F9 removes it, without asking as it holds no
  // text, and the count goes from 2 to 1. Were it taken off twice, the count would be 0 and the
  // hints would turn grey.
  Do({X(kUp), T(kCtrlD), X(scan::kF9)});
  Then([&] {
    rows = Picture(world.screen(), 4, 6);
    hints = {Attr(24, 46), Attr(24, 47), Attr(24, 60), Attr(24, 61), Attr(24, 74), Attr(24, 75)};
  });
  // Line A now holds "second", so this F9 asks before deleting, which also shows that the line is
  // within the count.
  Do({X(scan::kF9)});
  Then([&] { asking = Row(25); });
  Do({T("n"), T(kEsc), T("Y")});
  Edit();
  EXPECT_EQ(rows, Rows(R"(
 A. second
 B.
 C.
)"));
  EXPECT_EQ(hints, (std::vector<int>{kAction, kBanner, kBanner, kBanner, kBanner, kAction}));
  EXPECT_EQ(asking, std::string(46, ' ') + "Delete Line A (Y/N)? █" + std::string(12, ' '));
  EXPECT_EQ(FileOf("DC.SCR"), "second\r\n");
}

// The first window of a run, F1 at the save prompt, is an empty box narrower
// than its title; closing it leaves the editor's screen as it was.
TEST_F(ScriptEditorTest, HelpAtTheSavePromptLeavesTheScreenAsItWas) {
  std::vector<Cell> before, after;
  Do({X(kDown), T("dir"), T(kEsc)});
  Then([&] { before = Grid(); });
  Do({X(scan::kF1), T(" ")});
  Then([&] { after = Grid(); });
  Do({T("n")});
  Edit();
  // Two grids that were never captured would compare equal, so the first is checked to hold
  // something.
  ASSERT_FALSE(before.empty());
  EXPECT_TRUE(after == before);
}

// The script did not exist when the editor opened it; another program wrote one
// meanwhile. The save asks; N goes on editing, and a later Y writes over it.
TEST_F(ScriptEditorTest, AScriptChangedOnDiskIsWrittenOverOnlyAfterYes) {
  const std::string theirs = "echo theirs\r\n";
  std::string shown;
  std::vector<int> attrs;
  std::optional<std::string> after_no;
  Do({X(kDown), T("dir")});
  Then([&] { world.dir.Write("DC.SCR", theirs); });
  Do({T(kEsc), T("Y")});
  // The first Y answers the save prompt and brings up this second question. RowBytes gives one
  // byte per column, so 49 bytes reach just to the block cursor, with Y at column 43 and N at 45.
  Then([&] {
    shown = world.screen().RowBytes(25).substr(0, 49);
    attrs = {Attr(25, 43), Attr(25, 45), Attr(25, 49), Attr(24, 23)};
  });
  Do({T("n")});
  Then([&] { after_no = FileOf("DC.SCR"); });
  // Two answers are needed, Y to save and y to overwrite, since the file on disk still differs
  // from what the editor found when it opened.
  Do({T("/w"), T(kEsc), T("Y"), T("y")});
  Edit();
  EXPECT_EQ(shown, "   DC.SCR was changed on disk. Overwrite (Y/N)? \xDB");
  EXPECT_EQ(attrs, (std::vector<int>{kBanner, kBanner, kSaveBlock, kGreyOnAction}));
  EXPECT_EQ(after_no, theirs) << "N writes nothing";
  EXPECT_EQ(FileOf("DC.SCR"), kFirst + "dir/w\r\n") << "the editing went on after N";
  EXPECT_EQ(FileOf("D.VAR"), kWordRecord + kToolsRecord + kMarkedLotus);
}

// A file of nothing but NUL bytes adds no lines. Unlike the file holding ver, it does not make the
// script count as changed, so a single Escape leaves and the file keeps its 512 bytes.
TEST_F(ScriptEditorTest, AZeroFilledScriptHoldsNoCommand) {
  world.dir.Write("DC.SCR", std::string(512, '\0'));
  Do({T(kEsc)});  // nothing to save: no question
  Edit();
  EXPECT_EQ(FileOf("DC.SCR"), std::string(512, '\0'));
  EXPECT_EQ(session.script.line_count, 3) << "the choice's own lines only";
}

}  // namespace
}  // namespace tarvo::test
