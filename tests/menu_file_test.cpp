/*
 * Checks how menu choices turn into fixed-width records and back, how a choice's kind is worked
 * out from its stored fields, and how a menu is named and saved. Expected bytes come from
 * ChoiceRecord, so parsing and packing are each held to a layout built outside them as well as to
 * each other. The in-memory tests pass strings straight to ParseMenuFile and PackMenuFile. The
 * SaveMenuFile tests work in a World's directory, and the failure test puts a FaultyFileSystem in
 * front of it.
 */
#include "formats/menu_file.h"

#include <gtest/gtest.h>

#include "support/faulty_file_system.h"
#include "support/headless.h"
#include "support/menu_fixture.h"

namespace tarvo {
namespace {

using test::ChoiceRecord;

// 66 bytes is one whole record: Title 25, Kind 1, Return 1, Drive 1, Directory 18, Command 11,
// Parameter 1 and Password 8.
const std::string kBlankRecord(66, ' ');
// A script choice has this byte in Drive and across the full 18 cells of Directory.
const std::string kScript18(18, '\xAF');

// The arguments fill the members by position, in the order of the record's fields. All are
// strings, even the one-character fields, so a test can pass an empty or overlong value that
// ChoiceRecord's char arguments could not express.
MenuChoice Choice(std::string title, std::string kind, std::string ret, std::string drive, std::string dir,
                  std::string command, std::string parameter, std::string password) {
  return MenuChoice{std::move(title), std::move(kind),    std::move(ret),       std::move(drive),
                    std::move(dir),   std::move(command), std::move(parameter), std::move(password)};
}

// A menu of every kind of choice, with a gap at C and its last choice at F.
const std::string kFixture = ChoiceRecord("Word Processing", 'P', 'Y', 'C', "\\WP51", "WP", 'N', "SECRET") +
                             ChoiceRecord("Games", 'M', ' ', ' ', "", "", ' ', "") +
                             kBlankRecord +
                             ChoiceRecord("Backup Script", 'P', 'N', '\xAF', kScript18, "", 'N', "") +
                             ChoiceRecord("Undecided", ' ', ' ', ' ', "", "", ' ', "PW") +
                             ChoiceRecord("Anywhere", 'P', 'N', '.', "\\UTIL\\BIN\\TOOLS\\X", "LONGCOMMAND", 'Y', "12345678");

TEST(ParseMenuFile, ReadsEveryFieldOfTheLayout) {
  int count = -1;
  MenuChoices c = ParseMenuFile(kFixture, &count);
  // Only titled choices count: A, B, D, E and F give 5, although the last of them stands in the
  // sixth record.
  EXPECT_EQ(count, 5);
  EXPECT_EQ(c[0], Choice("Word Processing", "P", "Y", "C", "\\WP51", "WP", "N", "SECRET"));
  // A blank Kind, Return or Drive is read as one space, but a blank Parameter as an empty string,
  // like the longer fields.
  EXPECT_EQ(c[1], Choice("Games", "M", " ", " ", "", "", "", ""));
  EXPECT_EQ(c[2], MenuChoice{});
  EXPECT_EQ(c[3], Choice("Backup Script", "P", "N", "\xAF", kScript18, "", "N", ""));
  EXPECT_EQ(KindOf(c[3]), ChoiceKind::kScript);
  EXPECT_EQ(c[4], Choice("Undecided", " ", " ", " ", "", "", "", "PW")) << "one-character fields as stored";
  EXPECT_EQ(c[5], Choice("Anywhere", "P", "N", ".", "\\UTIL\\BIN\\TOOLS\\X", "LONGCOMMAND", "Y", "12345678"));
  for (size_t k = 6; k < 20; ++k) EXPECT_EQ(c[k], MenuChoice{}) << k;
}

// The kind as the record's Kind and Drive bytes give it, read back from a file.
TEST(ChoiceKind, ReadFromTheKindAndDriveOfARecord) {
  // Drive decides only when Kind is not "M". The comparison is case-sensitive, so "m" is a
  // program, and a control byte such as 0x01 counts as no letter at all.
  struct Case {
    const char* kind;
    const char* drive;
    ChoiceKind expected;
  } cases[] = {
      {"M", " ", ChoiceKind::kMenu},      {"M", "\xAF", ChoiceKind::kMenu},        // a menu keeps no Drive
      {"P", "C", ChoiceKind::kProgram},   {"X", "C", ChoiceKind::kProgram},         // any other letter runs
      {"P", "\xAF", ChoiceKind::kScript}, {" ", "\xAF", ChoiceKind::kScript},
      {" ", "C", ChoiceKind::kUndecided}, {"\x01", " ", ChoiceKind::kUndecided},
      {"m", " ", ChoiceKind::kProgram},
  };
  for (const Case& c : cases) {
    const MenuChoices read = ParseMenuFile(ChoiceRecord("Title", c.kind[0], ' ', c.drive[0]));
    EXPECT_EQ(KindOf(read[0]), c.expected) << "Kind '" << c.kind << "' Drive '" << c.drive << "'";
  }
  EXPECT_EQ(KindOf(MenuChoice{}), ChoiceKind::kUndecided);
}

TEST(ChoiceKind, SetKindIsReadBackAndKeepsTheRecordLayout) {
  // All 16 pairs are tried, because leaving a kind has to undo what marked it. Going from script
  // to program, for instance, must replace the 0xAF in Drive, or KindOf would still answer
  // kScript.
  for (ChoiceKind from : {ChoiceKind::kUndecided, ChoiceKind::kMenu, ChoiceKind::kProgram, ChoiceKind::kScript}) {
    for (ChoiceKind to : {ChoiceKind::kUndecided, ChoiceKind::kMenu, ChoiceKind::kProgram, ChoiceKind::kScript}) {
      MenuChoice c = Choice("T", " ", "N", "C", "\\DIR", "CMD", "N", "");
      SetKind(c, from);
      SetKind(c, to);
      EXPECT_EQ(KindOf(c), to) << static_cast<int>(from) << " -> " << static_cast<int>(to);
    }
  }
  // A script stays the program it was: its letter is kept, Drive, Directory and Command give way.
  MenuChoice c = Choice("T", "X", "N", "C", "\\DIR", "CMD", "Y", "PW");
  SetKind(c, ChoiceKind::kScript);
  EXPECT_EQ(c, Choice("T", "X", "N", "\xAF", kScript18, "", "Y", "PW"));
  EXPECT_EQ(PackMenuFile({c}), ChoiceRecord("T", 'X', 'N', '\xAF', kScript18, "", 'Y', "PW"));
  // This starts from the script left by the previous step, so the 0xAF bytes in Drive and
  // Directory must not reach the menu's record.
  SetKind(c, ChoiceKind::kMenu);
  EXPECT_EQ(PackMenuFile({c}), ChoiceRecord("T", 'M', ' ', ' ', "", "", ' ', "PW")) << "a menu stores no program fields";
}

// F3 gives the letter "P" to a choice that has none; a script stays a script.
TEST(ChoiceKind, GiveProgramLetterOnlyWhereTheLetterIsMissing) {
  struct Case {
    const char* kind;
    const char* drive;
    bool given;
    ChoiceKind after;
  } cases[] = {
      {" ", "C", true, ChoiceKind::kProgram},    {"\x01", " ", true, ChoiceKind::kProgram},
      {" ", "\xAF", true, ChoiceKind::kScript},  {"X", "C", false, ChoiceKind::kProgram},
      {"M", " ", false, ChoiceKind::kMenu},
  };
  for (const Case& k : cases) {
    MenuChoice c = ParseMenuFile(ChoiceRecord("Title", k.kind[0], ' ', k.drive[0]))[0];
    // Copied first, because GiveProgramLetter changes the choice in place. Where it returns false
    // the letter must equal this copy, so "X" stays "X" and "M" stays "M".
    const std::string letter = c.kind;
    EXPECT_EQ(GiveProgramLetter(c), k.given) << k.kind;
    EXPECT_EQ(c.kind, k.given ? "P" : letter);
    EXPECT_EQ(KindOf(c), k.after) << k.kind;
  }
}

TEST(MenuFileRoundTrip, PackingWhatWasReadGivesTheSameBytes) {
  // Byte equality holds because the fixture ends with a titled choice and its menu choice has
  // blank program fields. Packing drops untitled records at the end and blanks a menu's program
  // fields.
  EXPECT_EQ(PackMenuFile(ParseMenuFile(kFixture)), kFixture);
  std::string twenty;
  for (int n = 1; n <= 20; ++n) twenty += ChoiceRecord("Choice " + std::string(1, char('A' + n - 1)), 'P', 'N', 'C', "\\", "X.EXE", 'N');
  EXPECT_EQ(PackMenuFile(ParseMenuFile(twenty)), twenty);
}

TEST(PackMenuFile, OnlyChoiceDTitledGivesFourRecords) {
  MenuChoices choices;
  // The record's place in the file is what gives a choice its letter, so the three empty choices
  // before D must be written: 4 x 66 = 264 bytes. Nothing is written for the 16 after it.
  choices[3] = Choice("Games", "M", "", "", "", "", "", "");
  const std::string bytes = PackMenuFile(choices);
  EXPECT_EQ(bytes.size(), 264u);
  EXPECT_EQ(bytes, kBlankRecord + kBlankRecord + kBlankRecord + ChoiceRecord("Games", 'M'));
}

TEST(PackMenuFile, MenuChoiceIsSavedWithProgramFieldsBlank) {
  MenuChoices choices;
  choices[0] = Choice("Tools", "M", "Y", "C", "\\TOOLS", "RUN", "Y", "PASS");
  // Title, Kind and Password are all that a menu choice keeps on disk.
  EXPECT_EQ(PackMenuFile(choices), ChoiceRecord("Tools", 'M', ' ', ' ', "", "", ' ', "PASS"));
}

TEST(PackMenuFile, UntitledChoiceBeforeTheLastIsABlankRecord) {
  MenuChoices choices;
  choices[0] = Choice("", "P", "Y", "C", "\\X", "CMD", "Y", "PASS");  // no title: nothing of it is stored
  choices[1] = Choice("B", "P", "N", "D", "\\Y", "GO", "N", "");
  EXPECT_EQ(PackMenuFile(choices), kBlankRecord + ChoiceRecord("B", 'P', 'N', 'D', "\\Y", "GO", 'N', ""));
}

TEST(PackMenuFile, FieldsAreCutToTheirWidths) {
  MenuChoices choices;
  // Every value is longer than its field, and the front part is kept: 30 title characters become
  // 25, "PX" becomes "P", and the password loses its "90". An uncut value would shift all the
  // fields behind it.
  choices[0] = Choice(std::string(30, 'T'), "PX", "YX", "CX", std::string(20, 'D'), std::string(15, 'C'), "NX",
                      "1234567890");
  EXPECT_EQ(PackMenuFile(choices), ChoiceRecord(std::string(25, 'T'), 'P', 'Y', 'C', std::string(18, 'D'),
                                       std::string(11, 'C'), 'N', "12345678"));
}

TEST(PackMenuFile, NoTitledChoiceGivesNoBytes) {
  MenuChoices choices;
  // A password and a kind do not make a choice worth storing; only a title does.
  choices[4].password = "PW";
  choices[4].kind = "P";
  EXPECT_EQ(PackMenuFile(choices), "");
}

TEST(ParseMenuFile, DamagedAndOddFiles) {
  int count = -1;
  // A blank title makes an empty choice whatever the other fields hold.
  MenuChoices c = ParseMenuFile(ChoiceRecord("", 'P', 'Y', 'C', "\\DIR", "COMMAND", 'Y', "PW") + ChoiceRecord("B", 'P'), &count);
  EXPECT_EQ(c[0], MenuChoice{});
  EXPECT_EQ(c[1].title, "B");
  EXPECT_EQ(count, 1);

  // 100 bytes: record 1 and a partial record 2, which is not read.
  const std::string hundred = ChoiceRecord("First", 'P') + ChoiceRecord("Second", 'P').substr(0, 34);
  // 66 + 34 = 100, so the second title is there in full, yet a record counts only when all 66
  // bytes are present.
  c = ParseMenuFile(hundred, &count);
  EXPECT_EQ(c[0].title, "First");
  EXPECT_EQ(c[1], MenuChoice{});
  EXPECT_EQ(count, 1);

  // More than twenty records: only twenty are read.
  std::string many;
  for (int n = 1; n <= 25; ++n) many += ChoiceRecord("R" + std::to_string(n), 'P');
  c = ParseMenuFile(many, &count);
  EXPECT_EQ(count, 20);
  EXPECT_EQ(c[19].title, "R20");

  // The count still holds 20 from the call before, so this also shows that an empty file sets it
  // to 0.
  c = ParseMenuFile("", &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(c, MenuChoices{});
}

TEST(ParseMenuFile, RecordsOfNulBytesAreEmptyChoices) {
  int count = -1;
  // A file preallocated, or zero-filled by a crash, is no menu of twenty titled blanks.
  MenuChoices c = ParseMenuFile(std::string(kMenuFileBytes, '\0'), &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(c, MenuChoices{});
  // A title of NULs and blanks is as blank as one of blanks, whatever follows it.
  std::string mixed = std::string(10, '\0') + std::string(5, ' ') + std::string(10, '\0') + "PYC\\DIR";
  // The title is 10 + 5 + 10 = 25 bytes and seven more follow it. Padding to the full record size
  // makes the next record start where the parser looks for it.
  mixed.resize(kChoiceRecordSize, ' ');
  c = ParseMenuFile(mixed + ChoiceRecord("B", 'P'), &count);
  EXPECT_EQ(c[0], MenuChoice{});
  EXPECT_EQ(c[1].title, "B");
  EXPECT_EQ(count, 1);
}

TEST(ParseMenuFile, GarbageBytesGiveFieldsWithinTheirWidths) {
  std::string garbage;
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  unsigned state = 12345;
  // Twenty full records and 7 bytes over, so the input is both too long and not a whole number of
  // records.
  for (int i = 0; i < 20 * 66 + 7; ++i) {
    state = state * 1103515245u + 12345u;
    // Bits 16 to 23 are taken because the low bits of such a generator repeat after a short
    // period.
    garbage.push_back(static_cast<char>(state >> 16));
  }
  int count = -1;
  MenuChoices c = ParseMenuFile(garbage, &count);
  EXPECT_GE(count, 0);
  EXPECT_LE(count, 20);
  for (const MenuChoice& m : c) {
    EXPECT_LE(m.title.size(), 25u);
    EXPECT_LE(m.kind.size(), 1u);
    EXPECT_LE(m.return_flag.size(), 1u);
    EXPECT_LE(m.drive.size(), 1u);
    EXPECT_LE(m.directory.size(), 18u);
    EXPECT_LE(m.command.size(), 11u);
    EXPECT_LE(m.parameter.size(), 1u);
    EXPECT_LE(m.password.size(), 8u);
  }
  // What was read packs to whole records and reads back the same, but that a
  // menu choice loses its program fields.
  const std::string packed = PackMenuFile(c);
  EXPECT_EQ(packed.size() % 66, 0u);
  const MenuChoices back = ParseMenuFile(packed);
  for (size_t k = 0; k < 20; ++k) {
    MenuChoice expected = c[k];
    if (expected.kind == "M") {
      // These are the values a blank field is read back as: one space for Return and Drive, an
      // empty string for the other three.
      expected.return_flag = expected.drive = " ";
      expected.directory = expected.command = expected.parameter = "";
    }
    EXPECT_EQ(back[k].title, expected.title) << k;
    EXPECT_EQ(back[k].kind, expected.kind) << k;
    EXPECT_EQ(back[k].return_flag, expected.return_flag) << k;
    EXPECT_EQ(back[k].drive, expected.drive) << k;
    EXPECT_EQ(back[k].directory, expected.directory) << k;
    EXPECT_EQ(back[k].command, expected.command) << k;
    EXPECT_EQ(back[k].parameter, expected.parameter) << k;
    EXPECT_EQ(back[k].password, expected.password) << k;
  }
  // The first packing has already dropped whatever is not stored, so a second pass must change
  // nothing.
  EXPECT_EQ(PackMenuFile(back), packed);
}

TEST(MenuNames, NameForLevelAndSubMenuName) {
  struct Case { int level; const char* previous; int choice; const char* name; };
  // A level's name has as many letters as the level. A previous name that is long enough is cut to
  // that length and the choice ignored: level 1 from "DE" gives "D". Otherwise the choice's letter
  // is added: "D" with choice 5 gives "DE". MAINMENU counts as no letters, so choice 4 under it
  // gives "D".
  for (Case c : {Case{0, "DE", 3, "MAINMENU"}, Case{0, "MAINMENU", 0, "MAINMENU"},
                 Case{1, "MAINMENU", 4, "D"}, Case{1, "MAINMENU", 20, "T"}, Case{1, "DE", 3, "D"},
                 Case{1, "D", 0, "D"}, Case{2, "D", 5, "DE"}, Case{2, "DE", 0, "DE"}, Case{2, "DE", 7, "DE"}}) {
    EXPECT_EQ(NameForLevel(c.level, c.previous, c.choice), c.name)
        << c.level << " " << c.previous << " " << c.choice;
  }
  EXPECT_EQ(SubMenuName(1, "D", 20), "DT");
  // Below the main menu the name starts afresh with the choice's letter instead of growing from
  // MAINMENU.
  EXPECT_EQ(SubMenuName(0, "MAINMENU", 1), "A");
  EXPECT_EQ(SubMenuName(1, "C", 5), "CE");
  EXPECT_EQ(MenuFileName("DT"), "DT.VAR");
  EXPECT_EQ(ChoiceLetter(1), 'A');
  EXPECT_EQ(ChoiceLetter(20), 'T');
}

TEST(SaveMenuFile, WritesTheRecordsOrDeletesTheFile) {
  test::World w;
  MenuChoices choices;
  choices[3] = Choice("Games", "M", "", "", "", "", "", "");
  ASSERT_TRUE(SaveMenuFile(w.files, "MAINMENU", choices));
  EXPECT_EQ(w.dir.Files(), std::vector<std::string>{"MAINMENU.VAR"});
  EXPECT_EQ(w.dir.Read("MAINMENU.VAR"), kBlankRecord + kBlankRecord + kBlankRecord + ChoiceRecord("Games", 'M'));

  // A file of another case keeps its name.
  w.dir.Write("d.var", kFixture);
  ASSERT_TRUE(SaveMenuFile(w.files, "D", choices));
  // The fixture was 6 x 66 = 396 bytes; 264 shows that the save for "D" replaced the contents of
  // d.var.
  EXPECT_EQ(w.dir.Read("d.var").size(), 264u);

  ASSERT_TRUE(SaveMenuFile(w.files, "MAINMENU", MenuChoices{}));
  ASSERT_TRUE(SaveMenuFile(w.files, "D", MenuChoices{}));
  EXPECT_EQ(w.dir.Files(), std::vector<std::string>{}) << "no titled choice: no file";
  EXPECT_TRUE(SaveMenuFile(w.files, "E", MenuChoices{})) << "nothing to delete is no failure";
  EXPECT_EQ(w.dir.Files(), std::vector<std::string>{});
}

TEST(SaveMenuFile, AFailedSaveLeavesTheOldFileWhole) {
  for (test::Fault fault : {test::Fault::kCannotCreate, test::Fault::kDiskFull, test::Fault::kRenameFails}) {
    test::World w;
    test::FaultyFileSystem files(w.files);
    // Written directly to the directory and not through the faulty file system, so the old file is
    // in place whatever fault is set.
    w.dir.Write("D.VAR", kFixture);
    // Both operations must fail, since SaveMenuFile writes when a choice has a title and deletes
    // when none has. The two calls below take one way each.
    files.FailAll(test::FileOp::kWriteAtomic, fault);
    files.FailAll(test::FileOp::kDelete, fault);
    MenuChoices choices;
    choices[0] = Choice("New", "P", "N", "C", "\\", "X", "N", "");
    EXPECT_FALSE(SaveMenuFile(files, "D", choices));
    EXPECT_EQ(w.dir.Read("D.VAR"), kFixture);
    EXPECT_FALSE(SaveMenuFile(files, "D", MenuChoices{})) << "a failed deletion is reported";
    EXPECT_EQ(w.dir.Read("D.VAR"), kFixture);
    EXPECT_EQ(w.dir.Files(), std::vector<std::string>{"D.VAR"}) << "no temporary file left behind";
  }
}

}  // namespace
}  // namespace tarvo
