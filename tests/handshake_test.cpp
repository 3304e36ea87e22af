/*
 * Checks how an editor is started by the shell and how it gives control back, with the files
 * tarvo.kbd and tarvo.tmp as the only messages between them. A test sets up a fresh World with the
 * files it needs, fills the key buffer, runs the handshake or HandBack, and then looks at the
 * files left behind. The end of a program arrives as a thrown ProgramEnded, which the helpers turn
 * into a value that can be compared. The keys must be loaded before a handshake runs, because it
 * takes them from the buffer and loading has already deleted the file.
 */
#include "shared/handshake.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "formats/key_file.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"

namespace tarvo {
namespace {

// Ends the menu name in the key buffer; keys behind it belong to the editor.
const std::string kTerm = "\xAF";   // the name terminator
const std::string kCtrlT = "\x14";  // the refused-start message

// What the start of the menu editor came to: a menu to open, or the program ended.
struct Start {
  // Exactly one of the two is set, so a test that finds no menu may read ended.
  std::optional<MenuStart> menu;
  std::optional<ProgramEnded> ended;
};

// The shell leaves its keys in tarvo.kbd; the editor loads them into the buffer first.
Start StartMenuEditor(test::World& w, const std::string& kbd_bytes) {
  w.dir.Write("tarvo.kbd", kbd_bytes);
  // The handshake looks at the buffer, not at the file: without this step every start would look
  // like one with no start key.
  LoadKeyboardFile(w.platform.keyboard, w.files);
  try {
    return Start{StartMenuEditorHandshake(w.platform), std::nullopt};
  } catch (const ProgramEnded& e) {
    return Start{std::nullopt, e};
  }
}

// Runs a step that may end the program. An empty result means that the step returned normally; an
// exception of another type passes through and fails the test.
std::optional<ProgramEnded> Ended(const std::function<void()>& run) {
  try {
    run();
  } catch (const ProgramEnded& e) {
    return e;
  }
  return std::nullopt;
}

// One start of the menu editor: the keys and files it finds, then the menu name, level and titles
// that must come out.
struct OpenCase {
  const char* what;
  std::string keys;
  std::vector<std::string> menu_files;
  std::optional<std::string> tmp;  // tarvo.tmp, when present
  // From here on the fields are expected results; path1 and path2 are compared with menu_path[1]
  // and menu_path[2].
  std::string name;
  int level;
  std::string path1, path2;
};

TEST(LoadKeyboardFile, ReadsTheKeysAndDeletesTheFile) {
  for (const char* name : {"tarvo.kbd", "TARVO.KBD"}) {
    SCOPED_TRACE(name);
    test::World w;
    // The length 4 keeps the NUL in the text. NUL and ';' (59) together are one extended key, so
    // four bytes give three keys.
    w.dir.Write(name, std::string("3C\0;", 4));
    LoadKeyboardFile(w.platform.keyboard, w.files);
    EXPECT_EQ(w.dir.Files(), std::vector<std::string>{});
    EXPECT_EQ(w.platform.keyboard.queue(), (std::deque<Key>{Plain('3'), Plain('C'), Extended(59)}));
  }
  test::World w;
  LoadKeyboardFile(w.platform.keyboard, w.files);
  EXPECT_EQ(w.platform.keyboard.queue(), std::deque<Key>{}) << "no file: an empty buffer";
}

TEST(MenuEditorHandshake, OpensTheMenuTheShellNames) {
  // In the first case 3 is the start key, CE the name and kTerm its end. Two letters mean level 2,
  // CE.VAR exists, and the two lines of tarvo.tmp become the titles. When the name is refused or
  // its file is absent, the main menu opens at level 0 and both titles stay empty, although
  // tarvo.tmp has lines.
  const std::vector<OpenCase> cases = {
      {"sub-sub-menu with two titles", "3CE" + kTerm, {"CE.VAR"}, "Office\r\nLetters\r\n", "CE", 2, "Office", "Letters"},
      {"no terminator", "3D", {"D.VAR"}, "Games\r\n", "D", 1, "Games", ""},
      {"terminated level-1 name", "3D" + kTerm, {"D.VAR"}, "Games\r\n", "D", 1, "Games", ""},
      {"two lines read at level 1 too", "3D", {"D.VAR"}, "Games\r\nMore\r\nThird\r\n", "D", 1, "Games", "More"},
      {"menu file absent", "3D", {}, "Games\r\n", "MAINMENU", 0, "", ""},
      {"terminator alone", "3" + kTerm, {"D.VAR"}, "Games\r\n", "MAINMENU", 0, "", ""},
      {"start key alone", "3", {"MAINMENU.VAR"}, "Games\r\n", "MAINMENU", 0, "", ""},
      {"menu file in lower case", "3D", {"d.var"}, "Games\r\n", "D", 1, "Games", ""},
      {"no tarvo.tmp", "3CE", {"CE.VAR"}, std::nullopt, "CE", 2, "", ""},
      {"empty tarvo.tmp", "3CE", {"CE.VAR"}, "", "CE", 2, "", ""},
      {"one line", "3CE", {"CE.VAR"}, "Office\r\n", "CE", 2, "Office", ""},
      {"one line without line end", "3CE", {"CE.VAR"}, "Office", "CE", 2, "Office", ""},
      {"line feeds only", "3CE", {"CE.VAR"}, "Office\nLetters\n", "CE", 2, "Office", "Letters"},
      {"empty first line", "3CE", {"CE.VAR"}, "\r\nLetters\r\n", "CE", 2, "", "Letters"},
      {"binary bytes", "3CE", {"CE.VAR"}, std::string("O\0f\xFF\r\nL\re\r\n", 11), "CE", 2,
       std::string("O\0f\xFF", 4), "L\re"},
      // Only one or two letters A-T name a menu of the tree; anything else opens the main menu.
      {"three letters", "3CEF", {"CEF.VAR", "CE.VAR"}, "Office\r\n", "MAINMENU", 0, "", ""},
      {"lower case letters", "3d", {"D.VAR"}, "Games\r\n", "MAINMENU", 0, "", ""},
      {"digit", "3D1", {"D1.VAR"}, "Games\r\n", "MAINMENU", 0, "", ""},
      {"dots", "3..", {"...VAR"}, "Games\r\n", "MAINMENU", 0, "", ""},
      {"slash", "3/D", {"D.VAR"}, "Games\r\n", "MAINMENU", 0, "", ""},
      {"letter beyond T", "3U", {"U.VAR"}, "Games\r\n", "MAINMENU", 0, "", ""},
      {"letter beyond T second", "3DU", {"DU.VAR"}, "Games\r\n", "MAINMENU", 0, "", ""},
      {"extended key in the name", std::string("3\0;", 3), {"D.VAR"}, "Games\r\n", "MAINMENU", 0, "", ""},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::World w;
    // The menu files are empty because the handshake depends only on their being there.
    for (const std::string& f : c.menu_files) w.dir.Write(f, "");
    if (c.tmp) w.dir.Write("tarvo.tmp", *c.tmp);
    Start s = StartMenuEditor(w, c.keys);
    // Stops the test here if the start was refused, before s.menu is used below.
    ASSERT_TRUE(s.menu) << "ended instead: " << s.ended->exec_path;
    EXPECT_EQ(s.menu->menu_name, c.name);
    EXPECT_EQ(s.menu->menu_level, c.level);
    EXPECT_EQ(s.menu->menu_path[0], "");
    EXPECT_EQ(s.menu->menu_path[1], c.path1);
    EXPECT_EQ(s.menu->menu_path[2], c.path2);
    EXPECT_FALSE(w.dir.Has("tarvo.kbd")) << "the buffer file is consumed";
    if (c.tmp) {
      EXPECT_EQ(w.dir.Read("tarvo.tmp"), *c.tmp) << "the menu editor never touches tarvo.tmp";
    }
  }
}

TEST(MenuEditorHandshake, KeysAfterTheNameStayInTheBuffer) {
  struct Case { const char* what; std::string keys; std::string left; };
  for (const Case& c : {Case{"after the terminator", "3D" + kTerm + "XY", "XY"},
                        Case{"after nine name keys", "3ABCDEFGHIJK", "JK"},
                        Case{"nine keys then the terminator", "3ABCDEFGHI" + kTerm + "Z", kTerm + "Z"}}) {
    SCOPED_TRACE(c.what);
    test::World w;
    w.dir.Write("D.VAR", "");
    w.dir.Write("ABCDEFGHI.VAR", "");
    Start s = StartMenuEditor(w, c.keys);
    ASSERT_TRUE(s.menu);
    // Reading empties the buffer, so this collects all that the handshake left, in order.
    std::string left;
    while (auto key = w.platform.keyboard.ReadNoWait()) left.push_back(static_cast<char>(key->code));
    EXPECT_EQ(left, c.left);
  }
}

TEST(MenuEditorHandshake, HugeHandOverFileGivesAtMostATitleWidth) {
  test::World w;
  w.dir.Write("CE.VAR", "");
  // Both lines are far longer than a title, so each has to be cut by itself.
  const std::string line1(100000, 'A'), line2(5000, 'B');
  w.dir.Write("tarvo.tmp", line1 + "\r\n" + line2 + "\r\n");
  Start s = StartMenuEditor(w, "3CE");
  ASSERT_TRUE(s.menu);
  // A menu title is never longer than the 25 characters of a choice's title.
  EXPECT_EQ(s.menu->menu_path[1], std::string(25, 'A'));
  // B's here show that the rest of the long first line was skipped; cutting the file every 25
  // characters would give more A's.
  EXPECT_EQ(s.menu->menu_path[2], std::string(25, 'B'));
}

TEST(MenuEditorHandshake, WrongOrMissingStartKeyHandsBackCtrlT) {
  struct Case { const char* what; std::string keys; };
  // An empty buffer is refused like a wrong key. The last case is NUL and '3', a single extended
  // key and not the plain start key; its literal is in two pieces because "\03" would be one octal
  // escape.
  for (const Case& c : {Case{"setup start key", "2"}, Case{"setup key with a name", "2D" + kTerm},
                        Case{"empty buffer", ""}, Case{"terminator first", kTerm + "3"},
                        Case{"extended key", std::string("\0" "3", 2)}}) {
    SCOPED_TRACE(c.what);
    test::World w;
    // The shell must be present: a refusal hands back a key only if there is a program to start.
    w.dir.Write("TARVO.EXE", "shell");
    w.dir.Write("D.VAR", "");
    w.dir.Write("tarvo.tmp", "Games\r\n");
    Start s = StartMenuEditor(w, c.keys);
    ASSERT_TRUE(s.ended);
    EXPECT_EQ(s.ended->exec_path, w.dir.path() + "/TARVO.EXE");
    // The whole content is compared, so none of the refused keys may be passed on with the
    // message.
    EXPECT_EQ(w.dir.Read("tarvo.kbd"), kCtrlT);
    EXPECT_EQ(w.dir.Read("tarvo.tmp"), "Games\r\n");
    EXPECT_FALSE(w.console.screen_started) << "a refused start shows nothing";
  }
}

TEST(MenuEditorHandshake, RefusedWithoutShellEndsQuietlyAndWritesNothing) {
  test::World w;
  w.dir.Write("tarvo.tmp", "Games\r\n");
  Start s = StartMenuEditor(w, "2");
  ASSERT_TRUE(s.ended);
  EXPECT_EQ(s.ended->status, 0);
  EXPECT_EQ(s.ended->exec_path, "");
  // Loading consumed tarvo.kbd and the refusal wrote no new one, so just the file from the setup
  // remains.
  EXPECT_EQ(w.dir.Files(), std::vector<std::string>{"tarvo.tmp"});
}

TEST(SetupHandshake, AcceptsOnlyItsOwnStartKey) {
  {
    test::World w;
    w.dir.Write("TARVO.EXE", "shell");
    w.dir.Write("tarvo.kbd", "2");
    LoadKeyboardFile(w.platform.keyboard, w.files);
    // No ProgramEnded came, so StartSetupHandshake returned and the start was accepted.
    EXPECT_FALSE(Ended([&] { StartSetupHandshake(w.platform); }));
  }
  // The menu editor's start key is wrong here, with or without a name behind it, and so is an
  // empty buffer.
  for (std::string keys : {std::string("3"), std::string(""), std::string("3D")}) {
    SCOPED_TRACE(keys);
    test::World w;
    w.dir.Write("TARVO.EXE", "shell");
    w.dir.Write("tarvo.tmp", "Games\r\n");
    w.dir.Write("tarvo.kbd", keys);
    LoadKeyboardFile(w.platform.keyboard, w.files);
    auto ended = Ended([&] { StartSetupHandshake(w.platform); });
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exec_path, w.dir.path() + "/TARVO.EXE");
    EXPECT_EQ(w.dir.Read("tarvo.kbd"), kCtrlT);
    EXPECT_FALSE(w.dir.Has("tarvo.tmp")) << "the setup program deletes tarvo.tmp whenever it hands back";
  }
}

// The two inputs act independently: refused decides which key goes into tarvo.kbd, and editor
// decides whether tarvo.tmp stays. The test runs all four combinations.
struct HandBackCase {
  const char* what;
  Program editor;
  bool refused;
  std::string kbd;
  bool tmp_kept;
};

TEST(HandBack, LeavesExactlyOneKeyAndStartsTheShell) {
  for (const HandBackCase& c : {HandBackCase{"menu editor, normal end", Program::kMenuEditor, false, "S", true},
                                HandBackCase{"menu editor, refused", Program::kMenuEditor, true, kCtrlT, true},
                                HandBackCase{"setup, normal end", Program::kSetup, false, "S", false},
                                HandBackCase{"setup, refused", Program::kSetup, true, kCtrlT, false}}) {
    SCOPED_TRACE(c.what);
    test::World w;
    w.dir.Write("TARVO.EXE", "shell");
    w.dir.Write("tarvo.tmp", "Games\r\n");
    w.platform.keyboard.StuffKeys(DecodeKeyBytes("XYZ"));  // left over from the editing: must not reach the shell
    auto ended = Ended([&] { HandBack(w.platform, c.editor, c.refused); });
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exec_path, w.dir.path() + "/TARVO.EXE");
    EXPECT_EQ(w.dir.Read("tarvo.kbd"), c.kbd);
    EXPECT_EQ(w.dir.Has("tarvo.tmp"), c.tmp_kept);
  }
}

TEST(HandBack, FindsTheShellWhateverTheCaseOfItsName) {
  test::World w;
  w.dir.Write("tarvo.exe", "shell");
  auto ended = Ended([&] { HandBack(w.platform, Program::kMenuEditor, false); });
  ASSERT_TRUE(ended);
  // The path carries the name as it is on disk, which matters where file names are case-sensitive.
  EXPECT_EQ(ended->exec_path, w.dir.path() + "/tarvo.exe");
  EXPECT_EQ(w.dir.Read("tarvo.kbd"), "S");
}

TEST(HandBack, WithoutShellEndsWithStatusZeroAndTouchesNothing) {
  // The setup program is included because it deletes tarvo.tmp when there is a shell; with none,
  // even that file has to stay.
  for (Program editor : {Program::kMenuEditor, Program::kSetup}) {
    test::World w;
    w.dir.Write("tarvo.tmp", "Games\r\n");
    w.platform.keyboard.StuffKeys(DecodeKeyBytes("XY"));
    auto ended = Ended([&] { HandBack(w.platform, editor, false); });
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->status, 0);
    EXPECT_EQ(ended->exec_path, "");
    // The two keys still in the buffer must not turn into a tarvo.kbd either.
    EXPECT_EQ(w.dir.Files(), std::vector<std::string>{"tarvo.tmp"});
  }
}

TEST(HandBack, StillStartsTheShellWhenTmpCannotBeDeleted) {
  test::World w;
  test::FaultyFileSystem files(w.files);
  // HandBack gets this platform so that its file calls pass through the faulty layer; w.platform
  // is not built on it and would never meet the fault. The files themselves are still those of
  // w.dir.
  Platform platform(w.console, files);
  w.dir.Write("TARVO.EXE", "shell");
  w.dir.Write("tarvo.tmp", "Games\r\n");
  files.FailMatching(test::FileOp::kDelete, "tarvo.tmp", test::Fault::kCannotCreate);
  auto ended = Ended([&] { HandBack(platform, Program::kSetup, false); });
  ASSERT_TRUE(ended);
  // Proves that the delete was tried once and failed. Without this the test would also pass if
  // HandBack never tried it.
  EXPECT_EQ(files.failures(test::FileOp::kDelete), 1);
  EXPECT_EQ(ended->exec_path, w.dir.path() + "/TARVO.EXE");
  EXPECT_EQ(w.dir.Read("tarvo.kbd"), "S");
}

TEST(HandBack, StartsTheShellEvenWhenTheMessageCannotBeWritten) {
  test::World w;
  test::FaultyFileSystem files(w.files);
  Platform platform(w.console, files);
  w.dir.Write("TARVO.EXE", "shell");
  // Only the write of the message fails; the shell is still there to be found.
  files.FailMatching(test::FileOp::kWriteAtomic, "tarvo.kbd", test::Fault::kDiskFull);
  auto ended = Ended([&] { HandBack(platform, Program::kMenuEditor, false); });
  ASSERT_TRUE(ended);
  EXPECT_EQ(files.failures(test::FileOp::kWriteAtomic), 1);
  EXPECT_EQ(ended->exec_path, w.dir.path() + "/TARVO.EXE") << "the user is not left without the shell";
  // The failed write leaves no tarvo.kbd at all, not even an empty or partial one, so the shell
  // starts without a message.
  EXPECT_EQ(w.dir.Files(), std::vector<std::string>{"TARVO.EXE"});
}

}  // namespace
}  // namespace tarvo
