// The program setup end to end in the headless console: start, fields, colours, help, save.
#include <gtest/gtest.h>

#include "formats/key_file.h"
#include "formats/setup_file.h"
#include "platform/cp437.h"
#include "setup/setup_help.h"
#include "setup/setup_program.h"
#include "setup/setup_screen.h"
#include "formats/text.h"
#include "support/forwarding_file_system.h"
#include "support/headless.h"
#include "support/invalid_setups.h"
#include "support/keys.h"

namespace tarvo {

// Failures name a setup field by its place in Tab order, counted from 1.
void PrintTo(SetupField field, std::ostream* os) { *os << "setup field " << static_cast<int>(field) + 1; }

namespace {

using test::ParseKeys;

// One run of the program in a test world. Keys and checks are queued first, in the order they are
// to happen, and then Run or Edit plays them. Checks capture the test's locals by reference, so
// these have to live until that call is over.
struct SetupRun {
  SetupRun() : session(world.platform) {}
  void Keys(std::string_view keys) {
    for (const Key& k : ParseKeys(keys)) world.console.Press(k);
  }
  void Check(std::function<void()> check) { world.console.Then(std::move(check)); }
  // The whole program; it ends in the hand-back.
  ProgramEnded Run(std::string_view start = "2") {
    // The start key has to be waiting in the keyboard before the program begins; with another one
    // it ends without starting its screen. The program leaves by throwing ProgramEnded, so an
    // ordinary return is a test failure.
    world.platform.keyboard.StuffKeys(DecodeKeyBytes(start));
    try {
      RunSetupProgram(world.platform);
    } catch (const ProgramEnded& ended) {
      return ended;
    }
    ADD_FAILURE() << "the program did not end";
    return {};
  }
  // Start-up and editing without the hand-back, so the state can be read.
  void Edit() {
    // The same start key and steps, but on this object's own session, so that a test can read the
    // field, the values and the changed mark after the loop has ended.
    world.platform.keyboard.StuffKeys(DecodeKeyBytes("2"));
    StartSetupProgram(session);
    RunSetupScreen(session);
  }
  std::string Cfg() { return world.dir.Read("tarvo.cfg"); }
  // The world is declared before the session because members are built in this order and the
  // session is built on the world's platform.
  test::World world;
  SetupSession session;
};

TEST(SetupStart, WithoutTheStartKeyNothingIsShownOrWritten) {
  SetupRun r;
  const ProgramEnded ended = r.Run("3");
  EXPECT_FALSE(r.world.console.screen_started);
  EXPECT_TRUE(r.world.dir.Files().empty());
  EXPECT_TRUE(ended.exec_path.empty());
}

// Size -1 stands for no file at all; 92 and 94 lie one byte either side of the right size. The
// lone Esc changes nothing and brings no save prompt, so the bytes found afterwards were written
// at the start.
TEST(SetupStart, MissingOrWrongSizedFileIsReplacedByTheDefaults) {
  for (int size : {-1, 92, 94}) {
    SetupRun r;
    if (size >= 0) r.world.dir.Write("tarvo.cfg", std::string(static_cast<size_t>(size), '7'));
    r.Keys("<Esc>");
    r.Run();
    EXPECT_EQ(r.Cfg(), PackSetupRecord(SetupProgramDefaults(), DefaultColors(7))) << size;
  }
}

// Its old bytes (or the entry itself) are kept beside before the defaults
// take the name, and row 25 of the first screen says so.
TEST(SetupStart, AFileThatGivesNoSetupIsKeptBeforeTheDefaultsAreWritten) {
  for (const test::InvalidSetup& c : test::InvalidSetups()) {
    SCOPED_TRACE(c.what);
    SetupRun r;
    test::MakeInvalidSetup(r.world.dir.path(), c);
    // Queued ahead of every key, this check sees the first screen as it was drawn. The message is
    // fitted to 80 columns, so the whole row is compared.
    r.Check([&] {
      EXPECT_EQ(r.world.screen().ReadScreenText(25, 1, 80),
                FitWidth("tarvo.cfg " + c.fault + ": kept as tarvo.cfg.bad, and a new one written.", 80));
    });
    r.Keys("<Esc>");
    r.Run();
    EXPECT_EQ(r.Cfg(), PackSetupRecord(SetupProgramDefaults(), DefaultColors(7)));
    EXPECT_TRUE(test::HoldsInvalidSetup(r.world.dir.path(), "tarvo.cfg.bad", c));
  }
}

// A file system that can keep nothing aside.
class NoKeeping : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // Just this call is replaced, so the program can still read and write files as usual while no
  // copy can be made.
  FileError KeepAside(std::string_view, std::string_view) override { return FileError::kDenied; }
};

// The world's own platform would use the ordinary files, so a second one is built on the refusing
// file system, with the same console.
TEST(SetupStart, AFileThatCannotBeKeptIsNotWrittenOver) {
  test::World w;
  // One byte added to a valid record makes 94, so the file is refused for its size alone.
  const std::string old = test::GuardedSetupRecord() + "\n";
  w.dir.Write("tarvo.cfg", old);
  NoKeeping files(w.files);
  Platform platform(w.console, files);
  w.console.Then([&] {
    EXPECT_EQ(w.screen().ReadScreenText(25, 1, 80),
              FitWidth("tarvo.cfg is 94 bytes, not 93: no copy of it could be made, so it is left as it is.", 80));
  });
  w.console.Press(ParseKeys("<Esc>").front());
  platform.keyboard.StuffKeys(DecodeKeyBytes("2"));
  EXPECT_TRUE(test::RunUntilEnded([&] { RunSetupProgram(platform); }));
  EXPECT_EQ(w.dir.Read("tarvo.cfg"), old);
  // Nothing else may be left in the directory, such as a half-made copy.
  EXPECT_EQ(w.dir.Files(), std::vector<std::string>{"tarvo.cfg"});
}

TEST(SetupStart, HandBackLeavesSAndDeletesTheHandOverFile) {
  SetupRun r;
  r.world.dir.Write("TARVO.EXE", "");
  r.world.dir.Write("tarvo.tmp", "Title\r\n");
  r.Keys("<Esc>");
  const ProgramEnded ended = r.Run();
  EXPECT_FALSE(ended.exec_path.empty());
  EXPECT_FALSE(r.world.dir.Has("tarvo.tmp"));
  EXPECT_EQ(r.world.dir.Read("tarvo.kbd"), "S");
}

// One table covers text, choice and colour fields because each case brings its own function to
// fetch the value. The last member is the field the editing loop stands on when Esc is pressed.
struct FieldCase {
  const char* name;
  const char* keys;  // ends on the field editing loop's Esc
  std::function<std::string(const SetupRecord&, const ColorScheme&)> value;
  std::string expected;
  SetupField field;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

// These getters share one signature so that they fit the table, and each ignores the argument it
// does not need.
std::string Banner(const SetupRecord& s, const ColorScheme&) { return s.banner_title; }
std::string Command(const SetupRecord& s, const ColorScheme&) { return s.exit_command; }
std::string ExitPw(const SetupRecord& s, const ColorScheme&) { return s.exit_password; }
std::string Blanking(const SetupRecord& s, const ColorScheme&) { return s.blanking_minutes; }
std::string Time(const SetupRecord& s, const ColorScheme&) { return s.time_format; }
std::string Date(const SetupRecord& s, const ColorScheme&) { return s.date_format; }
std::string Return(const SetupRecord& s, const ColorScheme&) { return s.return_to_main; }
// Each number is followed by one blank, "15 5 15 7 ", which is not the record's form of
// two-character cells.
std::string Colors(const SetupRecord&, const ColorScheme& c) {
  std::string t;
  for (int k = 1; k <= 12; ++k) t += std::to_string(c[k]) + " ";
  return t;
}

// Each case starts on the banner title with the program's defaults. Twelve Ups lead through the
// six backgrounds and the six foregrounds to the banner foreground. Choices run in a ring: time
// format 1 goes Left to 0 and then to 4, foreground 15 goes Right to 0, and background 7 goes
// Right to 0. The desktop foreground goes from 15 to 0, back to 15 and on to 14.
const FieldCase kFieldCases[] = {
    {"TitleTyped", "ab<Esc>", Banner, "TARVOab", SetupField::kBannerTitle},
    {"TitleBlanksTrimmed", "<Home>  <Esc>", Banner, "TARVO", SetupField::kBannerTitle},
    {"CommandAfterEnter", "<Enter>cmd<Esc>", Command, "cmd", SetupField::kExitCommand},
    {"PasswordUpperCased", "<Down><Down>pw<Esc>", ExitPw, "PW", SetupField::kExitPassword},
    {"BlankingRight", "<Down><Down><Down><Down><Right><Esc>", Blanking, "3", SetupField::kBlankingMinutes},
    {"BlankingLeftToOff", "<Down><Down><Down><Down><Left><Left><Left><Esc>", Blanking, "60",
     SetupField::kBlankingMinutes},
    {"TimeRight", "<Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Right><Esc>", Time, "2",
     SetupField::kTimeFormat},
    {"TimeWraps", "<Tab><Tab><Tab><Tab><Tab><Left><Left><Esc>", Time, "4", SetupField::kTimeFormat},
    {"DateLeftToOff", "<Tab><Tab><Tab><Tab><Tab><Tab><Left><Esc>", Date, "0", SetupField::kDateFormat},
    {"ReturnToggled", "<STab><STab><STab><STab><STab><STab><STab><STab><STab><STab><STab><STab><STab><Right><Esc>",
     Return, "1", SetupField::kReturnToMain},
    {"BannerForegroundWraps", "<Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Right><Esc>", Colors,
     "0 5 15 7 15 4 15 2 15 1 15 2 ", SetupField::kBannerForeground},
    {"PasswordBackgroundRight", "<Up><Right><Right><Right><Esc>", Colors, "15 5 15 7 15 4 15 2 15 1 15 5 ",
     SetupField::kPasswordBackground},
    {"BackgroundWrapsAfterWhite", "<Up><Up><Up><Up><Up><Right><Esc>", Colors, "15 5 15 0 15 4 15 2 15 1 15 2 ",
     SetupField::kDesktopBackground},
    {"ForegroundLeftFromBlackToHiWhite", "<Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Right><Left><Left><Esc>",
     Colors, "15 5 14 7 15 4 15 2 15 1 15 2 ", SetupField::kDesktopForeground},
};

class SetupFieldTable : public testing::TestWithParam<FieldCase> {};

TEST_P(SetupFieldTable, KeysGiveTheValueInMemory) {
  const FieldCase& c = GetParam();
  SetupRun r;
  r.Keys(c.keys);
  r.Keys("n");  // the save prompt, when one comes
  r.Edit();
  // Answering n only keeps the file from being written; the edited value stays in the session and
  // can be read here.
  EXPECT_EQ(c.value(r.session.app.setup, r.session.app.colors), c.expected);
  EXPECT_EQ(r.session.s.field, c.field);
}

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Fields, SetupFieldTable, testing::ValuesIn(kFieldCases),
                         [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// Up and Down run through the colours by column, Tab by row. From the title, Up reaches the
// password background, then the menu and help backgrounds. The seventh Up passes from the top of
// the background column to the bottom of the foreground column, so a Down from there returns to
// the banner background. Tab on the banner foreground goes sideways to its background instead.
TEST(SetupFields, WalkingTheGrid) {
  struct Walk {
    const char* keys;
    SetupField field;
  };
  using enum SetupField;
  for (const Walk& w : {Walk{"<Up>", kPasswordBackground}, Walk{"<STab>", kPasswordBackground},
                        Walk{"<Down><Down><Down><Down><Down><Down><Down><Down>", kBannerForeground},
                        Walk{"<Up><Down>", kBannerTitle}, Walk{"<Up><Up><Up><Up><Up><Up><Up><Down>", kBannerBackground},
                        Walk{"<Up><Down>", kBannerTitle}, Walk{"<Up><Up><Down>", kPasswordBackground},
                        Walk{"<Up><Up><Up>", kHelpBackground}, Walk{"<Up><Tab>", kBannerTitle},
                        Walk{"<Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Tab>", kBannerBackground},
                        Walk{"<Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up>", kReturnToMain}}) {
    SetupRun r;
    r.Keys(w.keys);
    r.Keys("<Esc>");
    r.Edit();
    EXPECT_EQ(r.session.s.field, w.field) << w.keys;
  }
}

// Q and Z serve as password letters because the screen must not show them anywhere else; a label
// with either letter, in upper or lower case, would make this test fail.
TEST(SetupFields, PasswordsNeverShowInClear) {
  SetupRun r;
  bool clean = true;
  auto look = [&] {
    for (int row = 1; row <= 25; ++row)
      if (r.world.screen().RowBytes(row).find_first_of("QZqz") != std::string::npos) clean = false;
  };
  r.Keys("<Down><Down>");
  // The screen is searched after every single key, so a letter shown only for a moment, or on
  // leaving the field, is noticed as well. Home and z put a letter in front, turning "QZ" into
  // "ZQZ".
  for (const Key& k : ParseKeys("qz<Home>z<Down>qq<Up><Up><Esc>")) {
    r.world.console.Press(k);
    r.Check(look);
  }
  // The y saves, so that the record on disk can be checked too.
  r.Keys("y");
  r.Edit();
  EXPECT_TRUE(clean);
  EXPECT_EQ(r.session.app.setup.exit_password, "ZQZ");
  EXPECT_EQ(r.session.app.setup.modify_password, "QQ");
  // One star stands for each of the three characters, and the rest of the field is blank.
  EXPECT_EQ(r.world.screen().ReadScreenText(7, 39, 9), "***      ");
  // Offset 48 is 35 + 13, behind the title and the exit command; the 16 bytes are the two password
  // fields of eight.
  EXPECT_EQ(r.Cfg().substr(48, 16), "ZQZ     QQ      ");
}

// A text field is judged by its text, so typing x and taking it back is no change and no prompt
// needs an answer. A choice field starts out empty here, and Right and Left lead to "1" and then
// "0". That is not the empty value it had, so it counts as changed.
TEST(SetupFields, UnchangedTextLeavesSetupUnchangedButRightLeftDoesNot) {
  SetupRun r;
  r.Keys("x<BS><Esc>");
  r.Edit();
  EXPECT_FALSE(r.session.s.changed);
  SetupRun t;
  t.Keys("<Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Right><Left><Esc>n");
  t.Edit();
  EXPECT_TRUE(t.session.s.changed);
  EXPECT_EQ(t.session.app.setup.return_to_main, "0");
}

// The stored number is taken as a place in the list of choices, not as the value shown: a stored 7
// appears as 15 minutes. A time format of 6 has no place in its list, so Off is shown and the
// session holds "0".
TEST(SetupFields, StoredValuesOutsideTheListsAreShownAsTheirPositions) {
  SetupRun r;
  SetupRecord setup = SetupProgramDefaults();
  setup.blanking_minutes = "7";
  setup.time_format = "6";
  setup.return_to_main = "1";
  r.world.dir.Write("tarvo.cfg", PackSetupRecord(setup, DefaultColors(7)));
  r.Keys("<Esc>");
  r.Edit();
  EXPECT_EQ(r.world.screen().ReadScreenText(9, 39, 3), " 15");
  EXPECT_EQ(r.world.screen().ReadScreenText(10, 39, 11), "Off        ");
  EXPECT_EQ(r.world.screen().ReadScreenText(12, 39, 3), "Yes");
  EXPECT_EQ(r.session.app.setup.time_format, "0");
}

// A colour changed on the screen repaints what wears it. Each stage types its
// keys, then looks at cells; the last looks are at the screen the program left
// after "<Esc>n".
struct Look {
  int row, column;
  int attr;          // -1: look at the text instead
  std::string text;  // CP437, from the cell on
};
Look AttrAt(int row, int column, int attr) { return Look{row, column, attr, ""}; }
// The length of the text decides how many cells are compared, so trailing blanks in it count.
Look TextAt(int row, int column, std::string text) { return Look{row, column, -1, std::move(text)}; }

struct Stage {
  const char* keys;
  std::vector<Look> looks;
};
struct RecolourCase {
  const char* name;
  std::vector<Stage> stages;
  std::vector<Look> after;
};

void PrintTo(const RecolourCase& c, std::ostream* os) { *os << c.name; }

// The traces name the cell, since a failure inside this shared loop would otherwise not tell which
// look it came from.
void ExpectLooks(const TextScreen& screen, const std::vector<Look>& looks) {
  for (const Look& look : looks) {
    SCOPED_TRACE(testing::Message() << "row " << look.row << ", column " << look.column);
    if (look.attr >= 0)
      EXPECT_EQ(screen.At(look.row, look.column).attr, look.attr);
    else
      EXPECT_EQ(screen.ReadScreenText(look.row, look.column, look.text.size()), look.text);
  }
}

class SetupRecolour : public ::testing::TestWithParam<RecolourCase> {};

// The checks run inside the program, and one that was never reached would fail nothing by itself.
// The count of stages seen makes a run that ended early fail.
TEST_P(SetupRecolour, RepaintsWhatWearsTheColour) {
  const RecolourCase& c = GetParam();
  SetupRun r;
  int stages_seen = 0;
  for (const Stage& stage : c.stages) {
    r.Keys(stage.keys);
    // The reference to the stage points into the test's parameter, which outlives the run, so it
    // is still valid when the check is called after this loop has finished.
    r.Check([&] {
      SCOPED_TRACE(stage.keys);
      ExpectLooks(r.world.screen(), stage.looks);
      ++stages_seen;
    });
  }
  r.Keys("<Esc>n");
  r.Edit();
  EXPECT_EQ(stages_seen, static_cast<int>(c.stages.size()));
  ExpectLooks(r.world.screen(), c.after);
}

// In the first case two Ups reach the menu background and Right turns it from 1 to 2. After two
// Downs the title field wears the new colours swapped, 2 on 15. In the second, twelve Ups and a
// Tab reach the banner background, where Right turns 5 into 6, and the name "Brown" stands beside
// the label.
INSTANTIATE_TEST_SUITE_P(
    Table, SetupRecolour,
    ::testing::Values(
        // The Menu Windows background, then back to the first field.
        RecolourCase{"MenuBackgroundRedrawsTheWholeScreenAndTheEditColours",
                     {{"<Up><Up><Right>", {AttrAt(5, 4, PackColor(15, 2)), TextAt(19, 64, "\xB1")}},
                      {"<Down><Down>", {AttrAt(5, 39, PackColor(2, 15))}}},
                     {}},
        RecolourCase{"BannerChangeRecoloursTheTopRows",
                     {{"<Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Tab><Right>",
                       {AttrAt(2, 40, PackColor(15, 6)), AttrAt(1, 6, PackColor(15, 6))}}},
                     {TextAt(15, 53, "Brown     ")}}),
    [](const ::testing::TestParamInfo<RecolourCase>& info) { return std::string(info.param.name); });

// The file's banner foreground and menu background both differ from the defaults, so the restored
// scheme cannot be what was loaded.
TEST(SetupColors, RestoreOriginalColorsGivesTheAdapterDefaults) {
  SetupRun r;
  ColorScheme file = DefaultColors(7);
  file.Foreground(ScreenElement::kBanner) = 3;
  file.Background(ScreenElement::kMenu) = 4;
  r.world.dir.Write("tarvo.cfg", PackSetupRecord(SetupProgramDefaults(), file));
  r.Keys("<Up><F10>");
  std::string prompt;
  int answer_attr = 0;
  r.Check([&] {
    // The prompt is 32 characters long from column 45, which puts its answer at 45 + 31 = 76.
    prompt = r.world.screen().ReadScreenText(23, 45, 32);
    answer_attr = r.world.screen().At(23, 76).attr;
  });
  r.Keys("y<Esc>n");
  r.Edit();
  EXPECT_EQ(prompt, "Restore Original Colors (Y/N)? N");
  // The answer wears 15 on 4, the default error colours, with the blink bit 0x80 set.
  EXPECT_EQ(answer_attr, PackColor(15, 4) | 0x80);
  EXPECT_EQ(r.session.app.colors, DefaultColors(7));
  // The window itself has to be repainted as well: its background was 4 from the file and is 1
  // again.
  EXPECT_EQ(r.world.screen().At(5, 4).attr, PackColor(15, 1));
}

// Enter takes the N on offer. The prompt's rows must then come back byte for byte, and nothing
// counts as changed, so the last Esc needs no answer.
TEST(SetupColors, EnterAtTheRestorePromptKeepsColoursAndRows) {
  SetupRun r;
  ColorScheme file = DefaultColors(7);
  file.Foreground(ScreenElement::kBanner) = 3;
  r.world.dir.Write("tarvo.cfg", PackSetupRecord(SetupProgramDefaults(), file));
  std::string before22, before23, after22, after23;
  r.Keys("<Up>");
  r.Check([&] {
    before22 = r.world.screen().RowBytes(22);
    before23 = r.world.screen().RowBytes(23);
  });
  r.Keys("<F10><Enter>");
  r.Check([&] {
    after22 = r.world.screen().RowBytes(22);
    after23 = r.world.screen().RowBytes(23);
  });
  r.Keys("<Esc>");
  r.Edit();
  EXPECT_EQ(r.session.app.colors.Foreground(ScreenElement::kBanner), 3);
  EXPECT_EQ(after22, before22);
  EXPECT_EQ(after23, before23);
  EXPECT_FALSE(r.session.s.changed);
}

// Restoring the colours must not end the editing of the field: the "c" typed after the answer
// lands behind "ab", at the place where the cursor was.
TEST(SetupColors, F10WhileEditingATextFieldKeepsTheTyping) {
  SetupRun r;
  ColorScheme file = DefaultColors(7);
  file.Foreground(ScreenElement::kMenu) = 14;
  r.world.dir.Write("tarvo.cfg", PackSetupRecord(SetupProgramDefaults(), file));
  r.Keys("ab<F10>yc<Esc>n");
  r.Edit();
  EXPECT_EQ(r.session.app.setup.banner_title, "TARVOabc");
  EXPECT_EQ(r.session.app.colors, DefaultColors(7));
}

TEST(SetupHelp, F1ShowsTheFieldsHelpButNotInAPrompt) {
  SetupRun r;
  r.Keys("<Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up>");  // field 5
  std::string help;
  r.Keys("<F1>");
  // The copy is taken while the help is still up. The x after it only closes the help, and the
  // Right that follows moves the choice from 2 to 3.
  r.Check([&] { help = r.world.ScreenText(); });
  r.Keys("x<Right><Esc>");
  std::string in_prompt;
  r.Keys("<F1>");  // no help at the save prompt: counts as another key
  r.Check([&] { in_prompt = r.world.ScreenText(); });
  r.Keys("<Esc>n");
  r.Edit();
  EXPECT_NE(help.find("SCREEN BLANKING"), std::string::npos);
  EXPECT_NE(help.find("Choice Selection Keys:"), std::string::npos);
  EXPECT_EQ(in_prompt.find("SCREEN BLANKING"), std::string::npos);
  EXPECT_EQ(r.session.app.setup.blanking_minutes, "3");
}


// Every help text has fifteen lines: title, underline, three lines about the field, an empty line,
// seven lines for the keys, another empty line and the closing prompt. A length of 0 stands for an
// empty line.
TEST(SetupHelp, TextsOfEveryField) {
  struct HelpCase {
    SetupField field;
    bool editing_keys;  // a typed field, else the choice keys
    const char* title;
    size_t underline;
    size_t lengths[3];
  };
  const HelpCase cases[] = {
      {SetupField::kBannerTitle, true, "MENU BANNER TITLE", 17, {52, 52, 52}},
      {SetupField::kExitCommand, true, "COMMAND TO RUN ON 'EXIT' PROGRAM", 32, {55, 47, 0}},
      {SetupField::kExitPassword, true, "'EXIT' PROGRAM PASSWORD", 23, {56, 56, 56}},
      {SetupField::kModifyPassword, true, "PASSWORD TO MODIFY PROGRAM", 26, {58, 58, 58}},
      {SetupField::kBlankingMinutes, false, "SCREEN BLANKING", 15, {54, 54, 54}},
      {SetupField::kTimeFormat, false, "TIME FORMAT", 11, {47, 47, 0}},
      {SetupField::kDateFormat, false, "DATE FORMAT", 11, {47, 47, 0}},
      {SetupField::kReturnToMain, false, "RETURN TO MAIN MENU BY DEFAULT", 30, {70, 70, 70}},
      {SetupField::kBannerForeground, false, "COLOR CHOICES  ", 13, {0, 57, 53}},
      {SetupField::kPasswordBackground, false, "COLOR CHOICES  ", 13, {0, 57, 53}},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.field));
    const PopupText help = SetupHelpText(c.field);
    const std::vector<std::string>& t = help.lines;
    ASSERT_EQ(t.size(), 15u);
    EXPECT_EQ(t[0], c.title);
    // The underline can be shorter than the title line: "COLOR CHOICES  " has 15 characters but
    // only 13 are underlined, and two blanks fill the rest.
    EXPECT_EQ(t[1], std::string(c.underline, '\xDF') + std::string(std::string(c.title).size() - c.underline, ' '));
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(t[2 + k].size(), c.lengths[k]);
    EXPECT_EQ(t[5], "");
    for (size_t k = 6; k <= 12; ++k) {
      // Lines in the key block may be empty, as the second one is for choice fields; the others
      // are all padded to 65.
      if (!t[k].empty()) {
        EXPECT_EQ(t[k].size(), 65u) << k;
      }
    }
    EXPECT_EQ(t[13], "");
    EXPECT_EQ(t[14], "Press any key to continue.");
    if (c.editing_keys) {
      EXPECT_EQ(t[6], "Editing Keys:" + std::string(52, ' '));
      EXPECT_EQ(t[12], "Esc               - Exits Program Setup Screen and Saves changes.");
    } else {
      EXPECT_EQ(t[6], "Choice Selection Keys:" + std::string(43, ' '));
      EXPECT_EQ(t[7], "");
      EXPECT_EQ(t[9], "Right/Left Arrow - Rotates up/down through the available choices.");
      EXPECT_EQ(t[12], "Esc              - Exits Program Setup Screen and Saves changes. ");
    }
  }
  EXPECT_EQ(SetupHelpText(SetupField::kReturnToMain).lines[3],
            " No:  Return to the program sub-menu when returning to the menu.      ");
  EXPECT_EQ(SetupHelpText(SetupField::kExitPassword).lines[4], "thus keeping them within the menuing environment.       ");
}

struct SaveCase {
  const char* name;
  const char* keys;
  bool written;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

// Each Q makes the title differ, so that Esc brings the prompt. In the case with two Escs in a
// row, the second one closes the prompt and editing goes on, which is why the R lands behind the
// Q.
const SaveCase kSaveCases[] = {
    {"LowerCaseYesWrites", "Q<Esc>y", true},
    {"UpperCaseYesWrites", "Q<Esc>Y", true},
    {"EnterWritesNothing", "Q<Esc><Enter>", false},
    {"NoWritesNothing", "Q<Esc>n", false},
    {"EscapeGoesBackThenYes", "Q<Esc><Esc>R<Esc>y", true},
    {"NoChangeNoPrompt", "<Esc>", false},
};

class SaveTable : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveTable, AnswersGiveTheBytesOnDisk) {
  const SaveCase& c = GetParam();
  SetupRun r;
  // The file starts out valid, so the start of the program leaves it alone and a difference
  // afterwards can only come from saving.
  const std::string old_bytes = PackSetupRecord(SetupProgramDefaults(), DefaultColors(7));
  r.world.dir.Write("tarvo.cfg", old_bytes);
  r.Keys(c.keys);
  r.Run();
  // All queued keys must have been used. A prompt that failed to appear would leave its answer
  // over.
  EXPECT_TRUE(r.world.console.ScriptDone());
  if (c.written) {
    SetupRecord expected = SetupProgramDefaults();
    // The search is for a capital R, which none of the key names used in this table contains. A
    // case with <Right> in its keys would be taken for one that types an R.
    expected.banner_title = std::string(c.keys).find('R') != std::string::npos ? "TARVOQR" : "TARVOQ";
    // No key touches this field, yet saving writes "0" where the defaults have an empty value.
    expected.return_to_main = "0";
    EXPECT_EQ(r.Cfg(), PackSetupRecord(expected, DefaultColors(7)));
  } else {
    EXPECT_EQ(r.Cfg(), old_bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Prompt, SaveTable, testing::ValuesIn(kSaveCases),
                         [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// Row 23 is copied after the Q is typed, so that the rows before and after the prompt differ only
// if the prompt left something behind.
TEST(SaveSetupPrompt, EscapePutsRowsBackAndEditingGoesOn) {
  SetupRun r;
  std::string before, after, prompt;
  r.Keys("Q");
  r.Check([&] { before = r.world.screen().RowBytes(23); });
  r.Keys("<Esc>");
  r.Check([&] { prompt = r.world.screen().ReadScreenText(23, 4, 21); });
  r.Keys("<Esc>");
  r.Check([&] { after = r.world.screen().RowBytes(23); });
  r.Keys("<Esc>n");
  r.Edit();
  EXPECT_EQ(prompt, "Save Changes (Y/N)? N");
  EXPECT_EQ(after, before);
  // The changed mark stays set after n, since refusing to save does not undo the edit.
  EXPECT_TRUE(r.session.s.changed);
}

}  // namespace
}  // namespace tarvo

namespace tarvo {
namespace {

// Saving asks a second question when the file no longer holds what was there at the start. The
// first y alone writes nothing; n at the second question returns to editing with the other file
// untouched. Going through both questions again with yY then writes this session's values over it.
TEST(SaveSetupPrompt, ASetupChangedOnDiskIsWrittenOverOnlyAfterYes) {
  SetupRun r;
  const std::string before = PackSetupRecord(SetupProgramDefaults(), DefaultColors(7));
  SetupRecord other = SetupProgramDefaults();
  other.banner_title = "Theirs";
  const std::string theirs = PackSetupRecord(other, DefaultColors(7));
  r.world.dir.Write("tarvo.cfg", before);
  std::string shown, row22_before, row22_after;
  std::vector<int> attrs;
  std::optional<std::string> after_no;
  uint8_t border = 0, border_before = 0;
  r.Keys("Q");
  // This check runs between two keys, after the program has read the file, and so plays the part
  // of another program saving in the meantime.
  r.Check([&] {
    r.world.dir.Write("tarvo.cfg", theirs);
    row22_before = r.world.screen().RowBytes(22);
    border_before = r.world.screen().At(23, 1).ch;
  });
  r.Keys("<Esc>y");
  r.Check([&] {
    // The 52 cells start on the window's border in column 1, which is compared by its byte and cut
    // from the text. The message starts in column 4 and its answer stands in column 52.
    shown = r.world.screen().ReadScreenText(23, 1, 52);
    border = r.world.screen().At(23, 1).ch;
    attrs = {r.world.screen().At(23, 4).attr, r.world.screen().At(23, 46).attr, r.world.screen().At(23, 52).attr};
  });
  r.Keys("n");
  r.Check([&] {
    // The file is read right after the n, before the second round of answers replaces it.
    after_no = r.world.dir.Read("tarvo.cfg");
    row22_after = r.world.screen().RowBytes(22);
  });
  r.Keys("<Esc>yY");
  r.Edit();
  EXPECT_EQ(shown.substr(1), "  tarvo.cfg was changed on disk. Overwrite (Y/N)? N");
  EXPECT_EQ(border_before, 0xBA);
  EXPECT_EQ(border, border_before) << "the window's border stays";
  const int error = PackColor(r.session.app.colors[5], r.session.app.colors[6]);
  // The message wears 15 on the menu background, the (Y/N) part wears the error colours, and the
  // answer adds the blink bit to them.
  EXPECT_EQ(attrs, (std::vector<int>{PackColor(15, r.session.app.colors[10]), error, error | 0x80}));
  EXPECT_EQ(after_no, theirs) << "N writes nothing";
  EXPECT_EQ(row22_after, row22_before) << "N goes back to editing";
  EXPECT_EQ(r.Cfg(), PackSetupRecord(r.session.app.setup, r.session.app.colors));
  EXPECT_NE(r.Cfg(), theirs);
}

// The size is right here, so this shows that 93 bytes alone do not make a file a setup: one filled
// with zero bytes is refused like one of the wrong size.
TEST(SetupStart, AZeroFilledFileIsReplacedByTheDefaults) {
  SetupRun r;
  r.world.dir.Write("tarvo.cfg", std::string(kSetupRecordSize, '\0'));
  r.Keys("<Esc>");
  r.Run();
  EXPECT_EQ(r.Cfg(), PackSetupRecord(SetupProgramDefaults(), DefaultColors(7)));
}

}  // namespace
}  // namespace tarvo
