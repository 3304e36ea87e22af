// The pop-up window: its place on the screen, the exact restore, what closes it,
// and the menu editor's help screens.
#include "shared/popup.h"

#include <gtest/gtest.h>

#include "formats/key_file.h"
#include "platform/cp437.h"
#include "shared/help_texts.h"
#include "shared/key_wait.h"
#include "support/headless.h"
#include "support/screen_picture.h"

namespace tarvo::test {
namespace {

// A console on which Shift can be held down.
class ShiftConsole : public HeadlessConsole {
 public:
  // The flag stays as the test sets it, so Shift counts as held down through a whole wait, with no
  // key press in the script.
  bool shift = false;
  bool ShiftDown() override { return shift; }
};

// One program's surroundings for a pop-up: a scripted console, a temporary directory and the state
// that a window keeps between calls. A test sets popup, queues its script on console, then calls
// PopupWindow, which blocks until the script supplies what closes the window.
struct PopupWorld {
  explicit PopupWorld(Program program)
      : files(dir.path()), platform(console, files), app(platform, program), setup_keys(app, KeyFilter::kSetup) {
    app.colors = DefaultColors(7);
    app.setup.time_format = "0";
    app.setup.date_format = "0";
    // The setup program's windows wait through this callback, while for the menu editor it is left
    // as PopupState sets it. The callback keeps a pointer to this world, so the world must not be
    // copied or moved once built.
    if (program == Program::kSetup) popup.wait_for_key = [this] { setup_keys.WaitPlain(); };
  }
  // Converted to UTF-8, frame characters take several bytes each, so a position found in the
  // string is not a screen column. Use the result to search for text, not to measure.
  std::string Row(int r) { return Cp437ToUtf8(console.Screen().RowBytes(r)); }
  // Shows popup as a window and gives the screen as it stood while the window
  // waited for the key that closed it.
  TextScreen Shown() {
    // A copy taken in the middle of the wait, since closing the window puts the old screen back.
    // The Then step must be queued before the key, or the window would be gone when it runs.
    TextScreen seen;
    console.Then([&] { seen = console.Screen(); });
    console.Type("x");
    PopupWindow(app, popup);
    return seen;
  }
  TextScreen& screen() { return console.Screen(); }

  // The order of these members matters: files needs the directory's path, platform needs console
  // and files, app needs platform, and setup_keys needs app. C++ initialises them in the order
  // declared, whatever the constructor's list says. popup comes last, so it is destroyed before
  // the setup_keys its callback uses.
  test::TempDir dir;
  ShiftConsole console;
  PosixFileSystem files;
  Platform platform;
  AppContext app;
  KeyWait setup_keys;
  PopupState popup;
};

// Every cell different, so that a restore that misses one shows.
void FillPattern(TextScreen& screen) {
  // Rows and columns count from 1. Characters run from '!' to 'z', so none is blank, and
  // attributes stay below 128. Cell (1, 1) gets '!' + 8, which is ')', with attribute 4; cell (2,
  // 1) gets '0' with attribute 7.
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenColumns; ++c)
      screen.Set(r, c, Cell{static_cast<uint8_t>('!' + (r * 7 + c) % 90), static_cast<uint8_t>((r * 3 + c) % 128)});
}

TEST(PopupWindow, SixteenLinesSpanRowsTwoToTwentyWithTheShadowOnRow21) {
  PopupWorld w(Program::kMenuEditor);
  w.popup.text = ColumnHelpText(1);
  const TextScreen seen = w.Shown();
  EXPECT_EQ(w.console.Screen().At(1, 1).ch, ' ');
  // Longest line 67 characters: inner width 71, left column 4 (3.5 to the even 4), right border column 76;
  // centred lines start at (79 - length) / 2, the others at column 6.
  EXPECT_EQ(Picture(seen, 1, 4), Rows(R"(

   ┌──────────────────────────── Help Window ──────────────────────────────┐
   │                                                                       │
   │                           SELECTION TITLE                             │
)"));
  EXPECT_EQ(Picture(seen, 6, 6), "   │   Type up to 25 characters identifying your Menu or Program name.     │");
  EXPECT_EQ(Picture(seen, 11, 12), Rows(R"(
   │ EDITING KEYS:                                                         │
   │ Home/End         - Moves to the beginning/end of the field.           │
)"));
  // The last line is centred although it is no heading: 26 characters give (79 - 26) / 2 = 26.5,
  // rounded to the even 26. Row 21 looks blank here because the shadow shows in the attributes.
  EXPECT_EQ(Picture(seen, 19, 22), Rows(R"(
   │                     Press any key to continue.                        │
   └───────────────────────────────────────────────────────────────────────┘


)"));
}

TEST(PopupWindow, ShadowAndColoursOfAHelpWindow) {
  PopupWorld w(Program::kMenuEditor);
  w.popup.text = ColumnHelpText(1);
  const TextScreen seen = w.Shown();
  // Columns 3 to 78 of rows 1 to 22: h the Help Windows colours, b the title in the
  // Banner colours, s the shadow, . the screen as it was.
  const AttrLegend legend = {{PackColor(15, 2), 'h'}, {PackColor(15, 5), 'b'}, {0x08, 's'}, {0x07, '.'}};
  // The 13 cells of " Help Window " start at (79 - 13) / 2 = 33. The shadow is shifted one column
  // right and one row down: column 77 on rows 3 to 20, then row 21 from column 5 to 77. That is
  // why row 2 has no shadow at its right end.
  EXPECT_EQ(AttrPicture(seen, legend, 1, 22, 3, 78), Rows(R"(
............................................................................
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhbbbbbbbbbbbbbhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh..
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhs.
..sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss.
............................................................................
)"));
}

TEST(PopupLayout, SeventyCharacterLineStartsAtColumnTwo) {
  PopupWorld w(Program::kMenuEditor);
  const std::string wide(70, 'W');
  // One heading, one plain line and the last line, so each of the three ways to place a line is
  // met once.
  w.popup.text = {{wide, "left", "end"}, 1};
  const TextScreen seen = w.Shown();
  const PopupGeometry g = PopupLayout(w.popup.text, Program::kMenuEditor);
  // The text starts at (79 - 70) / 2 = 4.5, rounded to the even 4, and the border stands two
  // columns before it. The width counts the cells between the borders: 70 + 4 = 74.
  EXPECT_EQ(g.left, 2);
  EXPECT_EQ(g.width, 74);
  EXPECT_EQ(seen.ReadScreenText(g.top + 2, 4, 70), wide);
  EXPECT_EQ(seen.ReadScreenText(g.top + 3, 4, 4), "left");
  // The last line is centred even with a heading count of 1: (79 - 3) / 2 = 38.
  EXPECT_EQ(seen.ReadScreenText(g.top + 4, 38, 3), "end");
}

TEST(PopupLayout, SetupWindowsSitTwoRowsLowerAndCentreEveryLine) {
  const PopupText text{{"Unable to write", "ab", "", "Press any key"}, 2};
  const PopupGeometry menu = PopupLayout(text, Program::kMenuEditor);
  const PopupGeometry setup = PopupLayout(text, Program::kSetup);
  // Four lines give (22 - 4) / 2 + 1 = 10 for the setup program, and the menu editor's window
  // stands two rows higher.
  EXPECT_EQ(menu.top, 8);
  EXPECT_EQ(setup.top, 10);
  // An odd count: (22 - 15) / 2 + 1 is 4.5, which rounds to 4.
  const PopupText fifteen{std::vector<std::string>(15, "line")};
  EXPECT_EQ(PopupLayout(fifteen, Program::kSetup).top, 4);
  EXPECT_EQ(PopupLayout(fifteen, Program::kMenuEditor).top, 2);
  // The setup layout drops the heading count, as it centres each line anyway; the menu editor's
  // layout keeps it to know which lines to centre.
  EXPECT_EQ(menu.headings, 2);
  EXPECT_EQ(setup.headings, 0);
  PopupWorld w(Program::kSetup);
  w.popup.text = text;
  const TextScreen seen = w.Shown();
  EXPECT_EQ(seen.ReadScreenText(13, 40, 2), "ab") << "(81 - 2) / 2 rounds to 40";
  EXPECT_EQ(seen.At(10, setup.left).ch, 0xC9) << "double frame";
}

TEST(PopupLayout, NoLinesGiveAnEmptyBox) {
  // A heading count of 3 with no lines at all must give the same box as a count of 0.
  for (int headings : {0, 3}) {
    const PopupGeometry g = PopupLayout(PopupText{{}, headings}, Program::kMenuEditor);
    EXPECT_EQ(g.lines, 0);
    // The longest line counts as 0 characters, so what is left is the margin of 4 that also turns
    // 70 characters into a width of 74.
    EXPECT_EQ(g.width, 4);
    EXPECT_EQ(g.height, 2);
  }
}

TEST(PopupWindow, RestoresTheScreenExactly) {
  for (Program program : {Program::kMenuEditor, Program::kSetup}) {
    PopupWorld w(program);
    FillPattern(w.screen());
    const std::vector<Cell> before = Grid(w.screen());
    w.popup.kind = program == Program::kSetup ? WindowKind::kError : WindowKind::kHelp;
    // Column 8 has the widest explanation lines of the help screens, 70 characters, so the window
    // covers nearly the whole width of the screen.
    w.popup.text = ColumnHelpText(8);
    bool drawn = false;
    // A window that never opened would also leave the screen as it was. Comparing during the wait
    // proves that there was something to restore.
    w.console.Then([&] { drawn = Grid(w.screen()) != before; });
    w.console.Type("x");
    PopupWindow(w.app, w.popup);
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(Grid(w.screen()) == before);
  }
}

// Windows narrower than their title: the title stands outside the box and goes back too.
TEST(PopupWindow, RestoresTheTitleOfANarrowWindow) {
  // The titles take 13 or 14 cells with their spaces, while the box for "ok" is 2 + 4 + 2 = 8
  // cells wide with its borders and the empty one 6. A restore of the box alone would leave the
  // ends of the title behind.
  struct Case { Program program; WindowKind kind; PopupText text; };
  const Case cases[] = {
      {Program::kMenuEditor, WindowKind::kHelp, {}},  // the empty box F1 shows before any help
      {Program::kMenuEditor, WindowKind::kHelp, {{"ok"}}},
      {Program::kSetup, WindowKind::kHelp, {{"ok"}}},
      {Program::kSetup, WindowKind::kError, {{"ok"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "program " << static_cast<int>(c.program) << " kind "
                                    << static_cast<int>(c.kind) << " lines " << c.text.lines.size());
    PopupWorld w(c.program);
    FillPattern(w.screen());
    const std::vector<Cell> before = Grid(w.screen());
    w.popup.kind = c.kind;
    w.popup.text = c.text;
    std::string top_row;
    const PopupGeometry g = PopupLayout(c.text, c.program);
    // The title's row is read during the wait, because after the closing it holds the pattern
    // again.
    w.console.Then([&] { top_row = w.Row(g.top); });
    w.console.Type("x");
    PopupWindow(w.app, w.popup);
    EXPECT_NE(top_row.find(c.kind == WindowKind::kError ? " Error Window " : " Help Window "), std::string::npos);
    EXPECT_TRUE(Grid(w.screen()) == before);
  }
}

TEST(PopupWindow, KeysTypedBeforeTheWindowDoNotCloseIt) {
  for (Program program : {Program::kMenuEditor, Program::kSetup}) {
    PopupWorld w(program);
    // Early keys can wait in two places: a, b and c in the program's own keyboard buffer, d and e
    // at the terminal. A key left over in either would close the window before the script reaches
    // its check.
    w.platform.keyboard.StuffKeys(DecodeKeyBytes("abc"));
    w.console.TypeAhead({Plain('d'), Plain('e')});
    w.console.WaitForInput();  // d and e are now waiting at the terminal
    w.popup.text = {{"notice"}};
    bool open_at_key = false;
    w.console.Then([&] {
      for (int r = 1; r <= kScreenRows; ++r) open_at_key |= w.screen().RowBytes(r).find("notice") != std::string::npos;
    });
    w.console.Type("x");
    PopupWindow(w.app, w.popup);
    EXPECT_TRUE(open_at_key);
    // The x was taken, so none of the five earlier keys closed the window in its place.
    EXPECT_TRUE(w.console.ScriptDone());
  }
}

TEST(PopupWindow, ShiftAloneClosesAMenuEditorWindowOnly) {
  PopupWorld menu(Program::kMenuEditor);
  menu.console.shift = true;
  menu.popup.text = {{"notice"}};
  PopupWindow(menu.app, menu.popup);  // no key in the script: a wait would throw
  SUCCEED();

  PopupWorld setup(Program::kSetup);
  setup.console.shift = true;
  setup.popup.text = {{"notice"}};
  // The pause makes the window wait for a while with Shift held and no key typed. Had Shift closed
  // it, the x would remain in the script and ScriptDone would be false.
  setup.console.Pause(1);
  setup.console.Type("x");
  PopupWindow(setup.app, setup.popup);
  EXPECT_TRUE(setup.console.ScriptDone()) << "only a key closes the setup program's window";
}

TEST(PopupWindow, SetupOpensNoWindowWithinAFifthOfASecondOfTheLastClosing) {
  PopupWorld w(Program::kSetup);
  w.popup.text = {{"help"}};
  w.console.Type("x");
  PopupWindow(w.app, w.popup);
  // Closing clears the kind, so it has to be set again before the next window.
  EXPECT_EQ(w.popup.kind, WindowKind::kNone);
  w.popup.kind = WindowKind::kHelp;
  PopupWindow(w.app, w.popup);  // at once: no key needed, nothing drawn
  // One line puts the top border at (22 - 1) / 2 + 1 = 11.5, rounded to the even 12, and column 38
  // lies within that edge. A blank there shows that the first window was removed and no second one
  // drawn.
  EXPECT_EQ(w.screen().At(12, 38).ch, ' ');
  w.console.WaitTicks(5);  // about 0.27 s
  w.console.Type("y");
  PopupWindow(w.app, w.popup);
  EXPECT_TRUE(w.console.ScriptDone());
}

TEST(PopupWindow, ErrorWindowTitleAndColours) {
  PopupWorld w(Program::kSetup);
  w.popup.kind = WindowKind::kError;
  w.popup.text = {{"Unable to write the setup information to disk.",
                   "Please make sure that your disk is not write protected.", "",
                   "Press any key to return to the Menu..."}};
  const TextScreen seen = w.Shown();
  // 55-character longest line: inner width 59, columns 10 to 70, rows 10 to 16;
  // every line centred by (81 - length) / 2.
  EXPECT_EQ(Picture(seen, 10, 16), Rows(R"(
         ╔══════════════════════ Error Window ═══════════════════════╗
         ║                                                           ║
         ║       Unable to write the setup information to disk.      ║
         ║  Please make sure that your disk is not write protected.  ║
         ║                                                           ║
         ║           Press any key to return to the Menu...          ║
         ╚═══════════════════════════════════════════════════════════╝
)"));
  // Row 10 at column 40 lies in the title and row 13 at column 40 in the second text line: in an
  // error window both have the same colours.
  EXPECT_EQ(seen.At(10, 40).attr, PackColor(15, 4));
  EXPECT_EQ(seen.At(13, 40).attr, PackColor(15, 4));
}

TEST(PopupWindow, HelpHidesTheFieldCursorAndShowsItAgain) {
  PopupWorld w(Program::kMenuEditor);
  w.app.field_cursor = {true, 5, 10};
  w.screen().cursor.visible = true;
  // Both start as true, so the checks for false below also fail if the window never waited and the
  // callback never ran.
  bool active_during = true, visible_during = true;
  w.console.Then([&] {
    active_during = w.app.field_cursor.active;
    visible_during = w.screen().cursor.visible;
  });
  w.console.Type("x");
  w.popup.text = ColumnHelpText(2);
  PopupWindow(w.app, w.popup);
  EXPECT_FALSE(active_during);
  EXPECT_FALSE(visible_during);
  EXPECT_TRUE(w.app.field_cursor.active);
  EXPECT_TRUE(w.screen().cursor.visible);
}

// Every help screen: title, the padded explanation lines, the keys section.
struct HelpCase {
  // 1 to 8 are passed to ColumnHelpText; 0 stands for the script editor's help, which comes from a
  // function of its own.
  int column;
  const char* title;
  // The third line of the help, lines[2], written here without its trailing spaces; line6 is
  // lines[5] in the same way.
  const char* line3;
  const char* line6;
  // The length to which the explanation lines are filled with spaces. Centring lines of equal
  // length keeps their left edges under each other.
  size_t padded;
  // True where the keys section is headed "SELECTION KEYS:" instead of "EDITING KEYS:".
  bool selection;
};

const HelpCase kHelpCases[] = {
    {1, "SELECTION TITLE", "Type up to 25 characters identifying your Menu or Program name.",
     "Example:  Word Perfect Version 5.0", 63, false},
    {2, "PASSWORD", "Type an optional password of up to 8 characters for this program.", "Example:  HX47QB2M", 65,
     false},
    {3, "MENU / PROGRAM SELECTION", "HiLite 'Menu' if this selection will call a sub-menu...",
     "HiLite 'Program' if this selection will run a program or Script.", 64, true},
    {4, "DRIVE", "Enter the letter of the Disk Drive where your program is located.",
     "Example:  C tells the menu that your program is on Disk Drive C.", 65, false},
    {5, "DIRECTORY", "Enter the directory name where your program is located.",
     "Example:  \\LOTUS tells the menu to switch to the \\LOTUS directory.", 66, false},
    {6, "COMMAND", "Enter the command which this menu choice will run.  To run any",
     "Example: To run a 'PRINTER' batch file, type  PRINTER.BAT .", 62, false},
    {7, "PARAMETER PASSING", "HiLite 'Yes' to enter additional parameters when this menu is chosen.",
     "Example: COPY <PARAMETER>  or  WP <PARAMETERS>", 69, true},
    {8, "RETURN TO MAIN MENU AFTER A PROGRAM IS RUN", "HiLite 'Yes' to return to the Main Menu after a program is run.",
     "Note: A default setting of Yes or No can be chosen from Program Setup.", 70, true},
    {0, "SCRIPT EDITOR", "Scripts are entered in the same way as a DOS Batch file.",
     "Ex.:  Line A. cd \\  B. wp my.doc  C. backup my.doc b:  D. dir b:", 65, false},
};

TEST(HelpTexts, EveryScreenHasItsTitleLinesAndKeys) {
  for (const HelpCase& c : kHelpCases) {
    SCOPED_TRACE(c.title);
    const PopupText help = c.column == 0 ? ScriptEditorHelpText() : ColumnHelpText(c.column);
    EXPECT_EQ(help.headings, 6);
    const std::vector<std::string>& t = help.lines;
    // An assertion that stops the test, since the lines below index up to 15 and would read past
    // the end of a shorter help.
    ASSERT_EQ(t.size(), 16u);
    EXPECT_EQ(t[0], c.title);
    EXPECT_EQ(t[1], "");
    EXPECT_EQ(t[2], Pad(c.line3, c.padded));
    EXPECT_EQ(t[5], Pad(c.line6, c.padded));
    // The second and third explanation lines may be missing, and an empty one is not padded:
    // column 5 has text in lines[3] and an empty lines[4].
    for (size_t k : {3u, 4u}) {
      if (!t[k].empty()) {
        EXPECT_EQ(t[k].size(), c.padded);
      }
    }
    EXPECT_EQ(t[6], "");
    EXPECT_EQ(t[7], c.selection ? "SELECTION KEYS:" : "EDITING KEYS:");
    EXPECT_EQ(t[13], "Escape           - Exits to previous screen & asks to Save Changes.");
    EXPECT_EQ(t[14], "");
    EXPECT_EQ(t[15], "Press any key to continue.");
  }
  EXPECT_EQ(ColumnHelpText(3).lines[9], "'M' / 'P'        - Selects either 'Menu' or 'Program'. ");
  EXPECT_EQ(ColumnHelpText(7).lines[10], "Space Bar        - Toggles between 'Yes' and 'No'.");
  EXPECT_EQ(ColumnHelpText(8).lines[12], "                   from field to field.");
  EXPECT_EQ(ColumnHelpText(4).lines[12], "Ctrl D / Ctrl R  - Deletes / Restores the contents of a field.");
  // The 46 characters of text are followed by 20 spaces, which makes the 66 that the table gives
  // for column 5.
  EXPECT_EQ(ColumnHelpText(5).lines[3], "Remember to use the included '\\' if necessary.                    ");
  EXPECT_EQ(ColumnHelpText(5).lines[4], "");
  EXPECT_EQ(ColumnHelpText(4).lines[4], "If you enter a period, any current drive will be used.           ");
}

TEST(ShowHelp, ComposesForTheFieldAndKeepsTheLastWindowOtherwise) {
  PopupWorld w(Program::kMenuEditor);
  int column = 2;
  std::vector<std::string> shown;
  // Row 4 holds the title of a 16-line help, whose top is row 2. The four-line notice opens at row
  // 8, below this row, so for the two later windows the capture only counts that they opened and
  // waited.
  auto capture = [&] { shown.push_back(w.screen().ReadScreenText(4, 1, 80)); };
  w.console.Then(capture);
  w.console.Type("x");
  ShowHelp(w.app, w.popup, HelpContext{true, false, 0}, column);
  // A notice without headings centres only its last line.
  w.popup.text = {{"first", "second", "", "last"}};
  w.console.Then(capture);
  w.console.Type("x");
  PopupWindow(w.app, w.popup);
  // F1 at a Yes/No prompt: no field is active, the last window comes again.
  w.console.Then(capture);
  w.console.Type("x");
  ShowHelp(w.app, w.popup, HelpContext{false, false, 0}, column);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_NE(shown[0].find("PASSWORD"), std::string::npos);
  EXPECT_EQ(column, 2);
  const PopupGeometry g = PopupLayout(w.popup.text, Program::kMenuEditor);
  EXPECT_EQ(w.popup.text.lines[0], "first");
  // The notice replaced the help's text and its six headings. The F1 without an active field left
  // both alone, otherwise the PASSWORD help would be back here.
  EXPECT_EQ(g.headings, 0);

  // The notice drawn with its lines at the left, last line centred.
  TextScreen seen;
  w.console.Then([&] { seen = w.screen(); });
  w.console.Type("x");
  ShowHelp(w.app, w.popup, HelpContext{false, false, 0}, column);
  EXPECT_EQ(seen.ReadScreenText(g.top + 2, g.left + 2, 6), "first ");
  EXPECT_EQ(seen.ReadScreenText(g.top + 5, 38, 4), "last");
}

TEST(ShowHelp, ScriptEditorTakesItsOwnTextAndSetsTheColumnToCommand) {
  PopupWorld w(Program::kMenuEditor);
  int column = 1;
  w.console.Type("x");
  ShowHelp(w.app, w.popup, HelpContext{true, false, 3}, column);
  EXPECT_EQ(w.popup.text.lines[0], "SCRIPT EDITOR");
  // The script editor's help changes the caller's column, passed by reference, from 1 to 6, the
  // column of the COMMAND help.
  EXPECT_EQ(column, 6);
  // Set by hand because the call above left 6 behind; with 0 as the last value of the context, the
  // text follows this column again.
  column = 3;
  w.console.Type("x");
  ShowHelp(w.app, w.popup, HelpContext{true, false, 0}, column);
  EXPECT_EQ(w.popup.text.lines[0], "MENU / PROGRAM SELECTION");
  EXPECT_EQ(w.popup.text.lines[7], "SELECTION KEYS:");
}

}  // namespace
}  // namespace tarvo::test
