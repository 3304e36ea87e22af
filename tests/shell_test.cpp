/*
 * Runs the whole shell against a scripted console and a real temporary directory that holds the
 * sample menus, then checks the screen, the commands it would start, the files it leaves and the
 * log. A test first arranges the files and options, then queues keys, pauses and checks in the
 * order they are to happen, and last calls Run, which plays them. Nothing queued happens before
 * Run, so a check in the middle has to be queued as well, while a check after Run sees the final
 * state. Commands are recorded rather than executed unless a test installs its own handler. Most
 * expected screens depend on the sample tree and the fixed clock set in ShellWorld.
 */
#include "shell/shell.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "formats/setup_file.h"
#include "shell/sample_tree.h"
#include "shell/shell_rules.h"
#include "support/forwarding_file_system.h"
#include "support/headless.h"
#include "support/invalid_setups.h"
#include "support/screen_picture.h"

namespace tarvo::test {
namespace {

// Nothing needs to exist at these paths: the tests only compare them with what the shell asks to
// start.
const std::string kEditor3 = "/opt/tarvo/bin/tarvo3";
const std::string kEditor2 = "/opt/tarvo/bin/tarvo2";
const std::string kOwnPath = "/opt/tarvo/bin/tarvo";

// The shell on the sample tree, with TARVO.EXE beside it.
struct ShellWorld {
  // The world's clock begins at 9:05:30 on 5 January 1990, the time and date the banner test
  // expects.
  explicit ShellWorld(ConsoleOptions console_options = {}) : w({1990, 1, 5, 9, 5, 30, 0}, 7, console_options) {
    EXPECT_EQ(WriteSampleTree(w.dir.path()), SampleTreeOutcome::kWritten);
    // Its being there is what counts, not its content: with it an editor takes the shell's place
    // and Run returns the path to start; tests that remove it get the editor as a child command.
    w.dir.Write("TARVO.EXE", "");
    options.menu_editor_path = kEditor3;
    options.setup_path = kEditor2;
    // This callback keeps the address of the object, which is why ShellWorld cannot be copied.
    options.remember_menu = [this](const std::string& menu) { remembered.push_back(menu); };
    options.own_path = kOwnPath;
    options.user = "kiosk";
    // A kiosk user: the menus are not theirs to write (tests may run as root).
    options.user_may_write = [](const std::string&) { return false; };
  }
  ShellWorld(const ShellWorld&) = delete;

  // Runs the shell until it ends or the script has no more keys.
  std::optional<ProgramEnded> Run() {
    // An empty result means the script ran out while the shell was still waiting for a key; a
    // value means the shell ended, with its status, message and the program to start next.
    return test::RunUntilEnded([this] { RunShell(w.platform, log, options); });
  }

  // Rewrites the whole file from the sample setup plus the change, so a second call drops what the
  // first one changed. Call it before Run, since the shell reads the setup at its start.
  void SetSetup(const std::function<void(SetupRecord&)>& change) {
    SetupRecord setup = SampleSetup();
    change(setup);
    w.dir.Write("tarvo.cfg", PackSetupRecord(setup, DefaultColors(7)));
  }

  // One line for each command, in the order they were started, with the directory it runs in after
  // " @".
  std::string Commands() const {
    std::string all;
    for (const auto& c : w.console.commands) all += c.command + " @" + c.directory + "\n";
    return all;
  }
  // Checks made when the script reaches this point, while the shell runs.
  void Check(std::function<void()> check) { w.console.Then(std::move(check)); }
  void Keys(const std::string& keys) {
    // Each character is a key press of its own that arrives when the shell waits for it. TypeAhead
    // differs: its keys lie ready together, and the shell may drop some of them.
    for (char k : keys) w.console.Type(std::string(1, k));
  }
  std::string Work() const { return w.dir.path() + "/WORK"; }
  bool ScreenHas(const std::string& utf8) { return w.ScreenText().find(utf8) != std::string::npos; }
  // At a password prompt: typed shows as stars only, never in clear; more and
  // Enter make it wrong, and the notice says so. nothing_done then checks what
  // the refused password must not have started.
  void TypeWrongPassword(const std::string& typed, const std::string& more, std::function<void()> nothing_done) {
    // For example "bo" and then "x" makes "box" where BOSS is stored. Choose typed so that it
    // appears nowhere else on the screen, or the check that it is hidden fails.
    Keys(typed);
    // typed is copied because this runs later, inside Run, when the method has long returned. For
    // the same reason whatever nothing_done refers to must live until Run is over.
    Check([this, typed] {
      EXPECT_TRUE(ScreenHas("Password: " + std::string(typed.size(), '*')));
      EXPECT_FALSE(ScreenHas(typed));
    });
    Keys(more + "\r");
    Check([this, nothing_done] {
      EXPECT_TRUE(ScreenHas("Wrong password."));
      nothing_done();
    });
  }

  test::World w;
  RecordingSystemLog log;
  ShellOptions options;
  std::vector<std::string> remembered;
};

// A row of the menu window of the sample main menu (columns 23 to 57).
std::string WindowRow(const std::string& inside) { return Blanks(22) + "║" + inside + "║" + Blanks(23); }

TEST(ShellScreen, MainMenuOfTheSampleTree) {
  ShellWorld s;
  // With no keys queued the shell draws its first screen and the script is over.
  s.Run();
  test::World& w = s.w;
  // Time format 1 at 9:05:30 (even second: the colon blinks off), date format 1.
  EXPECT_EQ(w.Row(1), "╔═══ 9 05 am " + Repeat("═", 39) + "═══════════ 01-05-1990 ════╗");
  EXPECT_EQ(w.Row(2), "║" + Blanks(30) + "TARVO SAMPLE MENUS" + Blanks(30) + "║");
  EXPECT_EQ(w.Row(3), "╚" + Repeat("═", 78) + "╝");
  EXPECT_EQ(w.Row(9), Blanks(80));
  EXPECT_EQ(w.Row(10), Blanks(22) + "╔" + Repeat("═", 33) + "╗" + Blanks(23));
  EXPECT_EQ(w.Row(11), WindowRow(Blanks(12) + "Main Menu" + Blanks(12)));
  EXPECT_EQ(w.Row(12), Blanks(22) + "╟" + Repeat("─", 33) + "╢" + Blanks(23));
  EXPECT_EQ(w.Row(13), WindowRow("  A  Tools" + Blanks(20) + " ► "));
  EXPECT_EQ(w.Row(14), WindowRow("  B  List the files" + Blanks(11) + "   "));
  EXPECT_EQ(w.Row(15), WindowRow("  C  Date and files (script)" + Blanks(2) + "   "));
  EXPECT_EQ(w.Row(16), WindowRow("  D  Guarded: note the date" + Blanks(3) + "   "));
  EXPECT_EQ(w.Row(17), Blanks(22) + "╚" + Repeat("═", 33) + "╝" + Blanks(23));
  EXPECT_EQ(w.Row(25),
            Blanks(1) + "A-T ↑↓←→ Enter: Choose   F1: Help   Esc: Leave   F2: Setup   F3: Change Menus" + Blanks(2));

  const TextScreen& screen = w.screen();
  // In an attribute the high digit is the background and the low digit the text colour. The menu's
  // 0x1F is bright white on blue; swapped, white as a background loses its brightness, which gives
  // 0x71 for the highlight.
  EXPECT_EQ(screen.At(2, 40).attr, 0x5F) << "banner: hi white on magenta";
  EXPECT_EQ(screen.At(25, 1).attr, 0x5F);
  EXPECT_EQ(screen.At(6, 1).attr, 0x7F) << "desktop";
  EXPECT_EQ(screen.At(13, 24).attr, 0x71) << "the highlight: the menu colours swapped";
  EXPECT_EQ(screen.At(13, 56).attr, 0x71);
  EXPECT_EQ(screen.At(14, 24).attr, 0x1F) << "menu window: hi white on blue";
  EXPECT_EQ(screen.At(10, 23).attr, 0x1F);
  // The window covers rows 10 to 17 and columns 23 to 57. Its shadow lies one row below and starts
  // one row down on the right, so row 11 is dark in column 58 while row 10 still shows the
  // desktop.
  EXPECT_EQ(screen.At(18, 24).attr, 0x08) << "shadow below";
  EXPECT_EQ(screen.At(11, 58).attr, 0x08) << "shadow right";
  EXPECT_EQ(screen.At(10, 58).attr, 0x7F);
  EXPECT_FALSE(screen.cursor.visible);
}

TEST(ShellScreen, ArrowsMoveTheHighlightRoundTheTitledChoices) {
  ShellWorld s;
  s.w.console.PressExtended(scan::kUp);  // from A round to D
  s.Check([&] {
    EXPECT_EQ(s.w.screen().At(16, 24).attr, 0x71);
    EXPECT_EQ(s.w.screen().At(13, 24).attr, 0x1F);
  });
  // From D the first Down goes round to A and the second to B, so row 14 ends up highlighted and
  // D's row 16 is plain again.
  s.w.console.PressExtended(scan::kDown);
  s.w.console.PressExtended(scan::kDown);
  s.Run();
  EXPECT_EQ(s.w.screen().At(14, 24).attr, 0x71);
  EXPECT_EQ(s.w.screen().At(16, 24).attr, 0x1F);
}

// A main menu of twenty program choices, "Choice A" to "Choice T".
MenuChoices TwentyChoices() {
  // n counts from 1 for ChoiceLetter, while the array counts from 0.
  MenuChoices menu;
  for (int n = 1; n <= kChoicesPerMenu; ++n) {
    menu[static_cast<size_t>(n - 1)].title = std::string("Choice ") + ChoiceLetter(n);
    menu[static_cast<size_t>(n - 1)].kind = "P";
    // The command must not be empty: a program choice without one does nothing, and the redraw
    // test below relies on Enter running it.
    menu[static_cast<size_t>(n - 1)].command = "true";
  }
  return menu;
}

TEST(ShellScreen, TwentyChoicesStandInTwoColumns) {
  ShellWorld s;
  ASSERT_TRUE(SaveMenuFile(s.w.files, "MAINMENU", TwentyChoices()));
  for (int i = 0; i < 10; ++i) s.w.console.PressExtended(scan::kDown);
  s.Run();
  // One column's part of a row is 33 wide: 13 for the blanks, letter and title, 17 to fill up, and
  // 3 for the place of the sub-menu arrow. The inside begins in column 8, so the second half
  // begins in column 8 + 33 = 41.
  auto item = [](char letter) { return std::string("  ") + letter + "  Choice " + letter + Blanks(17) + "   "; };
  EXPECT_EQ(s.w.Row(7), Blanks(6) + "╔" + Repeat("═", 66) + "╗" + Blanks(6));
  EXPECT_EQ(s.w.Row(10), Blanks(6) + "║" + item('A') + item('K') + "║" + Blanks(6));
  EXPECT_EQ(s.w.Row(19), Blanks(6) + "║" + item('J') + item('T') + "║" + Blanks(6));
  EXPECT_EQ(s.w.Row(20), Blanks(6) + "╚" + Repeat("═", 66) + "╝" + Blanks(6));
  EXPECT_EQ(s.w.screen().At(10, 41).attr, 0x71) << "ten steps down: K, at the top of the second column";
  EXPECT_EQ(s.w.screen().At(10, 8).attr, 0x1F);
}

TEST(ShellScreen, LeftAndRightGoBetweenTheColumns) {
  ShellWorld s;
  ASSERT_TRUE(SaveMenuFile(s.w.files, "MAINMENU", TwentyChoices()));
  auto highlighted = [&](int row, int column) { return s.w.screen().At(row, column).attr == 0x71; };
  s.w.console.PressExtended(scan::kDown);
  s.w.console.PressExtended(scan::kRight);  // B to L
  s.Check([&] { EXPECT_TRUE(highlighted(11, 41)); });
  // There is no third column, so L stays highlighted instead of the move going round to B.
  s.w.console.PressExtended(scan::kRight);  // nothing further right
  s.Check([&] {
    EXPECT_TRUE(highlighted(11, 41));
    EXPECT_FALSE(highlighted(11, 8));
  });
  s.w.console.PressExtended(scan::kLeft);
  s.Run();
  EXPECT_TRUE(highlighted(11, 8)) << "back on B";
  EXPECT_FALSE(highlighted(11, 41));
  EXPECT_TRUE(s.w.console.commands.empty());
}

// Every cell's character and colour, and the cursor.
std::string GridAndCursor(const TextScreen& screen) {
  // Two bytes for each cell, row by row, and then the cursor's row and column. Making one string
  // of it lets a single comparison cover the whole screen; whether the cursor is visible is not
  // part of it.
  std::string grid;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenColumns; ++c) {
      const Cell cell = screen.At(r, c);
      grid += {static_cast<char>(cell.ch), static_cast<char>(cell.attr)};
    }
  return grid + std::to_string(screen.cursor.row) + "," + std::to_string(screen.cursor.column);
}

// A move recolours only the rows the highlight leaves and comes to: after any
// run of moves the screen is the one a whole redraw with that highlight shows
// (Enter runs the program, after which the menu is drawn again).
TEST(ShellScreen, AfterMovesTheScreenIsTheOneAWholeRedrawShows) {
  // Besides single steps the runs go round the ends, jump with End and Home, and cross between the
  // columns, since each of these leaves and reaches rows that are not neighbours.
  const std::vector<std::vector<uint8_t>> runs = {
      {scan::kDown},
      {scan::kUp},  // round from A to T
      {scan::kDown, scan::kDown, scan::kUp},
      {scan::kEnd, scan::kHome, scan::kDown},
      {scan::kRight, scan::kDown, scan::kLeft},
      {scan::kDown, scan::kDown, scan::kDown, scan::kRight, scan::kRight, scan::kUp},
  };
  // Screen reader mode is run too because there the ">" mark has to move along with the colours.
  for (const bool screen_reader : {false, true})
    for (size_t run = 0; run < runs.size(); ++run) {
      SCOPED_TRACE((screen_reader ? "screen reader, run " : "run ") + std::to_string(run));
      ShellWorld s(ConsoleOptions{true, screen_reader});
      ASSERT_TRUE(SaveMenuFile(s.w.files, "MAINMENU", TwentyChoices()));
      for (const uint8_t key : runs[run]) s.w.console.PressExtended(key);
      std::string moved;
      // Taken after the last move and before Enter, while the screen is still the one built up by
      // recolouring.
      s.Check([&] { moved = GridAndCursor(s.w.screen()); });
      s.Keys("\r");
      s.Check([&] {
        // Without this the test could pass for nothing: if Enter ran no program, the menu was not
        // redrawn and the screen would be compared with itself. The ASSERT leaves only this step,
        // not the test.
        ASSERT_EQ(s.w.console.commands.size(), 1u) << "the highlighted program ran and the menu came back";
        EXPECT_EQ(GridAndCursor(s.w.screen()), moved);
      });
      s.Run();
    }
}

TEST(ShellScreen, F1ShowsTheKeysUntilAKey) {
  ShellWorld s;
  std::string before;
  s.Check([&] { before = s.w.ScreenText(); });
  s.w.console.PressExtended(scan::kF1);
  s.Check([&] {
    for (const char* line : {"A-T            Runs or opens that choice", "F2             Starts the program setup",
                             "F3             Starts the menu changes editor here",
                             "Press any key to return to the menu"})
      EXPECT_TRUE(s.ScreenHas(line)) << line;
  });
  s.w.console.Type("b");  // closes the window only: nothing runs
  s.Run();
  EXPECT_EQ(s.w.ScreenText(), before);
  EXPECT_TRUE(s.w.console.commands.empty());
}

// A deletion of choice A killed after A.VAR went aside, before the menu was saved.
TEST(ShellStart, AnInterruptedDeleteIsUndoneAndTold) {
  ShellWorld s;
  const std::string sub_menu = s.w.dir.Read("A.VAR");
  // The file has to lie under the name that the "aside" line of the record below gives, for the
  // start to find it and move it back.
  std::filesystem::rename(s.w.dir.path() + "/A.VAR", s.w.dir.path() + "/.tarvo-aside-A.VAR");
  s.w.dir.Write(".tarvo-change",
                "tarvo tree change 1\nwhat\tdeletion of choice A in MAINMENU.VAR\nmenu\tMAINMENU.VAR\n"
                "after\tnone\naside\tA.VAR\t.tarvo-aside-A.VAR\nend\n");
  s.w.dir.Write(".tarvo-x1Y2z3", "a temporary file of a killed save");
  // The notice is up before the first key, so the repair belongs to the start and not to opening
  // the menu.
  s.Check([&] {
    EXPECT_TRUE(s.ScreenHas("The interrupted deletion of choice A in MAINMENU.VAR was undone")) << s.w.ScreenText();
  });
  s.Keys(" ");
  s.Check([&] { EXPECT_FALSE(s.ScreenHas("interrupted")) << "a key closes the notice"; });
  s.Run();
  EXPECT_EQ(s.w.dir.Read("A.VAR"), sub_menu);
  // The sample tree has no names with a leading dot, so this catches the change record, the file
  // set aside and the temporary file alike.
  for (const std::string& name : s.w.dir.Files()) EXPECT_NE(name[0], '.') << name << " is left";
}

// Temporary files left behind by a killed save are looked for (a whole
// directory's reading) only once the first menu shows; then they go, unannounced.
TEST(ShellStart, TemporaryFilesLeftBehindAreLookedForAfterTheFirstScreen) {
  ShellWorld s;
  s.w.dir.Write(".tarvo-x1Y2z3", "a temporary file of a killed save");
  // Passes everything on to the world's files and keeps the screen text from the moment the
  // directory is first listed.
  FirstListingWatch files(s.w.files, [&] { return s.w.ScreenText(); });
  // The shell has to run on a platform made with the watching files; s.Run would use the world's
  // own and the watch would see nothing.
  Platform platform(s.w.console, files);
  s.Check([&] { EXPECT_FALSE(s.w.dir.Has(".tarvo-x1Y2z3")) << "not removed before the first key"; });
  RunUntilEnded([&] { RunShell(platform, s.log, s.options); });
  EXPECT_NE(files.first_look.find("Main Menu"), std::string::npos) << "looked for before the menu was shown:\n"
                                                                    << files.first_look;
  EXPECT_FALSE(s.ScreenHas("temporary file")) << s.w.ScreenText();
}

TEST(ShellMenus, SubMenuWithoutItsFileIsEmptyAndNothingIsWritten) {
  ShellWorld s;
  std::filesystem::remove(s.w.dir.path() + "/A.VAR");
  s.w.console.Type("a");
  // Enter on a menu without choices has nothing to act on and must not start anything.
  s.w.console.Type("\r");
  s.Run();
  EXPECT_EQ(s.w.Row(14), WindowRow("  This menu has no choices yet." + Blanks(2)));
  EXPECT_FALSE(s.w.dir.Has("A.VAR"));
  EXPECT_TRUE(s.w.console.commands.empty());
}

TEST(ShellMenus, LetterOpensTheSubMenuAndEscapeGoesBack) {
  ShellWorld s;
  s.w.console.Type("a");
  s.Check([&] {
    EXPECT_EQ(s.w.Row(11), WindowRow(Blanks(14) + "Tools" + Blanks(14)));
    EXPECT_EQ(s.w.Row(13), WindowRow("  A  Write the date to a file" + Blanks(1) + "   "));
    EXPECT_EQ(s.w.Row(15), WindowRow("  C  More tools" + Blanks(15) + " ► "));
    EXPECT_EQ(s.w.Row(16), Blanks(22) + "╚" + Repeat("═", 33) + "╝" + Blanks(23));
    EXPECT_EQ(s.w.Row(25),
              Blanks(2) + "A-T ↑↓←→ Enter: Choose   F1: Help   Esc: Back   F2: Setup   F3: Change Menus" + Blanks(2));
  });
  s.w.console.Type("c");
  s.Check([&] { EXPECT_EQ(s.w.Row(12), WindowRow(Blanks(11) + "More tools" + Blanks(12))); });
  // Two steps back, from More tools to Tools and from Tools to the main menu. One more Esc would
  // leave the shell.
  s.w.console.Type("\x1b");
  s.w.console.Type("\x1b");
  s.Run();
  EXPECT_EQ(s.w.Row(11), WindowRow(Blanks(12) + "Main Menu" + Blanks(12)));
  EXPECT_EQ(s.w.screen().At(13, 24).attr, 0x71) << "the highlight is back on the choice that was opened";
  EXPECT_TRUE(s.w.console.commands.empty());
}

// The sample menu ends at D, so "q" gives the one beep and leaves the highlight on A; Down then
// goes to B, which Enter runs. B names no directory below the menus, so it runs in the menu
// directory itself.
TEST(ShellMenus, EnterRunsTheHighlightedChoiceAndUnusedLettersBeep) {
  ShellWorld s;
  s.w.console.Type("q");
  s.w.console.PressExtended(scan::kDown);
  s.w.console.Type("\r");
  s.Run();
  EXPECT_EQ(s.w.console.beeps, 1);
  EXPECT_EQ(s.Commands(), "ls -l|less @" + s.w.dir.path() + "\n");
}

TEST(ShellEditors, MenuEditorStartsOnTheMenuShownWithItsKeysAndTitles) {
  struct Case {
    std::string keys;
    std::string kbd;
    std::optional<std::string> tmp;
    std::string menu;
  };
  const std::vector<Case> cases = {
      {"", "3\xAF", std::nullopt, "MAINMENU"},
      {"a", "3A\xAF", "Tools\r\n", "A"},
      {"ac", "3AC\xAF", "Tools\r\nMore tools\r\n", "AC"},
  };
  for (const Case& c : cases) {
    ShellWorld s;
    for (char k : c.keys) s.w.console.Type(std::string(1, k));
    s.w.console.PressExtended(scan::kF3);
    std::optional<ProgramEnded> ended = s.Run();
    ASSERT_TRUE(ended) << c.keys;
    EXPECT_EQ(ended->exec_path, kEditor3);
    EXPECT_EQ(s.w.dir.Read("tarvo.kbd"), c.kbd);
    EXPECT_EQ(s.w.dir.Has("tarvo.tmp"), c.tmp.has_value());
    if (c.tmp) {
      EXPECT_EQ(s.w.dir.Read("tarvo.tmp"), *c.tmp);
    }
    // The shell is about to be replaced, so it gives away the name of its menu once, to be found
    // again when it is started after the editor.
    EXPECT_EQ(s.remembered, std::vector<std::string>{c.menu});
  }
}

// F2 is pressed inside Tools on purpose: the setup belongs to no menu, so neither a path nor
// titles go along.
TEST(ShellEditors, SetupStartsWithItsKeyAlone) {
  ShellWorld s;
  s.w.console.Type("a");
  s.w.console.PressExtended(scan::kF2);
  std::optional<ProgramEnded> ended = s.Run();
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->exec_path, kEditor2);
  EXPECT_EQ(s.w.dir.Read("tarvo.kbd"), "2");
  EXPECT_FALSE(s.w.dir.Has("tarvo.tmp"));
}

TEST(ShellEditors, ModifyPasswordGuardsBothEditors) {
  ShellWorld s;
  // One password covers F3 and F2. It is refused once and then typed in small letters, which match
  // the stored capitals.
  s.SetSetup([](SetupRecord& r) { r.modify_password = "BOSS"; });
  s.w.console.PressExtended(scan::kF3);
  s.TypeWrongPassword("bo", "x", [&] { EXPECT_FALSE(s.w.dir.Has("tarvo.kbd")); });
  s.w.console.Type(" ");  // dismisses the notice
  s.w.console.PressExtended(scan::kF2);
  s.Keys("boss\r");
  std::optional<ProgramEnded> ended = s.Run();
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->exec_path, kEditor2);
}

TEST(ShellEditors, WithoutTarvoExeTheEditorRunsAsAChildAndTheSameMenuShowsAgain) {
  ShellWorld s;
  std::filesystem::remove(s.w.dir.path() + "/TARVO.EXE");
  // The editor as the shell sees it: it takes its keys, renames choice B of
  // the menu it was started on, and ends without starting anything.
  std::string keys_given, hand_over_given;
  // The handler stands in for the child and runs while the shell waits for it, so the files it
  // reads are exactly those the shell had ready at the start of the editor.
  s.w.console.command_handler = [&](const HeadlessConsole::Command&) {
    keys_given = s.w.dir.Read("tarvo.kbd");
    hand_over_given = s.w.dir.Read("tarvo.tmp");
    std::filesystem::remove(s.w.dir.path() + "/tarvo.kbd");
    MenuChoices tools = SampleToolsMenu();
    tools[1].title = "Notes, renamed";
    EXPECT_TRUE(SaveMenuFile(s.w.files, "A", tools));
    return 0;
  };
  s.Keys("a");
  s.w.console.PressExtended(scan::kDown);
  // The highlight is on B when the editor starts; after the child ends, the checks below expect
  // the same menu and the same row.
  s.w.console.PressExtended(scan::kF3);
  EXPECT_FALSE(s.Run()) << "the shell goes on";
  EXPECT_EQ(s.Commands(), "exec '" + kEditor3 + "' @" + s.w.dir.path() + "\n");
  EXPECT_EQ(keys_given, "3A\xAF");
  EXPECT_EQ(hand_over_given, "Tools\r\n");
  EXPECT_EQ(s.w.Row(11), WindowRow(Blanks(14) + "Tools" + Blanks(14))) << "the same menu";
  EXPECT_EQ(s.w.Row(14), WindowRow("  B  Notes, renamed" + Blanks(11) + "   ")) << "as the editor left it";
  EXPECT_EQ(s.w.screen().At(14, 24).attr, 0x71) << "the highlight where it was";
  // The shell stayed alive and knows its menu itself, so nothing had to be remembered for a later
  // start.
  EXPECT_TRUE(s.remembered.empty());
}

TEST(ShellEditors, AfterAChildEditorTheSetupIsReadAgainAndLeftoverKeysGo) {
  ShellWorld s;
  std::filesystem::remove(s.w.dir.path() + "/TARVO.EXE");
  // An editor that ended before it read its keys (it leaves tarvo.kbd), after
  // the setup got a new banner and the sub-menu the shell was on was deleted.
  s.w.console.command_handler = [&](const HeadlessConsole::Command&) {
    SetupRecord setup = SampleSetup();
    setup.banner_title = "NEW BANNER";
    s.w.dir.Write("tarvo.cfg", PackSetupRecord(setup, DefaultColors(7)));
    MenuChoices main_menu = SampleMainMenu();
    // Emptying choice A cuts the path to the menu the shell was showing, so on its return it
    // cannot stay there.
    main_menu[0] = MenuChoice{};
    EXPECT_TRUE(SaveMenuFile(s.w.files, "MAINMENU", main_menu));
    return 0;
  };
  s.Keys("a");
  s.w.console.PressExtended(scan::kF2);
  EXPECT_FALSE(s.Run());
  EXPECT_EQ(s.Commands(), "exec '" + kEditor2 + "' @" + s.w.dir.path() + "\n");
  // Left in place, the unread keys would be found by whichever program looks for tarvo.kbd next,
  // so the shell removes them after the child.
  EXPECT_FALSE(s.w.dir.Has("tarvo.kbd"));
  EXPECT_TRUE(s.ScreenHas("NEW BANNER"));
  EXPECT_TRUE(s.ScreenHas("Main Menu")) << "the menu shown is gone: back to the main menu";
  EXPECT_FALSE(s.ScreenHas("Tools"));
}

TEST(ShellEditors, WithoutTheProgramNothingStarts) {
  {
    ShellWorld s;
    // An empty path stands for a program that was not found.
    s.options.setup_path.clear();
    s.w.console.PressExtended(scan::kF2);
    EXPECT_FALSE(s.Run());
    EXPECT_TRUE(s.ScreenHas("tarvo2 was found neither next to tarvo nor on PATH."));
    // The keys may be written only when there is an editor to read them.
    EXPECT_FALSE(s.w.dir.Has("tarvo.kbd"));
  }
}

TEST(ShellStart, TheEditorsMessageIsReadAndTheFileDeleted) {
  {
    ShellWorld s;
    // Byte 0x14 is key 20, which ReadEditorMessage takes as a refused start.
    s.w.dir.Write("tarvo.kbd", "\x14");
    s.Check([&] {
      EXPECT_TRUE(s.ScreenHas("Start the editors from here: F3 changes the menus, F2 the program setup."));
      EXPECT_FALSE(s.w.dir.Has("tarvo.kbd"));
    });
    s.w.console.Type("x");
    s.Run();
    EXPECT_FALSE(s.ScreenHas("refused"));
  }
  {
    ShellWorld s;
    // "S" reports a normal end, and only with it is return_menu followed. "AC" is read letter by
    // letter: A in the main menu, then C in Tools.
    s.w.dir.Write("tarvo.kbd", "S");
    s.options.return_menu = "AC";
    s.Check([&] {
      EXPECT_EQ(s.w.Row(12), WindowRow(Blanks(11) + "More tools" + Blanks(12))) << "back where the editor was started";
      EXPECT_FALSE(s.w.dir.Has("tarvo.kbd"));
    });
    s.w.console.Type("\x1b");
    s.Run();
    // Esc shows that the levels above were set up too: it leads to Tools, with row 15, choice C,
    // highlighted, as if the user had walked there.
    EXPECT_EQ(s.w.Row(11), WindowRow(Blanks(14) + "Tools" + Blanks(14))) << "with the path above it";
    EXPECT_EQ(s.w.screen().At(15, 24).attr, 0x71) << "on the choice that leads there";
  }
  {
    ShellWorld s;  // no message from an editor: a menu named from outside is not followed
    s.options.return_menu = "A";
    s.Run();
    EXPECT_TRUE(s.ScreenHas("Main Menu"));
  }
  {
    ShellWorld s;  // a path that no longer leads to a sub-menu stops where it breaks
    s.w.dir.Write("tarvo.kbd", "S");
    // B of the main menu is a program, so the path breaks at its first letter and the main menu is
    // shown.
    s.options.return_menu = "B";
    s.Run();
    EXPECT_TRUE(s.ScreenHas("Main Menu"));
  }
}

TEST(ShellPrograms, ProgramRunsInItsDirectoryAndReturnsPerItsFlag) {
  ShellWorld s;
  // The first "a" opens Tools and the second runs its choice A.
  s.Keys("aa");
  s.Check([&] {
    EXPECT_EQ(s.Commands(), "date>>DATES @" + s.Work() + "\n");
    EXPECT_TRUE(s.ScreenHas("Tools" + Blanks(14) + "║")) << "Return N: the same menu";
  });
  // Still in Tools, "c" opens More tools and "a" runs the choice there, the one whose flag sends
  // the shell back to the main menu.
  s.Keys("ca");
  s.Run();
  EXPECT_EQ(s.w.console.commands.size(), 2u);
  EXPECT_TRUE(s.ScreenHas("Main Menu")) << "Return Y: the main menu";
}

TEST(ShellPrograms, ParametersAreAskedAndAppended) {
  ShellWorld s;
  // "a" opens Tools, "b" brings up the prompt, and "hi there" goes into it.
  s.Keys("abhi there");
  s.Check([&] { EXPECT_TRUE(s.ScreenHas("Parameters: hi there")); });
  // Enter runs the program, "b" opens the prompt again, and Esc drops the "x" together with the
  // run. That is why only one command is recorded.
  s.Keys("\rbx\x1b");  // the second time gives up: nothing runs
  s.Run();
  EXPECT_EQ(s.Commands(), "echo>>NOTES 'hi' 'there' @" + s.Work() + "\n");
}

TEST(ShellPrograms, GivingUpTheParametersKeepsTheMenuEvenWhenTheChoiceReturnsToMain) {
  ShellWorld s;
  MenuChoices more = SampleMoreToolsMenu();
  // The choice now both asks for parameters and returns to the main menu. Giving up is no run, so
  // the return flag must not take effect.
  more[0].parameter = "Y";  // and Return "Y"
  ASSERT_TRUE(SaveMenuFile(s.w.files, "AC", more));
  s.Keys("aca\x1b");
  s.Run();
  EXPECT_EQ(s.w.Row(12), WindowRow(Blanks(11) + "More tools" + Blanks(12)));
  EXPECT_TRUE(s.w.console.commands.empty());
}

TEST(ShellPrograms, WrongPasswordRunsNothingAndShowsOnlyAsterisks) {
  ShellWorld s;
  s.Keys("d");
  s.TypeWrongPassword("nope", "", [&] { EXPECT_TRUE(s.w.console.commands.empty()); });
  // The blank closes the notice, "d" opens the prompt afresh, and "secret" matches the stored
  // SECRET.
  s.Keys(" dsecret\r");
  s.Run();
  EXPECT_EQ(s.Commands(), "date>>KEPT @" + s.Work() + "\n");
}

TEST(ShellPrograms, PasswordWindowUsesItsColours) {
  ShellWorld s;
  s.w.console.Type("d");
  s.Run();
  const TextScreen& screen = s.w.screen();
  int row = 0, column = 0;
  // Stops at the first row that has the label. RowBytes has one byte for each cell, so the
  // position found is the column counted from 0, and adding 1 gives the column that At expects.
  for (int r = 1; r <= kScreenRows && !row; ++r) {
    const std::string text = screen.RowBytes(r);
    if (size_t at = text.find("Password:"); at != std::string::npos) row = r, column = static_cast<int>(at) + 1;
  }
  ASSERT_GT(row, 0);
  EXPECT_EQ(screen.At(row, column).attr, 0x2F) << "Password Windows: hi white on green";
  EXPECT_TRUE(screen.cursor.visible);
  EXPECT_EQ(screen.cursor.row, row);
}

// A directory can lead out in two ways: by its text, with too many "..", and through a symbolic
// link whose name looks harmless. Both must be refused before the program starts, with the
// directory named as the menu spells it.
TEST(ShellPrograms, DirectoriesOutsideTheMenuDirectoryOrMissingRunNothing) {
  struct Case {
    std::string directory;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"..\\OUT", "The directory ..\\OUT leads out of the menu directory."},
      {"\\WORK\\..\\..", "The directory \\WORK\\..\\.. leads out of the menu directory."},
      {"\\NOWHERE", "The directory \\NOWHERE does not exist."},
      {"\\OUTLINK", "The directory \\OUTLINK leads out of the menu directory."},
      {"\\WORK\\UP", "The directory \\WORK\\UP leads out of the menu directory."},
  };
  for (const Case& c : cases) {
    ShellWorld s;
    test::TempDir outside;
    std::filesystem::create_directory_symlink(outside.path(), s.w.dir.path() + "/OUTLINK");
    // A link's target counts from the directory the link is in, so WORK/UP is the parent of the
    // menu directory.
    std::filesystem::create_directory_symlink("../..", s.Work() + "/UP");
    MenuChoices menu = SampleMainMenu();
    menu[1].directory = c.directory;
    ASSERT_TRUE(SaveMenuFile(s.w.files, "MAINMENU", menu));
    s.w.console.Type("b");
    s.Run();
    EXPECT_TRUE(s.ScreenHas(c.notice)) << c.directory;
    EXPECT_TRUE(s.w.console.commands.empty()) << c.directory;
  }
}

TEST(ShellPrograms, DirectoryNamesMatchRegardlessOfCase) {
  ShellWorld s;
  std::filesystem::create_directory(s.w.dir.path() + "/tools");
  MenuChoices menu = SampleMainMenu();
  // The drive is dropped and TOOLS is looked up whatever its case, but the command has to run in
  // the directory as it is spelled on disk.
  menu[1].directory = "C:\\TOOLS";
  ASSERT_TRUE(SaveMenuFile(s.w.files, "MAINMENU", menu));
  s.w.console.Type("b");
  s.Run();
  EXPECT_EQ(s.Commands(), "ls -l|less @" + s.w.dir.path() + "/tools\n");
}

TEST(ShellPrograms, FailingProgramIsReported) {
  ShellWorld s;
  // The failure line goes to the console along with the command, so the console can put it under
  // the program's own output before the menu covers it.
  s.w.console.command_handler = [](const HeadlessConsole::Command&) { return 127; };
  s.w.console.Type("b");
  s.Run();
  ASSERT_EQ(s.w.console.commands.size(), 1u);
  EXPECT_EQ(s.w.console.commands[0].failure_line,
            "The program ended with exit status 127. Press any key to return to the menu.")
      << "what the program said stays readable, under one line that says both";
  EXPECT_FALSE(s.ScreenHas("exit status")) << "no window follows the line";
  EXPECT_TRUE(s.ScreenHas("Main Menu"));
}

// Runs a command line as the terminal backend does: /bin/sh -c in directory.
int RunWithSh(const std::string& command, const std::string& directory) {
  // Returns the exit status of the shell, 128 if a signal ended it, and -1 if it could not be
  // started or waited for. Status 127 also stands for a directory that could not be entered.
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl failed. _exit ends the child without running the test program's exit
    // handlers or writing its buffered output a second time.
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Each word ends with a NUL, so an empty file gives no words and two NULs in a row give an empty
// one. Bytes after the last NUL are dropped.
std::vector<std::string> SplitAtNul(const std::string& bytes) {
  std::vector<std::string> words;
  std::string word;
  for (char c : bytes) {
    if (c == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  return words;
}

// A choice in \WORK whose command writes each argument it gets to WORK/ARGS.
struct RecorderWorld : ShellWorld {
  // The base constructor has written the sample tree by now, so WORK is there and the main menu
  // can be replaced.
  RecorderWorld() {
    // A NUL after each argument keeps blanks and line feeds inside the arguments distinguishable
    // from the borders between them. The redirection belongs to the whole loop, so ARGS is created
    // even when there are no arguments.
    w.dir.Write("WORK/rec", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done >ARGS\n");
    std::filesystem::permissions(w.dir.path() + "/WORK/rec", std::filesystem::perms::owner_all);
    MenuChoices menu = SampleMainMenu();
    menu[1] = MenuChoice{};
    menu[1].title = "Recorder";
    menu[1].kind = "P";
    menu[1].directory = "\\WORK";
    menu[1].command = "./rec";
    menu[1].parameter = "Y";
    EXPECT_TRUE(SaveMenuFile(w.files, "MAINMENU", menu));
    // Here commands really run, because the test is about how /bin/sh reads the finished command
    // line.
    w.console.command_handler = [](const HeadlessConsole::Command& c) { return RunWithSh(c.command, c.directory); };
  }
  std::vector<std::string> Arguments() const { return SplitAtNul(w.dir.Read("WORK/ARGS")); }
  std::vector<std::string> AllFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(w.dir.path()))
      names.push_back(entry.path().lexically_relative(w.dir.path()).string());
    // Directory entries come in no fixed order, so the lists can be compared only when sorted.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Each typed text holds something /bin/sh would act on if it stood in the command unquoted:
// substitutions, pipes, redirections, patterns, home directories. Two results are checked, that
// the program gets the words unchanged and that no file but ARGS appears.
TEST(ShellPrograms, TypedParametersReachTheCommandAsLiteralWords) {
  struct Case {
    std::string typed;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {"hi $(id>../PWNED)", {"hi", "$(id>../PWNED)"}},
      {"`touch${IFS}BACK`", {"`touch${IFS}BACK`"}},
      {"x|touch PIPED", {"x|touch", "PIPED"}},
      {"x&&touch ANDED", {"x&&touch", "ANDED"}},
      {"x&", {"x&"}},
      {"x>REDIR", {"x>REDIR"}},
      {"<rec", {"<rec"}},
      {";touch SEMI;", {";touch", "SEMI;"}},
      {"* ?ec [r]ec", {"*", "?ec", "[r]ec"}},
      {"~ ~root", {"~", "~root"}},
      {"$HOME ${PATH} $0", {"$HOME", "${PATH}", "$0"}},
      {"it's \"quoted\" 'x'", {"it's", "\"quoted\"", "'x'"}},
      {"back\\slash \\", {"back\\slash", "\\"}},
      {"  spaced   out  ", {"spaced", "out"}},
      {"", {}},
      // A line feed cannot be typed into the prompt: it is dropped, after
      // Ctrl+V (a literal-next in some restricted shells) too.
      {"a\ntouch LF", {"atouch", "LF"}},
      {"a\x16\ntouch LF", {"atouch", "LF"}},
      // A leading "-" is passed as typed: options are the author's program's to read.
      {"-c sh /x", {"-c", "sh", "/x"}},
      {"--", {"--"}},
  };
  for (const Case& c : cases) {
    RecorderWorld s;
    // Taken before the run and for the whole tree, since "../PWNED" would appear beside WORK and
    // not in it.
    const std::vector<std::string> before = s.AllFiles();
    s.Keys("b");
    s.Keys(c.typed);
    s.Keys("\r");
    s.Run();
    ASSERT_EQ(s.w.console.commands.size(), 1u) << c.typed;
    EXPECT_EQ(s.Arguments(), c.arguments) << c.typed;
    std::vector<std::string> expected = before;
    expected.push_back("WORK/ARGS");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(s.AllFiles(), expected) << c.typed << ": no file made by the text";
    EXPECT_FALSE(s.ScreenHas("exit status")) << c.typed;
  }
  // A line feed in the text itself (not typeable) stays inside its word too.
  RecorderWorld s;
  MenuChoice recorder;
  recorder.command = "./rec";
  // Builds the command line directly, past the prompt that would drop the line feed. Unquoted, the
  // text would be two commands, and the second would create LF.
  ASSERT_EQ(RunWithSh(ProgramCommandLine(recorder, "a\ntouch LF"), s.Work()), 0);
  EXPECT_EQ(s.Arguments(), (std::vector<std::string>{"a\ntouch", "LF"}));
  EXPECT_FALSE(std::filesystem::exists(s.Work() + "/LF"));
}

// C.SCR begins with "C:" and "cd \WORK". Neither starts a program, but the second moves all the
// later lines, so each recorded command carries the WORK directory.
TEST(ShellScripts, LinesRunInOrderWithDriveSkippedAndCdFollowed) {
  ShellWorld s;
  s.w.console.Type("c");
  s.Run();
  EXPECT_EQ(s.Commands(), "date @" + s.Work() + "\n" + "ls -l @" + s.Work() + "\n" +
                              "printf '\\nPress Enter to return to the menu. ' @" + s.Work() + "\n" +
                              "read answer @" + s.Work() + "\n");
}

TEST(ShellScripts, StopsAtTheFirstFailingLine) {
  ShellWorld s;
  // Only "ls -l" fails, the second command that runs. The lines after it, which wait for Enter,
  // must then not run.
  s.w.console.command_handler = [](const HeadlessConsole::Command& c) { return c.command == "ls -l" ? 2 : 0; };
  s.w.console.Type("c");
  s.Run();
  ASSERT_EQ(s.w.console.commands.size(), 2u);
  EXPECT_EQ(s.w.console.commands[1].failure_line,
            "Line 4 of C.SCR ended with exit status 2. Press any key to return to the menu.");
  EXPECT_FALSE(s.ScreenHas("exit status")) << "no window follows the line";
}

// In the first script "cd \WORK" works and "..\.." then takes two steps up from one level down. In
// both, "echo one" has already run in the menu directory: a script is not checked as a whole
// before it starts.
TEST(ShellScripts, CdOutOfTheMenuDirectoryOrToNoDirectoryStopsTheScript) {
  struct Case {
    std::string script, notice;
  };
  const std::vector<Case> cases = {
      {"echo one\r\ncd \\WORK\r\ncd ..\\..\r\necho two\r\n",
       "Line 3 of C.SCR: the directory ..\\.. leads out of the menu directory."},
      {"echo one\r\ncd \\NOPE\r\necho two\r\n", "Line 2 of C.SCR: the directory \\NOPE does not exist."},
  };
  for (const Case& c : cases) {
    ShellWorld s;
    s.w.dir.Write("C.SCR", c.script);
    s.w.console.Type("c");
    s.Run();
    EXPECT_EQ(s.Commands(), "echo one @" + s.w.dir.path() + "\n") << c.notice;
    EXPECT_TRUE(s.ScreenHas(c.notice)) << c.notice;
  }
}

TEST(ShellScripts, CdThroughALinkStaysInsideOrStopsTheScript) {
  ShellWorld s;
  test::TempDir outside;
  std::filesystem::create_directory_symlink(outside.path(), s.w.dir.path() + "/OUT");
  // The target is relative, so IN leads to WORK beside it. The command still runs under the name
  // IN, since the link's path is kept and not replaced by its target.
  std::filesystem::create_directory_symlink("WORK", s.w.dir.path() + "/IN");
  s.w.dir.Write("C.SCR", "cd in\r\necho one\r\ncd \\out\r\necho two\r\n");
  s.w.console.Type("c");
  s.Run();
  EXPECT_EQ(s.Commands(), "echo one @" + s.w.dir.path() + "/IN\n") << "a link that stays inside is followed";
  EXPECT_TRUE(s.ScreenHas("Line 3 of C.SCR: the directory \\out leads out of the menu directory."));
}

TEST(ShellScripts, MissingScriptFileRunsNothing) {
  ShellWorld s;
  std::filesystem::remove(s.w.dir.path() + "/C.SCR");
  s.w.console.Type("c");
  s.Run();
  EXPECT_TRUE(s.ScreenHas("The script C.SCR is missing."));
  EXPECT_TRUE(s.w.console.commands.empty());
}

TEST(ShellLeave, EscapeOnTheMainMenuLeaves) {
  ShellWorld s;
  s.w.console.Type("\x1b");
  std::optional<ProgramEnded> ended = s.Run();
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->status, 0);
  // No program is to take the shell's place: the session simply ends.
  EXPECT_EQ(ended->exec_path, "");
  EXPECT_TRUE(s.w.console.commands.empty());
}

TEST(ShellLeave, ExitPasswordThenExitCommand) {
  ShellWorld s;
  s.SetSetup([](SetupRecord& r) {
    r.exit_password = "OUT";
    r.exit_command = "echo bye";
  });
  // Esc opens the password prompt, "x" is refused, and the blank queued below closes the notice
  // before Esc tries again with "out".
  s.Keys("\x1bx\r");
  s.Check([&] {
    EXPECT_TRUE(s.ScreenHas("Wrong password.")) << "a wrong exit password keeps the shell";
    EXPECT_TRUE(s.w.console.commands.empty());
  });
  s.Keys(" \x1bout\r");
  std::optional<ProgramEnded> ended = s.Run();
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->exec_path, "");
  // The exit command ran exactly once, in the menu directory, and not at the refused attempt.
  EXPECT_EQ(s.Commands(), "echo bye @" + s.w.dir.path() + "\n");
}

// True when no cell shows anything: blanks on black, the cursor hidden.
bool ScreenIsBlank(TextScreen& screen) {
  // The colour counts too: a blank on a coloured ground is still visible, so each cell has to be a
  // blank with attribute 0.
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      if (screen.At(row, column) != Cell{' ', 0x00}) return false;
  return !screen.cursor.visible;
}

TEST(ShellBlanking, AfterTheSetupsMinutesTheScreenBlanksAndTheWakingKeyDoesNothingElse) {
  ShellWorld s;
  s.SetSetup([](SetupRecord& r) { r.blanking_minutes = "2"; });
  s.w.console.Pause(119);
  s.Check([&] { EXPECT_FALSE(ScreenIsBlank(s.w.screen())) << "not before two minutes without a key"; });
  // 119 + 2 = 121 seconds without a key, just over the 120 of the setup.
  s.w.console.Pause(2);
  s.Check([&] { EXPECT_TRUE(ScreenIsBlank(s.w.screen())); });
  s.w.console.Pause(600);
  s.Check([&] { EXPECT_TRUE(ScreenIsBlank(s.w.screen())) << "the clock does not draw on the blank screen"; });
  s.Keys("b");
  s.Check([&] {
    EXPECT_TRUE(s.w.console.commands.empty()) << "the waking key only brings the menu back";
    EXPECT_TRUE(s.ScreenHas("List the files"));
    EXPECT_TRUE(s.ScreenHas("Main Menu"));
  });
  s.Keys("b");
  s.Run();
  EXPECT_EQ(s.w.console.commands.size(), 1u) << "the next key acts";
}

// With no clock on the screen nothing changes before the blanking: the shell
// sleeps until it is due, not from second to second (each sleep presents once).
TEST(ShellBlanking, WithoutAClockTheWaitSleepsUntilTheBlankingIsDue) {
  ShellWorld s;
  s.SetSetup([](SetupRecord& r) {
    // Both formats "0" take the time and the date off the screen, so nothing is left that has to
    // be redrawn each second.
    r.blanking_minutes = "2";
    r.time_format = "0";
    r.date_format = "0";
  });
  int before = 0;
  s.Check([&] { before = s.w.console.presents; });
  s.w.console.Pause(119);
  s.Check([&] {
    EXPECT_FALSE(ScreenIsBlank(s.w.screen()));
    // A shell that woke each second would have presented about 119 times by now.
    EXPECT_LE(s.w.console.presents - before, 2) << "one sleep for the 119 seconds, not one a second";
  });
  // 119 + 1.5 = 120.5 seconds: a sleep that was too long would still show the menu here.
  s.w.console.Pause(1.5);
  s.Check([&] { EXPECT_TRUE(ScreenIsBlank(s.w.screen())) << "blank when the two minutes are up"; });
  s.Run();
}

TEST(ShellBlanking, OffWhenTheSetupSaysOffOrThereIsNoSetupFile) {
  for (const std::string stored : {"Of", "0", ""}) {
    ShellWorld s;
    // The empty entry stands for a missing file and not for an empty field. A missing setup file
    // lets the shell start, unlike one that is there but gives no setup.
    if (stored.empty())
      std::filesystem::remove(s.w.dir.path() + "/tarvo.cfg");
    else
      s.SetSetup([&](SetupRecord& r) { r.blanking_minutes = stored; });
    // Three hours are longer than the 60 minutes that are the largest delay in the BlankingDelay
    // cases, so a wrong default would show.
    s.w.console.Pause(3 * 3600);
    s.Run();
    EXPECT_FALSE(ScreenIsBlank(s.w.screen())) << "stored: [" << stored << "]";
    EXPECT_TRUE(s.ScreenHas("List the files")) << "stored: [" << stored << "]";
  }
}

TEST(ShellBlanking, APromptBlanksAndComesBackAsItWas) {
  ShellWorld s;
  s.SetSetup([](SetupRecord& r) {
    r.blanking_minutes = "1";
    r.exit_password = "OUT";
  });
  // Esc opens the prompt and "ou" is the beginning of the password when the pause starts.
  s.Keys("\x1bou");
  s.w.console.Pause(61);
  s.Check([&] { EXPECT_TRUE(ScreenIsBlank(s.w.screen())); });
  s.Keys("x");  // wakes only: not part of the password
  s.Check([&] {
    EXPECT_TRUE(s.ScreenHas("Password: **"));
    EXPECT_TRUE(s.w.screen().cursor.visible) << "the prompt's cursor is back";
  });
  // Together with the "ou" from before this makes "out". Had the waking "x" been kept, the
  // password would be wrong and the shell would go on.
  s.Keys("t\r");
  std::optional<ProgramEnded> ended = s.Run();
  ASSERT_TRUE(ended) << "the password typed around the blanking is right";
}

TEST(ShellLog, RecordsEachRunWithItsUserMenuChoiceCommandStatusAndDuration) {
  ShellWorld s;
  std::filesystem::remove(s.w.dir.path() + "/TARVO.EXE");
  s.w.console.command_handler = [&](const HeadlessConsole::Command& c) {
    s.w.console.WaitTicks(40);  // about 2.2 s
    // The script stops at "ls -l" with status 2. Its end is logged as a notice, while runs that
    // end with 0 are logged as info.
    return c.command == "ls -l" ? 2 : 0;
  };
  s.Keys("b");  // a program
  s.Keys("c");  // a script whose second line run fails
  s.w.console.PressExtended(scan::kF2);  // the setup, as a child
  s.Run();
  // Each run gives a pair, a start and an end. A script gives one pair for each line it runs,
  // numbered as in the file, so the drive and cd lines leave no record.
  const std::vector<std::string> expected = {
      "info: kiosk started program B of MAINMENU \"List the files\": ls -l|less",
      "info: kiosk: program B of MAINMENU ended with exit status 0 after 2.2 s",
      "info: kiosk started script C of MAINMENU, line 3 \"Date and files (script)\": date",
      "info: kiosk: script C of MAINMENU, line 3 ended with exit status 0 after 2.2 s",
      "info: kiosk started script C of MAINMENU, line 4 \"Date and files (script)\": ls -l",
      "notice: kiosk: script C of MAINMENU, line 4 ended with exit status 2 after 2.2 s",
      "info: kiosk started setup on MAINMENU: exec '" + kEditor2 + "'",
      "info: kiosk: setup on MAINMENU ended with exit status 0 after 2.2 s",
  };
  EXPECT_EQ(s.log.records, expected);
}

TEST(ShellLog, AnEditorInThePlaceOfTheShellIsRecordedBeforeItStarts) {
  ShellWorld s;
  s.Keys("a");
  s.w.console.PressExtended(scan::kF3);
  std::optional<ProgramEnded> ended = s.Run();
  ASSERT_TRUE(ended);
  // There is a start record and no end record, because the shell is no longer there when the
  // editor ends. The record therefore has to be written before the editor takes over.
  ASSERT_EQ(s.log.records.size(), 1u);
  EXPECT_EQ(s.log.records[0], "info: kiosk started menu editor on A: " + kEditor3 + " (in place of the shell)");
}

TEST(ShellKiosk, WithAnExitPasswordChildrenGetTheShellAsTheirShell) {
  for (const std::string password : {"", "OUT"}) {
    ShellWorld s;
    s.SetSetup([&](SetupRecord& r) { r.exit_password = password; });
    s.Keys("b");
    s.Run();
    ASSERT_EQ(s.w.console.commands.size(), 1u);
    // own_shell is the shell a child is given as its own. It stays empty without an exit password,
    // since then there is nothing that a way out through a child could get round.
    EXPECT_EQ(s.w.console.commands[0].own_shell, password.empty() ? "" : kOwnPath) << "password: " << password;
  }
}

// The menu directory, the setup, a menu file and a script each let the user change what the shell
// runs, so being able to write any one of them is reported. WORK is meant for the programs' files
// and is not, and without an exit password nothing is.
TEST(ShellKiosk, MenusTheUserCanWriteAreReportedWhenAnExitPasswordIsSet) {
  struct Case {
    std::string password, writable;  // writable: the one path (below the directory) the user may write
    bool reported;
  };
  const std::vector<Case> cases = {
      {"OUT", "", false},           {"OUT", ".", true},         {"OUT", "tarvo.cfg", true},
      {"OUT", "A.VAR", true},       {"OUT", "C.SCR", true},     {"OUT", "WORK", false},
      {"", ".", false},
  };
  for (const Case& c : cases) {
    ShellWorld s;
    s.SetSetup([&](SetupRecord& r) { r.exit_password = c.password; });
    const std::string target = c.writable == "." ? s.w.dir.path() : s.w.dir.path() + "/" + c.writable;
    // Exactly one path is writable in each case, so a report can be traced to that path. An empty
    // entry makes nothing writable.
    s.options.user_may_write = [&](const std::string& path) { return !c.writable.empty() && path == target; };
    s.Run();
    // The line is longer than a notice: it goes on on a second line.
    EXPECT_EQ(s.ScreenHas("The menus can be changed by this user: the exit password does not keep ║") &&
                  s.ScreenHas("║ them in. "),
              c.reported)
        << c.password << " " << c.writable << "\n" << s.w.ScreenText();
  }
}

TEST(ShellKiosk, TypedInputIsDiscardedAtStartAndWhenANoticeOrTheKeysWindowCloses) {
  ShellWorld s;
  std::filesystem::remove(s.w.dir.path() + "/C.SCR");
  // The shell empties the keyboard once before its first menu, so the counts below go on from 1.
  s.Check([&] { EXPECT_EQ(s.w.console.input_discards, 1) << "keys typed before the menu showed"; });
  s.Keys("c");
  s.Check([&] { EXPECT_TRUE(s.ScreenHas("The script C.SCR is missing.")); });
  // Both keys lie ready together: the blank closes the notice, and the "b" behind it would run
  // List the files if it were not thrown away at that moment.
  s.w.console.TypeAhead({Plain(' '), Plain('b')});
  s.Check([&] { EXPECT_EQ(s.w.console.input_discards, 2) << "the notice closed"; });
  s.w.console.PressExtended(scan::kF1);
  s.w.console.TypeAhead({Plain(' '), Plain('b')});
  s.Run();
  EXPECT_EQ(s.w.console.input_discards, 3) << "the keys window closed";
  EXPECT_TRUE(s.w.console.commands.empty()) << "a key typed behind the one that closed a window runs nothing";
}

// Whatever holds the name tarvo.cfg without giving a setup is no setup without
// passwords: the start ends in one line that says what is wrong and what mends it.
TEST(ShellStart, ASetupFileThatGivesNoSetupEndsTheStartSayingWhy) {
  for (const test::InvalidSetup& c : test::InvalidSetups()) {
    SCOPED_TRACE(c.what);
    ShellWorld s;
    // The sample tree has written a valid setup, which has to go before the invalid one can take
    // its name.
    std::filesystem::remove(s.w.dir.path() + "/tarvo.cfg");
    test::MakeInvalidSetup(s.w.dir.path(), c);
    std::optional<ProgramEnded> ended = s.Run();
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->status, 1);
    EXPECT_EQ(ended->message, "tarvo: the setup tarvo.cfg in " + s.w.dir.path() + " " + c.fault +
                                  "; tarvo2 keeps it as tarvo.cfg.bad and writes a new one (start it here: printf 2 >tarvo.kbd; tarvo2); tarvo-tree check tells more.");
    // The shell must find the fault before it touches the terminal, so that the message is not
    // lost behind a screen.
    EXPECT_FALSE(s.w.console.screen_started);
    EXPECT_TRUE(test::HoldsInvalidSetup(s.w.dir.path(), "tarvo.cfg", c)) << "the shell changes nothing";
  }
}

// An editor run as a child that leaves such a file behind: the passwords read
// before stay, and a notice says why.
TEST(ShellEditors, ASetupFileLeftInvalidByAChildEditorKeepsTheSetupReadBefore) {
  ShellWorld s;
  s.SetSetup([](SetupRecord& r) { r.exit_password = "OUT"; });
  std::filesystem::remove(s.w.dir.path() + "/TARVO.EXE");
  s.w.console.command_handler = [&](const HeadlessConsole::Command&) {
    // One byte after the record is enough to make the file invalid.
    s.w.dir.Write("tarvo.cfg", PackSetupRecord(SampleSetup(), DefaultColors(7)) + "\n");
    return 0;
  };
  s.w.console.PressExtended(scan::kF2);
  s.Check([&] { EXPECT_TRUE(s.ScreenHas("the setup read before stays in use")) << s.w.ScreenText(); });
  s.Keys(" ");
  // The setup in the file has no exit password, so if any of it had been taken over, this Esc
  // would end the shell. Instead a prompt opens and the script runs out, and Run returns nothing.
  s.Keys("\x1b");
  EXPECT_FALSE(s.Run()) << "Esc asks for the exit password read before";
}

// A file system whose setup file exists but cannot be read.
class UnreadableSetup : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // Only the setup file gives no bytes; other names are read as usual, so a failed start can come
  // from nothing else.
  std::optional<std::string> ReadStart(std::string_view name, size_t max_bytes) override {
    return name == kSetupFileName ? std::nullopt : ForwardingFileSystem::ReadStart(name, max_bytes);
  }
};

TEST(ShellStart, AStartThatCannotShowTheMenusEndsWithAMessage) {
  {
    ShellWorld s;
    // The setup has to hold an exit password, because the danger is a menu that starts without it
    // when the file cannot be read.
    s.SetSetup([](SetupRecord& r) { r.exit_password = "OUT"; });
    UnreadableSetup files(s.w.files);
    Platform platform(s.w.console, files);
    std::optional<ProgramEnded> ended = RunUntilEnded([&] { RunShell(platform, s.log, s.options); });
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->status, 1);
    EXPECT_EQ(ended->message, "tarvo: the setup tarvo.cfg in " + s.w.dir.path() + " cannot be read.");
    EXPECT_FALSE(s.w.console.screen_started) << "nothing falls back to a menu without its exit password";
  }
  // The same missing main menu is treated in two ways. Started by hand the shell shows an empty
  // menu; as a login it ends with status 1, since that session would have nothing to offer.
  for (const bool login : {false, true}) {
    ShellWorld s;
    std::filesystem::remove(s.w.dir.path() + "/MAINMENU.VAR");
    s.options.login = login;
    std::optional<ProgramEnded> ended = s.Run();
    if (!login) {
      EXPECT_FALSE(ended) << "started by hand in an empty directory, the empty main menu shows";
      continue;
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->status, 1);
    EXPECT_EQ(ended->message,
              "tarvo: there are no menus in " + s.w.dir.path() + " (no MAINMENU.VAR); the session ends.");
  }
}

TEST(SampleTree, WritesTheTreeOnceAndLeavesItAfterwards) {
  test::TempDir dir;
  const std::string path = dir.path() + "/menus";
  ASSERT_EQ(WriteSampleTree(path), SampleTreeOutcome::kWritten);
  PosixFileSystem files(path);
  auto main_bytes = files.Read("MAINMENU.VAR");
  ASSERT_TRUE(main_bytes);
  // Four records for the four choices: the file ends with the last choice in use and is not filled
  // up to twenty.
  EXPECT_EQ(main_bytes->size(), 4 * kChoiceRecordSize);
  MenuChoices main_menu = ParseMenuFile(*main_bytes);
  EXPECT_EQ(KindOf(main_menu[0]), ChoiceKind::kMenu);
  EXPECT_EQ(KindOf(main_menu[2]), ChoiceKind::kScript);
  EXPECT_EQ(main_menu[3].password, "SECRET");
  MenuChoices tools = ParseMenuFile(files.Read("A.VAR").value_or(""));
  EXPECT_EQ(KindOf(tools[2]), ChoiceKind::kMenu);
  EXPECT_EQ(tools[1].parameter, "Y");
  EXPECT_EQ(ParseMenuFile(files.Read("AC.VAR").value_or(""))[0].return_flag, "Y");
  // Fourteen characters are the first two lines with their line ends, 4 for "C:" and 10 for "cd
  // \WORK".
  EXPECT_EQ(files.Read("C.SCR")->substr(0, 14), "C:\r\ncd \\WORK\r\n");
  SetupRecord setup;
  ColorScheme colors;
  ASSERT_TRUE(ReadSetupFile(files, setup, colors));
  EXPECT_EQ(setup.banner_title, "TARVO SAMPLE MENUS");
  EXPECT_TRUE(std::filesystem::is_directory(path + "/WORK"));

  // "edited" is not even a menu, and still the second call must leave it: what is already there is
  // never judged or replaced.
  files.WriteAtomic("MAINMENU.VAR", "edited");
  EXPECT_EQ(WriteSampleTree(path), SampleTreeOutcome::kAlreadyThere);
  EXPECT_EQ(files.Read("MAINMENU.VAR"), "edited");
}

// --- Type-ahead, the mouse and the cursor a screen reader follows.

// The sample main menu's choices A-D stand on rows 13-16, columns 24 to 56;
// their letters in column 26.
constexpr int kChoiceRowA = 13, kLetterColumn = 26;

// Looks at the first column inside the frame, on the four rows of the sample main menu. Returns 0
// if none is highlighted, which cannot be mistaken for a row because rows count from 1.
int HighlightedRow(test::World& w) {
  for (int row = kChoiceRowA; row < kChoiceRowA + 4; ++row)
    if (w.screen().At(row, 24).attr == 0x71) return row;
  return 0;
}

// Where the key line's labels start, on the key lines the screen tests above show.
constexpr int kHelpLabelColumn = 27, kBackLabelColumn = 39, kChangeMenusLabelColumnInSubMenu = 64;

TEST(ShellTypeAhead, KeysTypedTogetherActInOrderButNotOnAMenuTheyWereNotTypedFor) {
  {
    ShellWorld s;
    // Down changes only the highlight and not the menu, so the Enter that was typed along with it
    // still counts.
    s.w.console.TypeAhead({Extended(scan::kDown), Plain('\r')});
    s.Run();
    EXPECT_EQ(s.Commands(), "ls -l|less @" + s.w.dir.path() + "\n") << "Down, then Enter on B";
  }
  {
    ShellWorld s;
    // The first "a" opens Tools, and the keys typed with it are dropped there. Otherwise the
    // second would run a program the user had not seen yet.
    s.w.console.TypeAhead({Plain('a'), Plain('a')});  // the second A was meant for the main menu
    s.Run();
    EXPECT_EQ(s.w.Row(11), WindowRow(Blanks(14) + "Tools" + Blanks(14)));
    EXPECT_TRUE(s.w.console.commands.empty());
  }
  {
    ShellWorld s;
    s.Keys("aa");  // typed after Tools showed: its A runs
    s.Run();
    EXPECT_EQ(s.Commands(), "date>>DATES @" + s.Work() + "\n");
  }
  {
    ShellWorld s;
    // Fifty steps over four choices would end on C, as 50 = 12 x 4 + 2. Ending on B shows that one
    // step was taken and the repeats were thrown away.
    s.w.console.TypeAhead(std::vector<Key>(50, Extended(scan::kDown)));  // a held Down, piled up
    s.Run();
    EXPECT_EQ(HighlightedRow(s.w), kChoiceRowA + 1) << "the repeats stop with the key";
  }
}

TEST(ShellMouse, AClickHighlightsAChoiceASecondOpensItTheWheelMoves) {
  ShellWorld s;
  s.w.console.Click(kChoiceRowA + 1, 40);
  s.Check([&] {
    EXPECT_EQ(HighlightedRow(s.w), kChoiceRowA + 1);
    EXPECT_TRUE(s.w.console.commands.empty());
  });
  // The pointer is far from the menu at row 5: the wheel moves the highlight wherever it turns.
  // Two notches go from B to D, and one back to C.
  s.w.console.Mouse({MouseAction::kWheelDown, 5, 5});
  s.w.console.Mouse({MouseAction::kWheelDown, 5, 5});
  s.Check([&] { EXPECT_EQ(HighlightedRow(s.w), kChoiceRowA + 3); });
  s.w.console.Mouse({MouseAction::kWheelUp, 5, 5});
  s.Check([&] { EXPECT_EQ(HighlightedRow(s.w), kChoiceRowA + 2); });
  // Column 56 is the last one inside the frame, so the whole width of a row takes clicks.
  s.w.console.Click(kChoiceRowA, 56);
  s.w.console.Click(kChoiceRowA, 56);  // a double click opens Tools
  s.Check([&] { EXPECT_EQ(s.w.Row(11), WindowRow(Blanks(14) + "Tools" + Blanks(14))); });
  s.Run();
  EXPECT_TRUE(s.w.console.commands.empty()) << s.Commands();
  EXPECT_EQ(s.w.console.beeps, 0);
}

TEST(ShellMouse, KeyLineLabelsActAsTheirKeysAndClicksElsewhereDoNothing) {
  ShellWorld s;
  std::string main_menu;
  s.Check([&] { main_menu = s.w.ScreenText(); });
  // The places are the desktop, the window's top edge, the rule under its title, its right edge
  // beside choice A, the choose label of the key line, and the corner of the banner.
  for (const auto& [row, column] : std::vector<std::pair<int, int>>{{6, 5}, {10, 30}, {12, 40}, {kChoiceRowA, 57}, {25, 2}, {1, 1}})
    s.w.console.Click(row, column);
  s.Check([&] {
    EXPECT_EQ(s.w.ScreenText(), main_menu) << "nothing happens off the choices and labels";
    EXPECT_EQ(s.w.console.beeps, 0);
  });
  // The label is 8 columns wide, so its start plus 7 is the last place where a click still counts.
  s.w.console.Click(25, kHelpLabelColumn + 7);  // its last letter
  s.Check([&] { EXPECT_TRUE(s.ScreenHas("Press any key to return to the menu")); });
  s.w.console.Click(6, 5);  // closes the window as a key does
  s.Check([&] { EXPECT_EQ(s.w.ScreenText(), main_menu); });
  s.Keys("a");
  s.w.console.Click(25, kBackLabelColumn);
  s.Check([&] { EXPECT_EQ(s.w.ScreenText(), main_menu) << "Esc: Back went back"; });
  s.Keys("a");
  s.w.console.Click(25, kChangeMenusLabelColumnInSubMenu);
  const std::optional<ProgramEnded> ended = s.Run();
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->exec_path, kEditor3);
}

TEST(ShellMouse, AClickWakesTheBlankedScreenAndDoesNothingElse) {
  ShellWorld s;
  s.SetSetup([](SetupRecord& r) { r.blanking_minutes = "1"; });
  s.w.console.Pause(61);
  s.Check([&] { EXPECT_TRUE(ScreenIsBlank(s.w.screen())); });
  // On a lit screen this click would highlight B, so the highlight staying on A shows that the
  // click was used up by the waking.
  s.w.console.Click(kChoiceRowA + 1, 40);  // on B, as it was shown
  s.Check([&] {
    EXPECT_TRUE(s.ScreenHas("Main Menu"));
    EXPECT_EQ(HighlightedRow(s.w), kChoiceRowA) << "the waking click moved nothing";
  });
  s.Run();
  EXPECT_TRUE(s.w.console.commands.empty());
}

// Every key of a walk leaves the terminal's cursor on the highlighted choice's
// letter; for a screen reader the choice also has a ">" before its letter.
TEST(ShellScreenReader, TheCursorStandsOnTheHighlightedLetterWhichIsMarked) {
  for (bool screen_reader : {false, true}) {
    SCOPED_TRACE(screen_reader ? "screen reader" : "plain");
    ShellWorld s(ConsoleOptions{true, screen_reader});
    // Queues a check behind the keys queued so far. step is copied because the check runs later,
    // in Run, when this call is over; s and screen_reader outlive Run and may be referred to.
    auto check = [&](const char* step) {
      s.Check([&, step] {
        const int row = HighlightedRow(s.w);
        const CursorState& cursor = s.w.screen().cursor;
        EXPECT_EQ(cursor.row, row) << step;
        EXPECT_EQ(cursor.column, kLetterColumn) << step;
        // Three rows only, because Tools has three choices and row 16 is its window's lower edge.
        // Each row is checked, so a mark left behind on the previous choice is found.
        for (int r = kChoiceRowA; r < kChoiceRowA + 3; ++r)
          EXPECT_EQ(s.w.screen().At(r, kLetterColumn - 1).ch, screen_reader && r == row ? '>' : ' ') << step << " row " << r;
      });
    };
    check("start");
    // The walk goes from A to B, C, back to B, then to D and to A again, with a check after each
    // key, so both single steps and jumps have to bring the cursor along.
    for (uint8_t key : {scan::kDown, scan::kDown, scan::kUp, scan::kEnd, scan::kHome}) {
      s.w.console.PressExtended(key);
      check("arrow");
    }
    s.Keys("a");
    check("into Tools");
    s.w.console.PressExtended(scan::kF1);
    // The blank closes the keys window, after which the cursor must be back on the letter it stood
    // on before.
    s.Keys(" ");
    check("after the keys window");
    s.Keys("\x1b");
    check("back");
    s.Run();
  }
}

}  // namespace
}  // namespace tarvo::test
