/*
 * Checks the 93-byte setup record in both directions, and what happens to the directory entry that
 * should hold it. Expected bytes are built by Record from plain fields, separately from the code
 * under test, so parsing and packing are each held to the layout before the round trip joins them.
 * Parsing fills a setup and a colour scheme passed in by the caller, and many tests preset these
 * to see what is left alone. Tests that need a directory make a fresh test::World for each case,
 * so no files carry over.
 */
#include "formats/setup_file.h"

#include <gtest/gtest.h>

#include "formats/text.h"
#include "platform/text_screen.h"
#include "support/headless.h"
#include "support/invalid_setups.h"
#include "support/screen_picture.h"

namespace tarvo {
namespace {

using test::Pad;

// The fields as text before padding; those left out of an initializer are empty and become blanks.
// The colours default to kColourDefaults in two-character cells: "155 157 " reads as 15, 5, 15, 7.
struct Fields {
  std::string banner, exit_command, exit_password, modify_password, blanking, time, date, ret;
  std::string colors = "155 157 154 152 151 152 ";
};

// The 93 bytes, field by field from the layout table.
std::string Record(const Fields& f) {
  // The widths add up to 35 + 13 + 8 + 8 + 2 + 1 + 1 + 1 + 24 = 93. The exit password therefore
  // starts at offset 48 and the colours at offset 69, which other tests use as plain numbers.
  return Pad(f.banner, 35) + Pad(f.exit_command, 13) + Pad(f.exit_password, 8) + Pad(f.modify_password, 8) +
         Pad(f.blanking, 2) + Pad(f.time, 1) + Pad(f.date, 1) + Pad(f.ret, 1) + Pad(f.colors, 24);
}

// A scheme is indexed from 1 to 12 while the array starts at 0, hence the shift by one. Foreground
// and background alternate, so odd places are foregrounds.
ColorScheme Scheme(std::array<int, 12> c) {
  ColorScheme s;
  for (int k = 1; k <= 12; ++k) s[k] = c[static_cast<size_t>(k - 1)];
  return s;
}

// Both schemes are written out as numbers, so DefaultColors is compared with fixed values and not
// with itself.
const ColorScheme kColourDefaults = Scheme({15, 5, 15, 7, 15, 4, 15, 2, 15, 1, 15, 2});
const ColorScheme kMonoDefaults = Scheme({7, 0, 7, 0, 15, 0, 15, 0, 15, 0, 15, 0});

// Kinds 2 and 3 are the two sides of the border between the schemes.
TEST(DefaultColors, ColourAboveKindTwoElseMonochrome) {
  for (int kind : {3, 4, 5, 6, 7}) EXPECT_EQ(DefaultColors(kind), kColourDefaults) << kind;
  for (int kind : {1, 2}) EXPECT_EQ(DefaultColors(kind), kMonoDefaults) << kind;
}

// The setup program presets blanking, time and date, while the menu editor leaves these three
// empty; the title is the same in both.
TEST(ProgramDefaults, DifferBetweenTheTwoEditors) {
  SetupRecord setup = SetupProgramDefaults();
  EXPECT_EQ(setup, (SetupRecord{"TARVO", "", "", "", "2", "1", "1", ""}));
  EXPECT_EQ(MenuEditorSetupDefaults(), (SetupRecord{"TARVO", "", "", "", "", "", "", ""}));
}

// A refused file must leave both outputs as they were, so a caller can put defaults into them
// first and read over them.
TEST(ReadSetupFile, OnlyAFileOfExactly93BytesIsRead) {
  const SetupRecord untouched{"KEEP", "", "", "", "", "", "", ""};
  struct Case { const char* what; std::optional<std::string> bytes; bool read; };
  // Its colours match neither default scheme, so a successful read cannot be mistaken for values
  // that were there before.
  const std::string good = Record({"Office", "", "", "", "5", "3", "4", "1", "1 0 2 0 3 0 4 0 5 0 6 0 "});
  for (const Case& c : {Case{"absent", std::nullopt, false}, Case{"empty", std::string(), false},
                        Case{"92 bytes", good.substr(0, 92), false}, Case{"94 bytes", good + " ", false},
                        Case{"93 bytes", good, true}}) {
    SCOPED_TRACE(c.what);
    test::World w;
    if (c.bytes) w.dir.Write("TARVO.CFG", *c.bytes);  // found whatever the case of its name
    SetupRecord setup = untouched;
    ColorScheme colors = kMonoDefaults;
    EXPECT_EQ(ReadSetupFile(w.files, setup, colors), c.read);
    if (c.read) {
      EXPECT_EQ(setup, (SetupRecord{"Office", "", "", "", "5", "3", "4", "1"}));
      EXPECT_EQ(colors, Scheme({1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}));
    } else {
      EXPECT_EQ(setup, untouched);
      EXPECT_EQ(colors, kMonoDefaults);
    }
    if (c.bytes) {
      EXPECT_EQ(w.dir.Read("TARVO.CFG"), *c.bytes) << "reading never changes the file";
    }
  }
}

// Each file that gives no setup is told apart, without waiting on a FIFO; a
// valid file, or none, has no fault.
TEST(SetupFileFault, SaysWhatIsWrongWithWhatHoldsTheName) {
  for (const test::InvalidSetup& c : test::InvalidSetups()) {
    SCOPED_TRACE(c.what);
    test::World w;
    test::MakeInvalidSetup(w.dir.path(), c);
    EXPECT_EQ(w.files.KindOf("TARVO.CFG"), c.kind) << "found whatever the case of its name";
    // The fault is worded to follow the file's name in a sentence; the setup program shows it that
    // way on row 25.
    EXPECT_EQ(SetupFileFault(w.files), c.fault);
    EXPECT_TRUE(test::HoldsInvalidSetup(w.dir.path(), "tarvo.cfg", c)) << "looking changes nothing";
  }
  test::World w;
  // The empty string stands for both no file and a valid one, so this call alone does not tell the
  // two apart.
  EXPECT_EQ(SetupFileFault(w.files), "") << "no file";
  w.dir.Write("TARVO.CFG", test::GuardedSetupRecord());
  EXPECT_EQ(SetupFileFault(w.files), "") << "a valid one";
}

// The first free name of tarvo.cfg.bad, .1, .2 ... holds what was there, and
// the name is free for a new file.
TEST(KeepSetupFileAside, KeepsWhatWasThereUnderTheFirstFreeName) {
  for (const test::InvalidSetup& c : test::InvalidSetups()) {
    SCOPED_TRACE(c.what);
    test::World w;
    // With the plain .bad name already taken, the next free one is .bad.1, and the earlier copy
    // must survive.
    w.dir.Write("tarvo.cfg.bad", "an earlier one");
    test::MakeInvalidSetup(w.dir.path(), c);
    EXPECT_EQ(KeepSetupFileAside(w.files), "tarvo.cfg.bad.1");
    EXPECT_TRUE(test::HoldsInvalidSetup(w.dir.path(), "tarvo.cfg.bad.1", c));
    EXPECT_EQ(w.dir.Read("tarvo.cfg.bad"), "an earlier one");
    const bool copied = c.kind == EntryKind::kRegular;
    EXPECT_EQ(w.files.KindOf("tarvo.cfg"), copied ? EntryKind::kRegular : EntryKind::kAbsent)
        << "a file is copied, so that its name keeps its access; anything else is moved";
  }
  test::World w;
  EXPECT_EQ(KeepSetupFileAside(w.files), std::nullopt) << "nothing to keep";
}

// Blanks are taken off both ends but kept inside, as in "C D".
TEST(ParseSetupRecord, FieldsLoseTheirBlanks) {
  SetupRecord setup;
  ColorScheme colors = kMonoDefaults;
  ASSERT_TRUE(ParseSetupRecord(Record({"  My Menus  ", "EXIT.BAT", "AB", "C D", "Of", "2", "8", " ",
                                       "155 157 154 152 151 152 "}),
                               setup, colors));
  EXPECT_EQ(setup.banner_title, "My Menus");
  EXPECT_EQ(setup.exit_command, "EXIT.BAT");
  EXPECT_EQ(setup.exit_password, "AB");
  EXPECT_EQ(setup.modify_password, "C D");
  // The field is two characters wide, so "Off" is stored as "Of".
  EXPECT_EQ(setup.blanking_minutes, "Of");
  EXPECT_EQ(NumberOfText(setup.blanking_minutes), 0) << "off reads as 0";
  EXPECT_EQ(setup.time_format, "2");
  EXPECT_EQ(setup.date_format, "8");
  EXPECT_EQ(setup.return_to_main, "");
  EXPECT_EQ(NumberOfText(setup.return_to_main), 0) << "a blank reads as 0";
  EXPECT_EQ(colors, kColourDefaults);

  // Parsing again into the same setup shows that a blank field clears the old value: the title
  // turns from "My Menus" into an empty one and does not fall back to a default.
  ASSERT_TRUE(ParseSetupRecord(Record({std::string(35, ' '), "", "", "", "10", "", "", ""}), setup, colors));
  EXPECT_EQ(setup.banner_title, "");
  EXPECT_EQ(NumberOfText(setup.blanking_minutes), 10);
}

// The colours are taken as twelve cells of two characters, or not at all. A field of blanks or
// zeros is refused, and so is one whose only other digit is the 24th character; a 1 as the 23rd
// character is enough. In "1 xx2 3 " the cell "xx" reads as 0 and the cells behind it keep their
// places.
TEST(ParseSetupRecord, ColourFieldRules) {
  struct Case { const char* what; std::string field; std::optional<ColorScheme> result; };
  const std::vector<Case> cases = {
      {"the colour defaults", "155 157 154 152 151 152 ", kColourDefaults},
      {"all blanks", std::string(24, ' '), std::nullopt},
      {"all zeros", std::string(24, '0'), std::nullopt},
      {"only the 24th character non-zero", "0 0 0 0 0 0 0 0 0 0 0  5", std::nullopt},
      {"a digit at the 23rd character", "0 0 0 0 0 0 0 0 0 0 0 1 ", Scheme({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})},
      {"blank before or after the digit", " 7 7 1 1 2 2 3 3 4 4 5 5", Scheme({7, 7, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5})},
      {"backgrounds above 7 are kept", "1415131211 9 8 7 6 5 4 3", Scheme({14, 15, 13, 12, 11, 9, 8, 7, 6, 5, 4, 3})},
      {"letters read as 0", "1 xx2 3 4 5 6 7 8 9 1 2 ", Scheme({1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetupRecord setup;
    ColorScheme colors = kMonoDefaults;
    ASSERT_TRUE(ParseSetupRecord(Record({"T", "", "", "", "", "", "", "", c.field}), setup, colors));
    // A refused field leaves the scheme that was passed in. The preset is the monochrome one, so
    // that the colour defaults in the first case can only come from the field.
    EXPECT_EQ(colors, c.result.value_or(kMonoDefaults));
    EXPECT_EQ(setup.banner_title, "T") << "the other fields are taken even when the colours are not";
  }
}

// The fields hold numbers above 15, minus signs, FF bytes and points. Which number each cell
// becomes is not fixed here; what counts is that naming and packing cope with it.
TEST(ParseSetupRecord, OutOfRangeColoursStaySafe) {
  for (std::string field : {std::string(24, '9'), std::string("-1-9-5-7-8-2-3-4-5-6-7-8"),
                            std::string(24, '\xFF').replace(0, 1, "9"), std::string("9.9.9.9.9.9.9.9.9.9.9.9.")}) {
    SCOPED_TRACE(field);
    SetupRecord setup;
    ColorScheme colors = kColourDefaults;
    ASSERT_TRUE(ParseSetupRecord(Record({"", "", "", "", "", "", "", "", field}), setup, colors));
    for (int k = 1; k <= 12; ++k) {
      EXPECT_EQ(ColorName(colors[k]).size(), 10u);
      // The attribute keeps four bits of foreground, three of background, and the blink bit.
      const int attr = PackColor(colors[k], colors[k]);
      EXPECT_EQ(attr & 0x0F, colors[k] & 0x0F);
      EXPECT_EQ((attr >> 4) & 0x07, colors[k] & 0x07);
    }
  }
}

// The equal width lets a short name drawn over a longer one cover it completely.
TEST(ColorName, SixteenNamesOfTenCharacters) {
  const char* names[16] = {"Black     ", "Blue      ", "Green     ", "Cyan      ", "Red       ", "Magenta   ",
                           "Brown     ", "White     ", "Gray      ", "Lt Blue   ", "Lt Green  ", "Lt Cyan   ",
                           "Lt Red    ", "Lt Magenta", "Yellow    ", "Hi White  "};
  for (int n = 0; n < 16; ++n) EXPECT_EQ(ColorName(n), names[n]) << n;
  // Outside 0 to 15 only the width is promised, not which name comes back.
  for (int n : {16, 99, 255, -1, -32768, 1 << 30}) EXPECT_EQ(ColorName(n).size(), 10u) << n;
}

TEST(PackSetupRecord, WritesTheLayoutByteForByte) {
  EXPECT_EQ(PackSetupRecord(SetupProgramDefaults(), DefaultColors(7)),
            Record({"TARVO", "", "", "", "2", "1", "1", "", "155 157 154 152 151 152 "}));
  // Two-digit numbers fill their cell, so 15 and 0 appear as "150 " with no blank between them.
  EXPECT_EQ(PackSetupRecord(SetupProgramDefaults(), DefaultColors(1)),
            Record({"TARVO", "", "", "", "2", "1", "1", "", "7 0 7 0 150 150 150 150 "}));
  EXPECT_EQ(PackSetupRecord(SetupRecord{"Office", "LOGOUT", "EXIT", "MOD", "Off", "4", "8", "1"}, kColourDefaults),
            Record({"Office", "LOGOUT", "EXIT", "MOD", "Of", "4", "8", "1"}));
  EXPECT_EQ(PackSetupRecord(SetupRecord{"", "", "", "", "10", "0", "0", "0"}, kColourDefaults),
            Record({"", "", "", "", "10", "0", "0", "0"}));
}

// Cutting keeps the front of a value: "100" minutes are written as "10" and a time format of "12"
// as "1".
TEST(PackSetupRecord, CutsFieldsToTheirWidths) {
  const SetupRecord setup{std::string(40, 'B'), "ABCDEFGHIJKLMNOP", "123456789", "ABCDEFGHIJ", "100", "12", "34", "10"};
  EXPECT_EQ(PackSetupRecord(setup, kColourDefaults),
            Record({std::string(35, 'B'), "ABCDEFGHIJKLM", "12345678", "ABCDEFGH", "10", "1", "3", "1"}));
}

// A first character of blank or below turns the whole 35-character field into blanks; the title is
// not trimmed and kept. The NUL case needs its length of 7, or the string would be empty.
TEST(PackSetupRecord, BannerStartingWithABlankOrControlIsWrittenAsBlanks) {
  for (std::string banner : {std::string(" Office"), std::string("\x01Office"), std::string("\x1F"),
                             std::string("\0Office", 7)}) {
    SetupRecord setup = SetupProgramDefaults();
    setup.banner_title = banner;
    EXPECT_EQ(PackSetupRecord(setup, kColourDefaults).substr(0, 35), std::string(35, ' ')) << banner;
  }
}

// The trimming has to come before the cutting: a time format of " 3" cut to its one character
// first would be only the blank.
TEST(PackSetupRecord, LeadingBlanksOfTheNumbersAreRemoved) {
  const SetupRecord setup{"T", "", "", "", " 5", " 3", " 2", "1"};
  EXPECT_EQ(PackSetupRecord(setup, kColourDefaults), Record({"T", "", "", "", "5", "3", "2", "1"}));
}

// 100 and 255 need three characters, and a cell has two. The first three cells end at offset 69 +
// 6 = 75, so the text from there must start with the fourth colour, 7.
TEST(PackSetupRecord, OutOfRangeColoursKeepEveryCellTwoCharacters) {
  const std::string record =
      PackSetupRecord(SetupProgramDefaults(), Scheme({100, -3, 255, 7, 15, 1, 15, 2, 15, 1, 15, 2}));
  ASSERT_EQ(record.size(), 93u);
  // Whatever a stray number becomes, the cells after it are where the layout puts them.
  EXPECT_EQ(record.substr(75), "7 151 152 151 152 ");
  SetupRecord setup;
  ColorScheme colors;
  ASSERT_TRUE(ParseSetupRecord(record, setup, colors));
  EXPECT_EQ(colors[4], 7);
}

// All twelve colours differ, so two cells that changed places on the way would show.
TEST(SetupRecordRoundTrip, PackThenParseGivesTheValuesBack) {
  const SetupRecord setup{"My Menus", "EXIT.BAT", "PASS", "WORD", "45", "2", "6", "1"};
  const ColorScheme colors = Scheme({0, 7, 14, 1, 12, 4, 9, 2, 10, 3, 13, 5});
  SetupRecord back;
  ColorScheme back_colors;
  ASSERT_TRUE(ParseSetupRecord(PackSetupRecord(setup, colors), back, back_colors));
  EXPECT_EQ(back, setup);
  EXPECT_EQ(back_colors, colors);
}

}  // namespace
}  // namespace tarvo
