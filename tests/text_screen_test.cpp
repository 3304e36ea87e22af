/*
 * Drives TextScreen, an in-memory grid of character-and-colour cells, by writing through one
 * method and reading back through ReadScreenText, At and Dirty; the last test covers the CP437
 * conversions used to compare box glyphs. Rows and columns count from 1, while the spans Dirty
 * returns count columns from 0. Each test builds its own screen, so none depends on another. The
 * Dirty tests call ClearDirty after preparing the grid, since preparation leaves marks as well.
 */
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/cp437.h"

namespace tarvo {
namespace {

// The attribute is the low four bits of the foreground, three background bits shifted left by
// four, and foreground bit 16 moved up to the blink bit 128. So 20 on 1 gives 128 + 16 + 4 = 148,
// and background 9 is cut to 1, giving 16 + 15 = 31.
TEST(PackColor, MasksAndBlinks) {
  struct Case { int fg, bg, attr; };
  for (Case c : {Case{20, 1, 148}, Case{15, 9, 31}, Case{7, 0, 7}, Case{15, 7, 127}, Case{31, 15, 255}}) {
    EXPECT_EQ(PackColor(c.fg, c.bg), c.attr) << c.fg << " on " << c.bg;
  }
}

// Both ends are included, so columns 3 to 6 read four cells. The count is cast to an unsigned
// type, so to must not be less than from.
std::string Utf8Row(const TextScreen& s, int row, int from, int to) {
  return Cp437ToUtf8(s.ReadScreenText(row, from, static_cast<size_t>(to - from + 1)));
}

// The box spans rows 2 to 4 and columns 3 to 6, which leaves a single inner row. Style 42 is the
// character code of '*', and there that character forms the whole border.
TEST(DrawBox, EveryStyleDrawsItsCorners) {
  struct Case { int style; const char* top; const char* middle; const char* bottom; };
  for (Case c : {Case{1, "┌──┐", "│  │", "└──┘"}, Case{2, "╔══╗", "║  ║", "╚══╝"},
                 Case{3, "╒══╕", "│  │", "╘══╛"}, Case{4, "╓──╖", "║  ║", "╙──╜"},
                 Case{42, "****", "*  *", "****"}}) {
    TextScreen s;
    s.DrawBox(2, 3, 4, 6, c.style, 0x1F);
    EXPECT_EQ(Utf8Row(s, 2, 3, 6), c.top) << c.style;
    EXPECT_EQ(Utf8Row(s, 3, 3, 6), c.middle) << c.style;
    EXPECT_EQ(Utf8Row(s, 4, 3, 6), c.bottom) << c.style;
    EXPECT_EQ(s.At(2, 3).attr, 0x1F);
    EXPECT_EQ(s.At(3, 4).attr, 0x07) << "inside untouched";
  }
}

TEST(DrawBox, KeepColorsWritesCharactersOnly) {
  TextScreen s;
  s.SetRectAttr(1, 1, 3, 3, 0x4E);
  s.DrawBox(1, 1, 3, 3, 2, kKeepColors);
  // 201 is the CP437 code of ╔, the top left corner of style 2.
  EXPECT_EQ(s.At(1, 1).ch, 201);
  EXPECT_EQ(s.At(1, 1).attr, 0x4E);
}

TEST(PutText, WrapsPastColumn80AndKeepsColorsWith255) {
  TextScreen s;
  s.SetRectAttr(2, 1, 2, 80, 0x30);
  // Columns 79 and 80 take "ab", and "cd" goes on at column 1 of row 2, replacing the 0x30 set
  // there.
  s.PutText(1, 79, "abcd", 0x1E);
  EXPECT_EQ(s.ReadScreenText(1, 79, 2), "ab");
  EXPECT_EQ(s.ReadScreenText(2, 1, 2), "cd");
  EXPECT_EQ(s.At(2, 1).attr, 0x1E);
  s.PutText(2, 5, "xy", kKeepColors);
  EXPECT_EQ(s.At(2, 5).ch, 'x');
  EXPECT_EQ(s.At(2, 5).attr, 0x30);
  // An empty text writes no cell, not even its colour, so the cell still equals a default one.
  s.PutText(3, 1, "", 0x70);
  EXPECT_EQ(s.At(3, 1), Cell{});
}

TEST(PutText, AtCursorDoesNotMoveIt) {
  TextScreen s;
  s.cursor.row = 5;
  s.cursor.column = 10;
  // Without a position the text starts at the cursor, which stays at column 10 instead of moving
  // past the text to 12.
  s.PutText("hi", 0x07);
  EXPECT_EQ(s.ReadScreenText(5, 10, 2), "hi");
  EXPECT_EQ(s.cursor.row, 5);
  EXPECT_EQ(s.cursor.column, 10);
}

TEST(FillAndAttr, FillBlanksSetAttrKeepsCharacters) {
  TextScreen s;
  s.PutText(1, 1, "HELLO", 0x07);
  s.SetRectAttr(1, 2, 1, 3, 0x70);
  EXPECT_EQ(s.ReadScreenText(1, 1, 5), "HELLO");
  EXPECT_EQ(s.At(1, 2).attr, 0x70);
  EXPECT_EQ(s.At(1, 4).attr, 0x07);
  // With colours kept, the characters become blanks but the cell at column 2 still has its 0x70.
  s.FillRect(1, 1, 1, 2, kKeepColors);
  EXPECT_EQ(s.ReadScreenText(1, 1, 5), "  LLO");
  EXPECT_EQ(s.At(1, 2).attr, 0x70);
  s.FillRect(1, 1, 1, 5, 0x1F);
  EXPECT_EQ(s.At(1, 4), (Cell{' ', 0x1F}));
}

TEST(SaveRestore, PutsCellsBackExactly) {
  TextScreen s;
  s.PutText(10, 10, "under the window", 0x1E);
  const SavedRect saved = s.SaveRect(9, 9, 12, 30);
  EXPECT_EQ(saved.cells.size(), 4u * 22u);
  // The fill reaches one cell beyond the saved rectangle on each side, so a restore that wrote too
  // much would show at its edge.
  s.FillRect(8, 8, 13, 31, 0x4F);
  s.RestoreRect(saved);
  EXPECT_EQ(s.ReadScreenText(10, 10, 16), "under the window");
  EXPECT_EQ(s.At(10, 10).attr, 0x1E);
  EXPECT_EQ(s.At(8, 8).attr, 0x4F) << "outside the rectangle stays";
}

TEST(Grid, WritesOffTheGridAreIgnored) {
  TextScreen s;
  s.PutText(25, 79, "abcdef", 0x07);  // runs off the last row
  // The rectangle is clipped to the grid: the corner cell at 25, 80 is filled, and reading 0, 0
  // gives a default cell.
  s.FillRect(0, 0, 30, 90, 0x11);
  EXPECT_EQ(s.At(0, 0), Cell{});
  EXPECT_EQ(s.At(25, 80).attr, 0x11);
}

// Every writer marks the cells it changed, and only those: the presenter
// looks at nothing else, so a missed mark is a cell the terminal never shows.
TEST(Dirty, EveryWriterMarksExactlyTheColumnsItChanged) {
  struct Mark { int row, first, last; };  // columns from 1
  struct Case {
    const char* what;
    std::function<void(TextScreen&)> write;
    std::vector<Mark> marks;  // rows not named stay unmarked
  };
  // Marks follow real changes after clipping. "abcd" put at column -1 loses its first two
  // characters and marks columns 1 and 2; " b " put over blanks of the same colour marks only
  // column 11.
  const std::vector<Case> cases = {
      {"Set", [](TextScreen& s) { s.Set(3, 7, Cell{'x', 0x07}); }, {{3, 7, 7}}},
      {"Set of the same cell", [](TextScreen& s) { s.Set(3, 7, Cell{' ', 0x07}); }, {}},
      {"PutText", [](TextScreen& s) { s.PutText(2, 10, "abc", 0x07); }, {{2, 10, 12}}},
      {"PutText keeping blanks that are there", [](TextScreen& s) { s.PutText(2, 10, " b ", 0x07); }, {{2, 11, 11}}},
      {"PutText past column 80", [](TextScreen& s) { s.PutText(4, 79, "abcd", 0x07); }, {{4, 79, 80}, {5, 1, 2}}},
      {"PutText from left of the grid", [](TextScreen& s) { s.PutText(4, -1, "abcd", 0x07); }, {{4, 1, 2}}},
      {"PutText keeping colours", [](TextScreen& s) { s.PutText(6, 5, "ab", kKeepColors); }, {{6, 5, 6}}},
      {"PutTextPadded cut to its width", [](TextScreen& s) { s.PutTextPadded(3, 10, "abcdef", 4, 0x07); }, {{3, 10, 13}}},
      {"PutTextPadded filled with blanks", [](TextScreen& s) { s.PutTextPadded(3, 10, "ab", 5, 0x1F); }, {{3, 10, 14}}},
      {"PutText off the grid", [](TextScreen& s) { s.PutText(26, 1, "ab", 0x07); }, {}},
      {"FillRect", [](TextScreen& s) { s.FillRect(2, 3, 3, 5, 0x1F); }, {{2, 3, 5}, {3, 3, 5}}},
      {"FillRect with what is there", [](TextScreen& s) { s.FillRect(2, 3, 3, 5, 0x07); }, {}},
      {"SetRectAttr", [](TextScreen& s) { s.SetRectAttr(24, 78, 26, 82, 0x70); }, {{24, 78, 80}, {25, 78, 80}}},
      {"SetRectAttr from above and left of the grid", [](TextScreen& s) { s.SetRectAttr(-1, -3, 2, 2, 0x70); },
       {{1, 1, 2}, {2, 1, 2}}},
      {"SetRectAttr with the colours there", [](TextScreen& s) { s.SetRectAttr(3, 1, 5, 80, 0x07); }, {}},
      {"SetRectAttr off the grid", [](TextScreen& s) { s.SetRectAttr(26, 1, 30, 80, 0x70); }, {}},
      {"DrawBox", [](TextScreen& s) { s.DrawBox(2, 3, 4, 6, 1, 0x1F); }, {{2, 3, 6}, {3, 3, 6}, {4, 3, 6}}},
      {"RestoreRect", [](TextScreen& s) {
         SavedRect saved = s.SaveRect(8, 8, 8, 10);
         // The saved cells run from column 8 to 10, so index 1 is column 9, the only one that
         // differs when put back.
         saved.cells[1].ch = 'q';
         s.RestoreRect(saved);
       }, {{8, 9, 9}}},
      {"Clear", [](TextScreen& s) { s.Clear(0x07); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextScreen s;
    // Cases that expect no mark rely on this start: blanks in 0x07 everywhere, with no marks left
    // from the clearing.
    s.Clear(0x07);
    s.ClearDirty();
    c.write(s);
    EXPECT_EQ(s.HasDirty(), !c.marks.empty());
    for (int row = 1; row <= kScreenRows; ++row) {
      DirtySpan want;
      // A row has one span, so a case may name each row only once; a later mark for the same row
      // would replace the earlier one.
      for (const Mark& m : c.marks)
        if (m.row == row) want = DirtySpan{m.first - 1, m.last - 1};
      const DirtySpan got = s.Dirty(row);
      EXPECT_EQ(got.empty(), want.empty()) << "row " << row;
      if (!want.empty()) {
        EXPECT_EQ(got.first, want.first) << "row " << row;
        EXPECT_EQ(got.last, want.last) << "row " << row;
      }
    }
  }
}

// Text and colours put again over what is there are compared several cells
// at a time: a difference at any place of the run, and only it, is written and
// marked, whatever the run's length (the cells after the last four included).
TEST(Dirty, TextPutAgainMarksOnlyTheOneCellThatDiffers) {
  const std::string whole = "Program A   with blanks!";  // from column 5 of row 7
  struct Kind {
    const char* what;
    int put_attr;        // the colour PutText is given
    bool other_char;     // the cell held another character before
    uint8_t cell_attr;   // the colour the cell held before
    bool marked;
  };
  // A colour difference counts only when PutText sets colours; a character difference always
  // counts. '#' does not occur in the text, so it differs at every position.
  const Kind kinds[] = {
      {"another character", 0x1F, true, 0x1F, true},
      {"another colour", 0x1F, false, 0x70, true},
      {"another colour, colours kept", kKeepColors, false, 0x70, false},
      {"another character, colours kept", kKeepColors, true, 0x70, true},
  };
  // 24 down to 21 leave every remainder of a division by four, and the short lengths cover runs of
  // about one group or less.
  for (const size_t length : {24, 23, 22, 21, 7, 5, 4, 3}) {
    const std::string text = whole.substr(0, length);
    const int last_column = 5 + static_cast<int>(length) - 1;
    for (const Kind& k : kinds) {
      for (int p = 0; p < static_cast<int>(text.size()); ++p) {
        SCOPED_TRACE(std::string(k.what) + " at " + std::to_string(p) + " of " + std::to_string(length));
        TextScreen s;
        s.PutText(7, 5, text, 0x1F);
        s.Set(7, 5 + p, Cell{static_cast<uint8_t>(k.other_char ? '#' : text[static_cast<size_t>(p)]), k.cell_attr});
        s.ClearDirty();
        s.PutText(7, 5, text, k.put_attr);
        EXPECT_EQ(s.ReadScreenText(7, 5, text.size()), text);
        EXPECT_EQ(s.At(7, 5 + p).attr, k.put_attr == kKeepColors ? k.cell_attr : 0x1F);
        EXPECT_EQ(s.HasDirty(), k.marked);
        if (k.marked) {
          // The text starts at column 5, which is index 4 in the span, so position p is expected
          // at 4 + p.
          EXPECT_EQ(s.Dirty(7).first, 4 + p);
          EXPECT_EQ(s.Dirty(7).last, 4 + p);
        }
        s.ClearDirty();
        s.SetRectAttr(7, 5, 7, last_column, 0x1F);
        EXPECT_EQ(s.At(7, 5 + p).attr, 0x1F);
        // Where PutText kept the colours, the odd cell is still 0x70 and is the only one
        // recoloured here. In the other kinds it already became 0x1F, so nothing is marked.
        EXPECT_EQ(s.HasDirty(), k.put_attr == kKeepColors);
        if (s.HasDirty()) {
          EXPECT_EQ(s.Dirty(7).first, 4 + p);
          EXPECT_EQ(s.Dirty(7).last, 4 + p);
        }
      }
    }
  }
}

TEST(Dirty, MarksGrowUntilThePresenterTakesThem) {
  TextScreen s;
  s.PutText(5, 20, "a", 0x07);
  s.PutText(5, 10, "b", 0x07);
  // The span stretches to cover both writes, columns 10 and 20, including the unchanged cells
  // between them.
  EXPECT_EQ(s.Dirty(5).first, 9);
  EXPECT_EQ(s.Dirty(5).last, 19);
  s.ClearDirty();
  EXPECT_FALSE(s.HasDirty());
  EXPECT_TRUE(s.Dirty(5).empty());
  EXPECT_EQ(s.At(5, 20).ch, 'a') << "taking the marks leaves the cells";
}

TEST(Cp437, ControlCodesHaveGlyphsAndRoundTrip) {
  EXPECT_EQ(Cp437ToUtf8("\x01\x0D\x10\x7F\xAE\xAF\xDB"), "☺♪►⌂«»█");
  // Getting every code from 1 to 255 back also shows that no two of them share a Unicode
  // character. Code 0 is left out.
  for (int b = 1; b < 256; ++b) {
    auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  // A character with no CP437 code gives an empty result, not a substitute.
  EXPECT_FALSE(UnicodeToCp437(U'€').has_value());
}

}  // namespace
}  // namespace tarvo
