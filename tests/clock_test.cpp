/*
 * Pins down how times and dates become text, how date text becomes a day number and a weekday, and
 * how the clock is drawn on row 1 of a simulated screen. The plain functions are checked against
 * tables of cases. The drawing tests share a fixture: set the setup's formats in a context, set
 * the console's time, call UpdateClock, then read back the row's text, colours and cursor. The
 * context remembers the second last drawn, so a test that wants another drawing needs a new
 * second, a new context or InvalidateClock.
 */
#include "shared/clock.h"

#include <gtest/gtest.h>

#include "support/headless.h"
#include "support/screen_picture.h"

namespace tarvo {
namespace {

using test::Blanks;
using test::Repeat;

TEST(FormatTime, EveryFormatAtFixedTimes) {
  struct Case { int format, hour, minute, second; const char* shown; };
  // Hours 0, 12 and 13 are the edges of the twelve-hour formats: they become 12 am, 12 pm and 1
  // pm. Formats 1 and 2 drop the hour's leading zero, 3 and 4 keep it. Each shown text carries a
  // blank at both ends, which the drawing tests rely on; a format outside 1 to 4 gives an empty
  // text.
  for (Case c : {Case{1, 9, 5, 30, " 9:05 am "}, Case{1, 21, 5, 30, " 9:05 pm "},
                 Case{2, 9, 5, 30, " 9:05:30 am "}, Case{2, 21, 5, 30, " 9:05:30 pm "},
                 Case{3, 9, 5, 30, " 09:05 "}, Case{3, 21, 5, 30, " 21:05 "},
                 Case{4, 9, 5, 30, " 09:05:30 "}, Case{4, 21, 5, 30, " 21:05:30 "},
                 Case{1, 0, 0, 0, " 12:00 am "}, Case{2, 0, 0, 5, " 12:00:05 am "},
                 Case{1, 12, 0, 0, " 12:00 pm "}, Case{1, 12, 30, 0, " 12:30 pm "},
                 Case{1, 13, 0, 0, " 1:00 pm "}, Case{1, 11, 59, 59, " 11:59 am "},
                 Case{2, 23, 59, 59, " 11:59:59 pm "}, Case{3, 0, 0, 0, " 00:00 "},
                 Case{4, 13, 0, 0, " 13:00:00 "}, Case{0, 9, 5, 30, ""}, Case{5, 9, 5, 30, ""},
                 Case{-1, 9, 5, 30, ""}}) {
    EXPECT_EQ(FormatTime(c.format, c.hour, c.minute, c.second), c.shown)
        << "format " << c.format << " at " << c.hour << ":" << c.minute << ":" << c.second;
  }
}

TEST(FormatDate, EveryFormat) {
  // Day and month differ, so a format that swapped them would fail: 01-05 is month first, 05.01 is
  // day first.
  const LocalTime friday{1990, 1, 5};
  struct Case { int format; const char* shown; };
  for (Case c : {Case{0, ""}, Case{1, "01-05-1990"}, Case{2, "Friday, 01-05-1990"}, Case{3, "05.01.1990"},
                 Case{4, "Friday, 05.01.1990"}, Case{5, "January 05, 1990"},
                 Case{6, "Friday, January 05, 1990"}, Case{7, "05 January, 1990"},
                 Case{8, "Friday, 05 January, 1990"}, Case{9, ""}, Case{-1, ""}}) {
    EXPECT_EQ(FormatDate(c.format, friday), c.shown) << c.format;
  }
}

TEST(FormatDate, WeekdaysAndMonthsAcrossYears) {
  struct Case { LocalTime date; int format; const char* shown; };
  // 1 March 2000 follows a 29 February in a century year, and 30 December 1979 has day number -1,
  // so its weekday comes from a negative count.
  for (const Case& c : {Case{{2000, 3, 1}, 8, "Wednesday, 01 March, 2000"},
                        Case{{1999, 12, 31}, 6, "Friday, December 31, 1999"},
                        Case{{2024, 2, 29}, 4, "Thursday, 29.02.2024"},
                        Case{{1980, 1, 1}, 2, "Tuesday, 01-01-1980"},
                        Case{{1979, 12, 30}, 2, "Sunday, 12-30-1979"},
                        Case{{2023, 9, 9}, 6, "Saturday, September 09, 2023"},
                        Case{{2021, 8, 2}, 8, "Monday, 02 August, 2021"}}) {
    EXPECT_EQ(FormatDate(c.format, c.date), c.shown);
  }
}

TEST(DateToDayNumber, CountsFromTheFirstOf1980) {
  struct Case { const char* text; long day; };
  // Day 1 is 01-01-1980 itself, so 03-01-1980 is 31 + 29 + 1 = 61 and 01-01-1981 is 366 + 1 = 367.
  // Earlier dates go to zero and below. 32767 is the largest signed 16-bit value. Either separator
  // is read, the first may be missing, and the year 80 means 1980.
  for (Case c : {Case{"01-01-1980", 1}, Case{"03-01-1980", 61}, Case{"01-01-1981", 367},
                 Case{"12/31/1999", 7305}, Case{"01-01-80", 1}, Case{"02-29-1980", 60},
                 Case{"03-01-1981", 426}, Case{"12-31-1979", 0}, Case{"01-01-1901", -28853},
                 Case{"09-16-2069", 32767}, Case{"0101-1980", 1}, Case{"01/01/80", 1}}) {
    EXPECT_EQ(DateToDayNumber(c.text), c.day) << c.text;
  }
}

TEST(DateToDayNumber, TextsThatAreNoDate) {
  // Half-typed dates must be refused too: a year of one or three digits is unreadable, while two
  // or four digits are accepted above. The year 1899 is too early, though 1901 is read.
  for (const char* text : {"", "13-01-1990", "01-32-1990", "01-01-1899", "1", "01", "01-", "01-0", "01-01",
                           "01-01-", "01-01-1", "01-01-199", "ab-cd-efgh", "--", "01-01-xx"}) {
    EXPECT_EQ(DateToDayNumber(text), kUnreadableDate) << '"' << text << '"';
  }
}

TEST(WeekdayOf, SundayIsOne) {
  struct Case { long day; int weekday; };
  // Day 1 is a Tuesday, hence 3; day 5 is Saturday, 7, and day 6 wraps to Sunday, 1. The days
  // below 1 matter because the remainder of a negative number is negative in C++: day -6 must
  // still give 3.
  for (Case c : {Case{1, 3}, Case{7305, 6}, Case{0, 2}, Case{-1, 1}, Case{-6, 3}, Case{-7, 2},
                 Case{5, 7}, Case{6, 1}, Case{3658, 6}}) {
    EXPECT_EQ(WeekdayOf(c.day), c.weekday) << c.day;
  }
}

std::string Lines(size_t n) { return Repeat("═", n); }

class ClockTest : public ::testing::Test {
 protected:
  // A uniform 0x07 background lets a test tell the cells the clock coloured from those it left
  // alone.
  ClockTest() { w.screen().Clear(0x07); }
  // Each call gives a context that has drawn nothing yet, so cases that share the same time are
  // all drawn.
  AppContext Context(Program program, std::string time_format, std::string date_format) {
    AppContext app(w.platform, program);
    app.colors = DefaultColors(7);
    app.setup.time_format = std::move(time_format);
    app.setup.date_format = std::move(date_format);
    return app;
  }
  // The date stays Friday, 5 January 1990, so only the time differs between calls.
  void At(int hour, int minute, int second) { w.console.SetTime({1990, 1, 5, hour, minute, second, 0}); }
  // Columns count from 1: the time's leading blank, after four untouched cells, is in column 5.
  int Attr(int column) { return w.screen().At(1, column).attr; }

  test::World w;
};

TEST_F(ClockTest, MenuEditorShowsTimeInMenuColoursAndTheShortDate) {
  AppContext app = Context(Program::kMenuEditor, "1", "1");
  // An odd second, so that the colon is showing.
  At(9, 5, 31);
  UpdateClock(app);
  // The widths add up to the 80 columns: 4 + 9 + 50 + 12 + 5. The time therefore covers columns 5
  // to 13 and the date 64 to 75.
  EXPECT_EQ(w.Row(1), Blanks(4) + " 9:05 am " + Blanks(50) + " 01-05-1990 " + Blanks(5));
  for (int c = 5; c <= 13; ++c) EXPECT_EQ(Attr(c), 0x1F) << c;
  EXPECT_EQ(Attr(4), 0x07);
  EXPECT_EQ(Attr(14), 0x07);
  for (int c = 64; c <= 75; ++c) EXPECT_EQ(Attr(c), 0x07) << "the date keeps the colours, column " << c;
}

TEST_F(ClockTest, ColonBlinksOnEvenSecondsWithoutSeconds) {
  struct Case { const char* format; int hour, minute, second; std::string time; int colon_column; };
  // The colon's column follows the hour's width: after the blank in column 5, a one-digit hour
  // puts it in 7 and a two-digit hour in 8. Formats 2 and 4 show the seconds and keep their colons
  // at the even second 10.
  for (const Case& c : {Case{"1", 9, 5, 30, " 9 05 am ", 7}, Case{"1", 9, 5, 31, " 9:05 am ", 7},
                        Case{"1", 10, 5, 30, " 10 05 am ", 8}, Case{"3", 7, 8, 9, " 07:08 ", 8},
                        Case{"3", 7, 8, 10, " 07 08 ", 8}, Case{"2", 7, 8, 10, " 7:08:10 am ", 7},
                        Case{"4", 7, 8, 10, " 07:08:10 ", 8}}) {
    SCOPED_TRACE(c.time);
    w.screen().Clear(0x07);
    AppContext app = Context(Program::kMenuEditor, c.format, "0");
    At(c.hour, c.minute, c.second);
    UpdateClock(app);
    EXPECT_EQ(w.Row(1), Blanks(4) + c.time + Blanks(76 - c.time.size()));
    EXPECT_EQ(Attr(c.colon_column), 0x1F) << "the blank keeps the colours";
  }
}

TEST_F(ClockTest, TrailingBlankWipesTheLongerTime) {
  AppContext app = Context(Program::kMenuEditor, "1", "0");
  At(12, 59, 59);
  UpdateClock(app);
  EXPECT_EQ(w.Row(1), Blanks(4) + " 12:59 pm " + Blanks(66));
  // The new text is one cell shorter. The old one had its "m" in column 13, exactly where the new
  // trailing blank falls; without that blank the row would read "1:00 pmm".
  At(13, 0, 1);
  UpdateClock(app);
  EXPECT_EQ(w.Row(1), Blanks(4) + " 1:00 pm  " + Blanks(66));
}

TEST_F(ClockTest, MenuEditorDateHiddenOnlyByExactlyZero) {
  struct Case { const char* time_format; const char* date_format; bool date_shown; bool time_shown; };
  // An empty or unreadable date format still shows the date here, and even "00" does not count as
  // zero. Format 8 gives the same short date as the others. For the time, an empty format hides it
  // just as "0" does.
  for (Case c : {Case{"", "", true, false}, Case{"0", "0", false, false}, Case{"", "0", false, false},
                 Case{"3", "8", true, true}, Case{"3", "x", true, true}, Case{"3", "00", true, true}}) {
    SCOPED_TRACE(std::string("time '") + c.time_format + "' date '" + c.date_format + "'");
    w.screen().Clear(0x07);
    AppContext app = Context(Program::kMenuEditor, c.time_format, c.date_format);
    At(9, 5, 31);
    UpdateClock(app);
    const std::string time = c.time_shown ? " 09:05 " : "       ";
    const std::string date = c.date_shown ? " 01-05-1990 " : Blanks(12);
    EXPECT_EQ(w.Row(1), Blanks(4) + time + Blanks(52) + date + Blanks(5));
  }
}

TEST_F(ClockTest, SetupProgramRightAlignsItsDateToColumn75) {
  struct Case { const char* format; std::string date; };
  for (const Case& c : {Case{"1", "01-05-1990"}, Case{"2", "Friday, 01-05-1990"},
                        Case{"8", "Friday, 05 January, 1990"}, Case{"5", "January 05, 1990"}}) {
    SCOPED_TRACE(c.date);
    w.screen().Clear(0x07);
    AppContext app = Context(Program::kSetup, "2", c.format);
    At(21, 5, 30);
    UpdateClock(app);
    // Eleven line characters, a blank, the date and a closing blank must end in column 75, so the
    // lead starts at 75 - 13 - size + 1. For the ten characters of 01-05-1990 that is column 53,
    // with the date in 65 to 74. The time ends in column 16, which leaves start - 17 blanks
    // between them.
    const size_t start = 63 - c.date.size();  // the lead's first column
    EXPECT_EQ(w.Row(1), Blanks(4) + " 9:05:30 pm " + Blanks(start - 17) + Lines(11) + " " + c.date + " " +
                            Blanks(5));
    for (int col = 5; col <= 16; ++col) EXPECT_EQ(Attr(col), 0x5F) << "banner colours, column " << col;
    EXPECT_EQ(Attr(static_cast<int>(start)), 0x07) << "the date keeps the colours";
    EXPECT_EQ(Attr(75), 0x07);
  }
}

TEST_F(ClockTest, SetupProgramWithDateOff) {
  AppContext app = Context(Program::kSetup, "4", "0");
  At(9, 5, 30);
  UpdateClock(app);
  // With the date off its lead of lines is not drawn either.
  EXPECT_EQ(w.Row(1), Blanks(4) + " 09:05:30 " + Blanks(66));
}

TEST_F(ClockTest, RedrawsAtMostOncePerSecond) {
  AppContext app = Context(Program::kMenuEditor, "4", "0");
  At(9, 5, 30);
  UpdateClock(app);
  // The X overwrites the time's first digit as a probe: it survives until the clock draws again.
  w.screen().PutText(1, 6, "X", 0x07);
  // Only the fraction of the second changes, which must not count as a new second.
  w.console.SetTime({1990, 1, 5, 9, 5, 30, 900});
  UpdateClock(app);
  EXPECT_EQ(w.screen().At(1, 6).ch, 'X') << "same second: nothing drawn";
  InvalidateClock(app);
  UpdateClock(app);
  EXPECT_EQ(w.screen().At(1, 6).ch, '0') << "invalidated: drawn again";
  w.screen().PutText(1, 6, "X", 0x07);
  At(9, 5, 31);
  UpdateClock(app);
  EXPECT_EQ(w.Row(1), Blanks(4) + " 09:05:31 " + Blanks(66));
}

// The key wait asks for the clock on every pass: with nothing to show, the
// time is not even read.
TEST_F(ClockTest, ReadsTheTimeOnlyWhenItShowsSomething) {
  // Counts the clock's reads and otherwise behaves as the headless console. It needs a platform of
  // its own below, since the fixture's contexts use the fixture's console.
  struct CountingConsole : HeadlessConsole {
    using HeadlessConsole::HeadlessConsole;
    LocalTime Now() override {
      ++reads;
      return HeadlessConsole::Now();
    }
    int reads = 0;
  };
  struct Case { Program program; const char* time_format; const char* date_format; bool read; };
  // An empty date format shows a date in the menu editor, so it costs a read there. In the setup
  // program formats out of range, such as 9, show nothing and cost none.
  for (const Case& c : {Case{Program::kMenuEditor, "0", "0", false}, Case{Program::kMenuEditor, "", "0", false},
                        Case{Program::kMenuEditor, "0", "", true}, Case{Program::kMenuEditor, "0", "5", true},
                        Case{Program::kMenuEditor, "2", "0", true}, Case{Program::kSetup, "0", "0", false},
                        Case{Program::kSetup, "9", "9", false}, Case{Program::kSetup, "0", "3", true},
                        Case{Program::kSetup, "4", "0", true}}) {
    SCOPED_TRACE(std::string("time '") + c.time_format + "' date '" + c.date_format + "'");
    CountingConsole console(LocalTime{1990, 1, 5, 9, 5, 30, 0}, 7);
    Platform platform(console, w.files);
    AppContext app(platform, c.program);
    app.colors = DefaultColors(7);
    app.setup.time_format = c.time_format;
    app.setup.date_format = c.date_format;
    app.field_cursor = FieldCursor{true, 12, 40};
    UpdateClock(app);
    EXPECT_EQ(console.reads > 0, c.read);
    EXPECT_EQ(console.Screen().cursor.row, 12) << "the field's cursor is put back all the same";
    EXPECT_TRUE(console.Screen().cursor.visible);
  }
}

// The formats are read once and kept: a change of the setup's text between
// two looks (the setup program's time and date fields) must still be followed.
TEST_F(ClockTest, FollowsTheSetupsFormatsAsTheyChange) {
  // An empty row means that the step checks only the wake: with something to show the wait must
  // also end on a new second, otherwise on a key alone.
  struct Step { const char* time_format; const char* date_format; Wake wake; std::string row; };
  // One context serves all the steps on purpose, as a new one for each could not reveal a format
  // kept too long.
  AppContext app = Context(Program::kSetup, "0", "0");
  At(9, 5, 31);
  // The format's whole text counts: "30" is not taken as 3 and shows nothing. Unlike in the menu
  // editor, an empty date format shows no date.
  for (const Step& step : {Step{"0", "0", Wake::kKeyOnly, Blanks(80)},
                           Step{"3", "0", Wake::kKeyOrSecond, Blanks(4) + " 09:05 " + Blanks(69)},
                           Step{"0", "0", Wake::kKeyOnly, ""},
                           Step{"0", "1", Wake::kKeyOrSecond, ""},
                           Step{"0", "", Wake::kKeyOnly, ""},
                           Step{"30", "", Wake::kKeyOnly, ""},
                           Step{"4", "", Wake::kKeyOrSecond, Blanks(4) + " 09:05:31 " + Blanks(66)}}) {
    SCOPED_TRACE(std::string("time '") + step.time_format + "' date '" + step.date_format + "'");
    w.screen().Clear(0x07);
    // The time stands still at 9:05:31 through all the steps, so without this the once-per-second
    // rule would suppress the later drawings.
    InvalidateClock(app);
    app.setup.time_format = step.time_format;
    app.setup.date_format = step.date_format;
    EXPECT_EQ(UpdateClock(app), step.wake);
    if (!step.row.empty()) {
      EXPECT_EQ(w.Row(1), step.row);
    }
  }
}

TEST_F(ClockTest, PutsTheFieldCursorBack) {
  AppContext app = Context(Program::kSetup, "1", "1");
  app.field_cursor = FieldCursor{true, 12, 40};
  // The cursor starts away from the field and hidden, so the checks below pass only if all three
  // values are restored.
  w.screen().cursor.row = 3;
  w.screen().cursor.column = 3;
  w.screen().cursor.visible = false;
  At(9, 5, 30);
  UpdateClock(app);
  EXPECT_EQ(w.screen().cursor.row, 12);
  EXPECT_EQ(w.screen().cursor.column, 40);
  EXPECT_TRUE(w.screen().cursor.visible);

  app.field_cursor.active = false;
  w.screen().cursor.row = 20;
  w.screen().cursor.column = 7;
  w.screen().cursor.visible = false;
  // A new second makes the clock draw again, so the untouched cursor is not merely the result of a
  // skipped update.
  At(9, 5, 31);
  UpdateClock(app);
  EXPECT_EQ(w.screen().cursor.row, 20) << "without an active field the cursor is left alone";
  EXPECT_EQ(w.screen().cursor.column, 7);
  EXPECT_FALSE(w.screen().cursor.visible);
}

}  // namespace
}  // namespace tarvo
