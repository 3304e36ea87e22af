// Text pasted at the terminal: it types into the field it was pasted in, as
// fast typing would, and never answers a question or closes a window.
#include <gtest/gtest.h>

#include "support/menu_fixture.h"

namespace tarvo::test {
namespace {

constexpr uint8_t kF1 = 59;

using PasteTest = AppsMenuTest;

TEST_F(PasteTest, APasteTypesTheTitleWhole) {
  Down(1);
  world.console.Paste("Pasted title");
  EXPECT_EQ(SavedMenu(), kApps + ChoiceRecord("Pasted title"));
}

TEST_F(PasteTest, TypingGoesOnAfterAPaste) {
  Down(1);
  world.console.Paste("Pas");
  Keys("ted");
  EXPECT_EQ(SavedMenu(), kApps + ChoiceRecord("Pasted"));
}

TEST_F(PasteTest, APasteLongerThanTheFieldFillsItAndStops) {
  Down(1);
  world.console.Paste("A title of forty characters, far too long");
  Keys("\x1b");
  Keys("y");
  ASSERT_TRUE(Run());
  // Not a character of it runs on into the password column after the title.
  EXPECT_EQ(Menu(), kApps + ChoiceRecord("A title of forty characte"));
}

TEST_F(PasteTest, APastedLineEndGoesOnToTheNextFieldAsEnterDoes) {
  Down(1);
  world.console.Paste("Games\nsecret");
  EXPECT_EQ(SavedMenu(), kApps + ChoiceRecord("Games", ' ', ' ', ' ', "", "", ' ', "SECRET"));
}

TEST_F(PasteTest, APasteDoesNotAnswerTheSaveQuestion) {
  Keys("Office");
  Keys("\x1b");            // "Save changes ( / )?"
  world.console.Paste("y");
  Keys("n");
  ASSERT_TRUE(Run());
  EXPECT_EQ(Menu(), kApps) << "the pasted y saved the menu";
}

TEST_F(PasteTest, APasteNeitherClosesAWindowNorTypesBehindIt) {
  Down(1);
  Press(kF1);                  // help: "Press any key"
  world.console.Paste("xyz");
  Keys(" ");                   // closes the help
  Keys("Games");
  EXPECT_EQ(SavedMenu(), kApps + ChoiceRecord("Games"));
}

}  // namespace
}  // namespace tarvo::test
