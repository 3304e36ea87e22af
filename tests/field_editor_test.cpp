// The field editor of both programs, driven through the real key waits.
#include "shared/field_editor.h"

#include <gtest/gtest.h>

#include "formats/setup_file.h"
#include "support/headless.h"
#include "support/keys.h"

namespace tarvo {
namespace {

// Screen position shared by the tests. The cursor checks turn a screen column into a position in
// the field with column - kColumn + 1, so column 10 is position 1.
constexpr int kRow = 5, kColumn = 10;

using test::ParseKeys;

// One field editor on a simulated machine. The program given to the constructor decides which key
// wait and which field rules Edit uses, so the same request can be run as the menu editor or as
// the setup.
struct Editor {
  explicit Editor(Program program)
      : app(world.platform, program),
        menu_keys(app, KeyFilter::kMenuEditor),
        setup_keys(app, KeyFilter::kSetup) {
    app.colors = DefaultColors(7);
    app.setup.time_format = "0";
    app.setup.date_format = "0";
  }

  // Queues the keys first, then puts the cursor on the field's first cell, because the request
  // itself carries no position, and runs the edit to its end. Steps a test has already put on the
  // console come before these keys, which is why tests with a script of their own pass "<Enter>"
  // here: it is the last key and ends the edit.
  FieldResult Edit(const FieldRequest& request, std::string_view keys, int column = kColumn) {
    for (const Key& key : ParseKeys(keys)) world.console.Press(key);
    app.screen().cursor.row = kRow;
    app.screen().cursor.column = column;
    const bool setup = app.program == Program::kSetup;
    return setup ? EditField(app, setup_keys, kSetupFields, mode, request)
                 : EditField(app, menu_keys, kMenuEditorFields, mode, request);
  }

  // The order of these members matters: app is built from world.platform and both key waits from
  // app, and members are constructed in the order they are declared.
  test::World world;
  AppContext app;
  KeyWait menu_keys;
  KeyWait setup_keys;
  // Outlives a single Edit call, since the editor both reads and updates it. Tests set it
  // beforehand to enter a field with a mode already chosen, and read it afterwards.
  InsertMode mode = InsertMode::kUndecided;
};

// Builds a request with the attribute 0x71, the value the drawing tests look for to tell which
// cells the field painted. Overflow is off unless asked for, so filling the last cell then counts
// as going to the next field.
FieldRequest Request(std::string value, int width, FieldOptions options = {}, bool overflow = false) {
  FieldRequest r;
  r.value = std::move(value);
  r.width = width;
  r.attr = 0x71;
  r.options = options;
  r.overflow_applies = overflow;
  return r;
}

constexpr FieldOptions kUpper{.upper_case = true};
constexpr FieldOptions kDrive{.upper_case = true, .letters_or_period = true};
constexpr FieldOptions kNoSpaces{.no_spaces = true};
constexpr FieldOptions kPassword{.upper_case = true, .mask_input = true};

// One row of the table: what goes into the edit and everything expected of it. The members with
// defaults stand last so that plain rows can stop at edit_pos; a row that sets a mode must spell
// out both flags before it.
struct EditCase {
  const char* name;
  Program program;
  FieldRequest request;
  const char* keys;
  std::string value;
  FieldExit exit;  // kFunctionKey: F3, the only key these cases accept
  int edit_pos;  // cursor column - field column + 1 at exit
  bool overflow_f3 = false;
  bool accept_f3 = false;
  InsertMode mode_before = InsertMode::kUndecided;
  InsertMode mode_after = InsertMode::kOn;
};

// Found by GoogleTest through argument-dependent lookup, so it has to stay in the namespace of
// EditCase. Failures then print the case's name instead of the raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

constexpr Program kMenu = Program::kMenuEditor;
constexpr Program kSetup = Program::kSetup;
constexpr InsertMode kOn = InsertMode::kOn, kOff = InsertMode::kOff, kUndecided = InsertMode::kUndecided;
constexpr FieldExit kFieldNext = FieldExit::kNext, kFieldUp = FieldExit::kUp, kFieldDown = FieldExit::kDown,
                    kFieldEscape = FieldExit::kEscape, kFieldPrevious = FieldExit::kPrevious,
                    kFieldF3 = FieldExit::kFunctionKey;

// Positions count the text as it stood in the field, not as returned: "  ab  " comes back as "ab"
// but leaves the cursor at 7, after six characters. The width rule differs too. In the menu editor
// "ab  " fills a width of 4 and refuses an x, while the setup ignores trailing blanks and lets "ab
// " grow to "xab  ". Nine characters plus a j fill a width of 10: with overflow the exit is F3,
// even though F3 is not accepted as a key, and without it the next field.
const EditCase kCases[] = {
    // The menu editor.
    {"EmptyEnter", kMenu, Request("", 10), "<Enter>", "", kFieldNext, 1},
    {"BlanksTrimmed", kMenu, Request("  ab  ", 10), "<Enter>", "ab", kFieldNext, 7},
    {"FullFieldRefusesInsert", kMenu, Request("ABCDEFGHIJ", 10), "x<Enter>", "ABCDEFGHIJ", kFieldNext, 10},
    {"TypeOverLastCellMovesOn", kMenu, Request("ABCDEFGHIJ", 10), "<Ins>x", "ABCDEFGHIx", kFieldNext, 11, false,
     false, kUndecided, kOff},
    {"OverflowOnTitledCommand", kMenu, Request("ABCDEFGHI", 10, {}, true), "j", "ABCDEFGHIj", kFieldF3, 11, true},
    {"OverflowNeedsTheCaller", kMenu, Request("ABCDEFGHI", 10), "j", "ABCDEFGHIj", kFieldNext, 11},
    {"RightAtEndLeaves", kMenu, Request("ab", 10), "<Home><Right><Right>", "ab", kFieldNext, 2},
    {"LeftAtStartLeaves", kMenu, Request("ab", 10), "<Home><Left>", "ab", kFieldPrevious, 1},
    {"EscapeKeepsTyping", kMenu, Request("ab", 10), "c<Esc>", "abc", kFieldEscape, 4},
    {"ClearThenRestore", kMenu, Request("ab", 10), "xy<^D>z<^R><Enter>", "ab", kFieldNext, 3},
    {"ClearThenEnter", kMenu, Request("ab", 10), "<^D><Enter>", "", kFieldNext, 1},
    {"InsertInTheMiddle", kMenu, Request("ac", 10), "<Home><Right>b<Enter>", "abc", kFieldNext, 3},
    {"DeleteUnderCursor", kMenu, Request("abc", 10), "<Home><Del><Enter>", "bc", kFieldNext, 1},
    {"Backspace", kMenu, Request("abc", 10), "<BS><BS>x<Enter>", "ax", kFieldNext, 3},
    {"EndAfterContent", kMenu, Request("abc", 10), "<Home><End>d<Enter>", "abcd", kFieldNext, 5},
    {"TypeOverReplaces", kMenu, Request("abc", 10), "<Ins><Home>X<Enter>", "Xbc", kFieldNext, 2, false, false,
     kUndecided, kOff},
    {"InsertToggledBack", kMenu, Request("abc", 10), "<Ins><Ins><Home>X<Enter>", "Xabc", kFieldNext, 2},
    {"BlanksCountTowardsTheWidth", kMenu, Request("ab  ", 4), "<Home>x<Enter>", "ab", kFieldNext, 1},
    {"Up", kMenu, Request("ab", 10), "<Up>", "ab", kFieldUp, 3},
    {"Down", kMenu, Request("ab", 10), "<Down>", "ab", kFieldDown, 3},
    {"TabIsNext", kMenu, Request("ab", 10), "<Tab>", "ab", kFieldNext, 3},
    {"ShiftTabIsPrevious", kMenu, Request("ab", 10), "<STab>", "ab", kFieldPrevious, 3},
    {"DoubleQuoteDropped", kMenu, Request("", 10), "a\"b<Enter>", "ab", kFieldNext, 3},
    {"EvenFunctionKeysDropped", kMenu, Request("", 10), "a<F2><F10><Big>b<Enter>", "ab", kFieldNext, 3},
    {"RefusedF3GoesOn", kMenu, Request("", 10), "a<F3>b<Enter>", "ab", kFieldNext, 3},
    {"AcceptedF3Ends", kMenu, Request("ab", 10), "<F3>", "ab", kFieldF3, 3, false, true},
    {"UpperCase", kMenu, Request("", 8, kUpper), "ab1<Enter>", "AB1", kFieldNext, 4},
    {"NoSpaces", kMenu, Request("", 8, kNoSpaces), "a b<Enter>", "ab", kFieldNext, 3},
    {"OneCellTakesCapital", kMenu, Request("", 1, kDrive), "c", "C", kFieldNext, 1, false, false, kUndecided,
     kOff},
    {"OneCellTakesPeriod", kMenu, Request("C", 1, kDrive), ".", ".", kFieldNext, 1, false, false, kUndecided,
     kOff},
    {"OneCellRefusesDigit", kMenu, Request("C", 1, kDrive), "5<Enter>", "C", kFieldNext, 1, false, false,
     kUndecided, kOff},
    {"OneCellLeftIsPrevious", kMenu, Request("C", 1, kDrive), "<Left>", "C", kFieldPrevious, 1, false, false,
     kUndecided, kOff},
    {"MaskedUpperCase", kMenu, Request("", 8, kPassword), "ab<Enter>", "AB", kFieldNext, 3},
    {"EveryEntryInsertsInMenuEditor", kMenu, Request("abc", 10), "<Home>X<Enter>", "Xabc", kFieldNext, 2, false,
     false, kOff, kOn},

    // The program setup: width is a maximum, one more cell is shown.
    {"SetupTypingNeverLeaves", kSetup, Request("", 8), "abcdefghi<Enter>", "abcdefgh", kFieldNext, 9},
    {"SetupLeftAtStartStays", kSetup, Request("ab", 8), "<Home><Left>x<Enter>", "xab", kFieldNext, 2},
    {"SetupRightStopsAfterContent", kSetup, Request("ab", 8), "<Home><Right><Right><Right>c<Enter>", "abc",
     kFieldNext, 4},
    {"SetupTabIsDown", kSetup, Request("ab", 8), "<Tab>", "ab", kFieldDown, 3},
    {"SetupShiftTabIsUp", kSetup, Request("ab", 8), "<STab>", "ab", kFieldUp, 3},
    {"SetupIgnoresClearAndRestore", kSetup, Request("ab", 8), "<^D><^R>c<Enter>", "abc", kFieldNext, 4},
    {"SetupReturnsUntrimmed", kSetup, Request("", 8), "  ab <Enter>", "  ab ", kFieldNext, 6},
    {"SetupInsertCountsOnlyTheTrimmedText", kSetup, Request("ab", 4), "  <Home>x<Enter>", "xab  ", kFieldNext, 2},
    {"SetupFullFieldRefusesInsert", kSetup, Request("abcd", 4), "<Home>x<Enter>", "abcd", kFieldNext, 1},
    {"SetupFullFieldEntersOnExtraCell", kSetup, Request("abcd", 4), "<Enter>", "abcd", kFieldNext, 5},
    {"SetupKeepsTypeOver", kSetup, Request("abc", 8), "<Home>X<Enter>", "Xbc", kFieldNext, 2, false, false, kOff,
     kOff},
    {"SetupKeepsInsert", kSetup, Request("abc", 8), "<Home>X<Enter>", "Xabc", kFieldNext, 2, false, false, kOn,
     kOn},
    {"SetupDoubleQuoteTyped", kSetup, Request("", 8), "a\"<Enter>", "a\"", kFieldNext, 3},
    {"SetupPassword", kSetup, Request("", 8, kPassword), "pw<Enter>", "PW", kFieldNext, 3},
};

// Holds no state: each case builds its own Editor, so no mode, screen or queued key carries over
// from one row to the next.
class EditFieldTable : public testing::TestWithParam<EditCase> {};

TEST_P(EditFieldTable, KeysGiveValueExitCursorAndMode) {
  const EditCase& c = GetParam();
  Editor editor(c.program);
  editor.mode = c.mode_before;
  FieldRequest request = c.request;
  // Set here and not in the table's requests, so that accept_f3 alone decides whether F3 ends the
  // edit or is dropped and typing goes on.
  request.function_keys.f3 = c.accept_f3;
  const FieldResult result = editor.Edit(request, c.keys);
  EXPECT_EQ(result.value, c.value);
  EXPECT_EQ(result.exit, c.exit);
  // The key code is filled in for a function key exit only, also when the exit came from overflow
  // and no F3 was pressed; for other exits it must be 0.
  EXPECT_EQ(result.function_key, c.exit == FieldExit::kFunctionKey ? scan::kF3 : 0);
  EXPECT_EQ(result.overflow_f3, c.overflow_f3);
  const CursorState& cursor = editor.app.screen().cursor;
  EXPECT_EQ(cursor.row, kRow);
  // "ab" left with Enter has the cursor on column 12, and 12 - 10 + 1 gives 3, the cell after the
  // text.
  EXPECT_EQ(cursor.column - kColumn + 1, c.edit_pos);
  EXPECT_FALSE(cursor.visible);
  EXPECT_EQ(editor.mode, c.mode_after);
  EXPECT_TRUE(editor.app.field_cursor.active);

  const bool setup = c.program == kSetup;
  // The two programs show the mode at different places. Eleven cells are read because " Type Over
  // " is that long; the shorter " Insert " must be filled up to the same length, or the end of the
  // longer text would stay on the screen.
  const std::string indicator = editor.app.screen().ReadScreenText(setup ? 24 : 25, setup ? 64 : 65, 11);
  const bool insert = c.mode_after == kOn;
  EXPECT_EQ(indicator, insert ? (setup ? " Insert \xCD\xCD\xCD" : " Insert    ") : " Type Over ");
  EXPECT_EQ(editor.app.screen().At(setup ? 24 : 25, setup ? 64 : 65).attr, PackColor(15, 1));
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothPrograms, EditFieldTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(EditField, DrawsTheFieldAndOneMoreCellInTheSetup) {
  for (Program program : {kMenu, kSetup}) {
    Editor editor(program);
    // Twelve marked cells show where drawing stops. With a width of 4 the menu editor leaves eight
    // of them and the setup, with its extra cell, seven, in both text and attribute.
    editor.app.screen().PutText(kRow, kColumn, std::string(12, '#'), 0x07);
    editor.Edit(Request("ab", 4), "<Enter>");
    const int cells = program == kSetup ? 5 : 4;
    EXPECT_EQ(editor.app.screen().ReadScreenText(kRow, kColumn, 12),
              "ab" + std::string(static_cast<size_t>(cells - 2), ' ') + std::string(static_cast<size_t>(12 - cells), '#'));
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(editor.app.screen().At(kRow, kColumn + i).attr, i < cells ? 0x71 : 0x07) << i;
  }
}

// A field drawn at the right edge is cut at column 80: its rest must not
// run onto the next row, neither when it is first drawn nor when typed into.
TEST(EditField, AFieldAtTheRightEdgeStopsAtColumn80) {
  for (Program program : {kMenu, kSetup}) {
    for (const char* keys : {"<Enter>", "zz<Enter>"}) {
      SCOPED_TRACE(keys);
      Editor editor(program);
      TextScreen& screen = editor.app.screen();
      screen.PutText(kRow + 1, 1, std::string(kScreenColumns, '#'), 0x07);
      // Starting at column 77, four of the six cells fit. The other two, or three in the setup,
      // would land at the start of the next row, which was filled with marks to catch them.
      editor.Edit(Request("abcdef", 6), keys, 77);
      EXPECT_EQ(screen.At(kRow, 77).attr, 0x71);
      EXPECT_EQ(screen.At(kRow, 80).attr, 0x71);
      EXPECT_EQ(screen.ReadScreenText(kRow + 1, 1, kScreenColumns), std::string(kScreenColumns, '#'));
      for (int c = 1; c <= kScreenColumns; ++c) ASSERT_EQ(screen.At(kRow + 1, c).attr, 0x07) << c;
    }
  }
}

TEST(EditField, CursorShapesFollowTheModeAndTheDisplay) {
  // Expected scan lines of the cursor. Insert mode shows underline_first to insert_last, type over
  // shows 1 to block_last. The setup's block ends one line above its underline's end, the menu
  // editor's on the same line.
  struct ShapeCase {
    Program program;
    bool mono;
    int insert_last, block_last, underline_first;
  };
  for (const ShapeCase& s : {ShapeCase{kMenu, false, 7, 7, 6}, ShapeCase{kMenu, true, 13, 13, 12},
                             ShapeCase{kSetup, false, 7, 6, 6}, ShapeCase{kSetup, true, 13, 12, 12}}) {
    Editor editor(s.program);
    editor.app.mono_screen = s.mono;
    CursorState in_insert, in_type_over;
    TextScreen& screen = editor.app.screen();
    // Then steps run in script order while the edit waits for a key, so this copy is taken before
    // Ins and the next one after it. Once Edit has returned, the cursor is hidden and may have
    // been reshaped.
    editor.world.console.Then([&] { in_insert = screen.cursor; });
    editor.world.console.Press(Extended(scan::kIns));
    editor.world.console.Then([&] { in_type_over = screen.cursor; });
    editor.Edit(Request("ab", 8), "<Enter>");
    EXPECT_TRUE(in_insert.visible);
    EXPECT_EQ(in_insert.first_line, s.underline_first);
    EXPECT_EQ(in_insert.last_line, s.insert_last);
    EXPECT_EQ(in_type_over.first_line, 1);
    EXPECT_EQ(in_type_over.last_line, s.block_last);
    if (s.program == kMenu) {
      EXPECT_EQ(screen.cursor.first_line, s.underline_first) << "reset to the underline at exit";
      EXPECT_EQ(screen.cursor.last_line, s.insert_last);
    } else {
      EXPECT_EQ(screen.cursor.last_line, s.block_last) << "the setup keeps the shape";
    }
  }
}

// No cell of the grid may ever hold a typed password character, at any moment of the edit.
TEST(EditField, PasswordCharactersNeverReachTheScreen) {
  for (Program program : {kMenu, kSetup}) {
    Editor editor(program);
    TextScreen& screen = editor.app.screen();
    int looks = 0;
    // Looks at the whole grid, since a character could leak outside the field as well. Lower case
    // is checked too, to catch an echo made before the key is turned into a capital. The words of
    // the mode indicator contain none of these letters, so a hit can only come from the password.
    auto grid_clean = [&] {
      ++looks;
      for (int r = 1; r <= kScreenRows; ++r)
        for (int c = 1; c <= kScreenColumns; ++c) {
          const uint8_t ch = screen.At(r, c).ch;
          ASSERT_TRUE(ch != 'Q' && ch != 'Z' && ch != 'q' && ch != 'z' && ch != 'J' && ch != 'j')
              << "row " << r << " column " << c;
        }
    };
    HeadlessConsole& console = editor.world.console;
    console.Then(grid_clean);
    // A look follows each key, so a character shown briefly and then covered is still found. The
    // keys pass through inserting, typing over, deleting, clearing and restoring, each of which
    // redraws the field in its own way.
    for (const Key& key : ParseKeys("qz<Home>j<Right><Ins>q<Del><BS><End>zz<^D>q<^R>jq")) {
      console.Press(key);
      console.Then(grid_clean);
    }
    const FieldResult result = editor.Edit(Request("ZQ", 8, kPassword), "<Enter>");
    grid_clean();
    // One look before the keys, one after each of the 17 and one at the end make 19. A much lower
    // count would mean the script was not played and the screen was hardly checked.
    EXPECT_GT(looks, 15);
    EXPECT_FALSE(result.value.empty());
    for (char ch : result.value) EXPECT_TRUE(ch == 'Q' || ch == 'Z' || ch == 'J') << result.value;
  }
}

TEST(EditField, MaskedFieldShowsOneAsteriskPerCharacter) {
  Editor editor(kMenu);
  editor.Edit(Request("", 8, kPassword), "ab<Enter>");
  EXPECT_EQ(editor.app.screen().ReadScreenText(kRow, kColumn, 8), "**      ");
}

TEST(EditField, KeysTypedTogetherAreAllTakenInOrder) {
  Editor editor(kMenu);
  // Left puts the cursor between a and b, so the c goes in there. "abc" would mean that the Left
  // was lost or taken out of order.
  editor.world.console.TypeAhead({Plain('a'), Plain('b'), Extended(scan::kLeft), Plain('c')});
  const FieldResult result = editor.Edit(Request("", 8), "<Enter>");
  EXPECT_EQ(result.value, "acb");
}

TEST(EditField, SetupF10RecoloursAndRewritesTheField) {
  Editor editor(kSetup);
  FieldRequest request = Request("ab", 8);
  int calls = 0;
  // The editor calls this on F10 and takes the returned attribute for the field from then on. It
  // must draw its own text again afterwards, because the callback has just put "ab" over the typed
  // "abc".
  request.restore_colors = [&] {
    ++calls;
    // The prompt's redraw puts the stored value back on the screen.
    editor.app.screen().PutText(kRow, kColumn, "ab       ", 0x1F);
    return 0x4E;
  };
  const FieldResult result = editor.Edit(request, "c<F10>d<Enter>");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(result.value, "abcd");
  EXPECT_EQ(editor.app.screen().ReadScreenText(kRow, kColumn, 9), "abcd     ");
  // All nine cells, the width of 8 and the setup's extra one, must have the new attribute, not the
  // 0x1F left by the callback.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(editor.app.screen().At(kRow, kColumn + i).attr, 0x4E) << i;
}

TEST(EditField, ClockRedrawPutsTheCursorBackOnTheField) {
  Editor editor(kMenu);
  editor.app.setup.time_format = "2";
  CursorState during;
  // The pause keeps the edit waiting long enough for the clock to be drawn, and the cursor is
  // copied before the Enter that Edit adds last.
  editor.world.console.Pause(2.0);
  editor.world.console.Then([&] { during = editor.app.screen().cursor; });
  editor.Edit(Request("abc", 10), "<Enter>");
  // Shows that the clock really was drawn; without that the cursor would have had no reason to
  // move and the checks below would prove nothing.
  EXPECT_NE(editor.app.screen().ReadScreenText(1, 5, 6), "      ");
  EXPECT_TRUE(during.visible);
  EXPECT_EQ(during.row, kRow);
  EXPECT_EQ(during.column, kColumn + 3);
}

}  // namespace
}  // namespace tarvo
