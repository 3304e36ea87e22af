// Keys typed ahead and the mouse in the two editors: a burst acts as slow
// typing would, a question drops what was typed before it appeared, a click
// goes to the field it hit, and Y and N answer by a click as by a key.
#include <gtest/gtest.h>

#include "formats/setup_file.h"
#include "setup/setup_program.h"
#include "support/menu_fixture.h"

namespace tarvo::test {
namespace {

std::vector<Key> KeysOf(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(Plain(static_cast<uint8_t>(c)));
  return keys;
}

class EditorInputTest : public AppsMenuTest {
 protected:
  // Where the cursor stands, checked when the script gets there.
  void ExpectCursor(int row, int column, const char* what) {
    world.console.Then([this, row, column, what] {
      EXPECT_EQ(world.screen().cursor.row, row) << what;
      EXPECT_EQ(world.screen().cursor.column, column) << what;
    });
  }
};

TEST_F(EditorInputTest, AWordSentAtOnceLandsWholeAndEnterGoesOnToTheNextField) {
  Down(1);
  world.console.TypeAhead(KeysOf("Letters\rsecret"));
  EXPECT_EQ(SavedMenu(), kApps + ChoiceRecord("Letters", ' ', ' ', ' ', "", "", ' ', "SECRET"));
}

TEST_F(EditorInputTest, ABurstLongerThanTheTitleGoesOnAsTypingWould) {
  Down(1);
  // Typing into the last cell moves on to the password, and past its end on to
  // the Menu/Program column, where the blank of "too long" chooses Program.
  world.console.TypeAhead(KeysOf("A title of forty characters, far too long"));
  EXPECT_EQ(SavedMenu(), kApps + ChoiceRecord("A title of forty characte", 'P', ' ', ' ', "", "", ' ', "RS, FAR"));
}

TEST_F(EditorInputTest, AKeyTypedBeforeTheSaveQuestionAppearedDoesNotAnswerIt) {
  Keys("Office");
  world.console.TypeAhead({Plain(27), Plain('y')});
  Keys("n");
  ASSERT_TRUE(Run());
  EXPECT_EQ(Menu(), kApps) << "the y typed ahead of the question saved the menu";
}

TEST_F(EditorInputTest, AHeldDownStopsWhenItIsLetGo) {
  world.console.TypeAhead(std::vector<Key>(50, Extended(scan::kDown)));
  ExpectCursor(5, 5, "one row down, not fifty");
  Keys("\x1b");
  ASSERT_TRUE(Run());
}

TEST_F(EditorInputTest, AClickPutsTheCursorOnTheFieldItHits) {
  Down(1);
  Keys("Games");
  world.console.Click(4, 35);  // the password of choice A
  ExpectCursor(4, 31, "A's password");
  world.console.Click(6, 70);  // the command of choice C
  ExpectCursor(6, 64, "C's command");
  world.console.Click(6, 78);  // the Return column, hidden on the main menu: nothing
  ExpectCursor(6, 64, "still C's command");
  world.console.Click(5, 2);   // B's letter: its row, in the same column
  ExpectCursor(5, 64, "B's command");
  Keys("PLAY");
  EXPECT_EQ(SavedMenu(), kApps + ChoiceRecord("Games", ' ', ' ', ' ', "", "PLAY"));
}

TEST_F(EditorInputTest, AClickOnYOrNAnswersTheQuestionAndClicksElsewhereDoNot) {
  Keys("Office");
  Keys("\x1b");  // "Save changes ( / )?" on row 25
  world.console.Then([this] { EXPECT_TRUE(ScreenHolds("Save changes (Y/N)?")); });
  world.console.Click(25, 40);
  world.console.Mouse({MouseAction::kWheelDown, 25, 18});
  world.console.Click(25, 18);  // the Y
  ASSERT_TRUE(Run());
  EXPECT_EQ(Menu(), ChoiceRecord("AppsOffice", 'M'));
}

TEST_F(EditorInputTest, AStatusLineLabelActsAsItsKey) {
  Keys("Office");
  world.console.Click(24, 8);   // "Esc: Exit/Save"
  world.console.Click(25, 20);  // the N of "Save changes ( / )?"
  ASSERT_TRUE(Run());
  EXPECT_EQ(Menu(), kApps);
}

TEST_F(EditorInputTest, AClickInTheSelectionWindowPicksTheAnswer) {
  Down(1);
  Keys("Games\t\t");  // title, password, and the Menu/Program column with its window
  world.console.Then([this] { EXPECT_TRUE(ScreenHolds("Is this choice a Menu or a Program?")); });
  // The window opens below row 5 at column 1: its question row is 8, "Program" from column 47.
  world.console.Click(8, 49);
  Keys("\x1b");
  Keys("y");
  ASSERT_TRUE(Run());
  EXPECT_EQ(Menu().substr(66, 26), ChoiceRecord("Games", 'P').substr(0, 26));
}

TEST_F(EditorInputTest, AClickOnAScriptLineGoesToIt) {
  world.dir.Write("MAINMENU.VAR", ChoiceRecord("Games", 'P', ' ', 'C', "\\GAMES", "PLAY", 'N'));
  Press(scan::kF3);  // the script editor, on its last line
  world.console.Then([this] { EXPECT_TRUE(ScreenHolds("*** SCRIPT:  Games ***")); });
  world.console.Click(4, 20);  // line A, "C:"
  Press(scan::kEnd);
  Keys("X");
  Keys("\x1b");
  Keys("y");  // the script saved
  Keys("\x1b");
  Keys("y");  // the menu saved
  ASSERT_TRUE(Run());
  EXPECT_EQ(world.dir.Read("A.SCR").substr(0, 5), "C:X\r\n");
}

// tarvo2: a click on a colour cell goes there, a second click on it turns the colour on.
TEST(SetupInput, AClickGoesToAColourCellAndAnotherTurnsItsColourOn) {
  World world;
  world.platform.keyboard.StuffKeys({Plain('2')});
  world.console.Click(15, 20);  // the banner's foreground
  world.console.Click(15, 20);  // on by one, as Right does
  world.console.Type("\x1b");
  world.console.Type("y");
  RunUntilEnded([&] { RunSetupProgram(world.platform); });
  SetupRecord record;
  ColorScheme colors;
  ASSERT_TRUE(ReadSetupFile(world.files, record, colors));
  EXPECT_NE(colors.Foreground(ScreenElement::kBanner), DefaultColors(7).Foreground(ScreenElement::kBanner));
}

// tarvo2's key line: a click on a key's label is that key, between the labels nothing.
TEST(SetupInput, AKeyLineLabelActsAsItsKey) {
  World world;
  auto row = [&world](int r) { return world.Row(r); };
  world.platform.keyboard.StuffKeys({Plain('2')});
  world.console.Click(22, 28);  // between "/Save" and "F1": nothing
  world.console.Then([&] { EXPECT_EQ(row(23).find("( / )"), std::string::npos); });
  world.console.Click(22, 36);  // "F1 for Help"
  world.console.Then([&] { EXPECT_NE(world.ScreenText().find("Press any key"), std::string::npos) << world.ScreenText(); });
  world.console.Type(" ");
  world.console.Click(22, 60);  // "F10 to Restore Original Colors"
  world.console.Then([&] { EXPECT_NE(row(23).find("Restore Original Colors (Y/N)?"), std::string::npos) << row(23); });
  world.console.Type("n");
  world.console.Click(22, 24);  // "/Save", part of "Esc to Exit/Save": nothing changed, so it ends
  const std::optional<ProgramEnded> ended = RunUntilEnded([&] { RunSetupProgram(world.platform); });
  EXPECT_TRUE(ended.has_value()) << "the click on Esc's label did not end the program";
  EXPECT_TRUE(world.console.ScriptDone());
}

}  // namespace
}  // namespace tarvo::test
