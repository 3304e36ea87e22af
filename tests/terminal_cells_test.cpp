#include "platform/terminal/terminal_cells.h"

#include <gtest/gtest.h>

#include "platform/text_screen.h"

namespace tarvo {
namespace {

TEST(TerminalColors, DosColoursMapToAnsiNumbers) {
  // DOS: 0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown 7 white.
  // ANSI: 0 black 1 red 2 green 3 yellow/brown 4 blue 5 magenta 6 cyan 7 white.
  const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int dos = 0; dos < 8; ++dos) EXPECT_EQ(DosToAnsiColor(dos), expected[dos]) << dos;
}

TEST(TerminalColors, AttributeStylesOnEachKindOfTerminal) {
  struct Case { int fg, bg, colors; CellStyle style; };
  const Case cases[] = {
      // 16 colours or more: the bright ones are colours of their own.
      {7, 0, 256, {7, 0, false, false, false, false}},
      {15, 1, 256, {15, 4, false, false, false, false}},   // bright white on blue
      {14, 4, 16, {11, 1, false, false, false, false}},    // yellow on red
      {9, 3, 16, {12, 6, false, false, false, false}},     // light blue on cyan
      {20, 1, 256, {1, 4, false, true, false, false}},     // blinking red on blue
      {8, 15, 256, {8, 7, false, false, false, false}},    // no bright background
      // 8 colours: bright is bold.
      {14, 1, 8, {3, 4, true, false, false, false}},
      {4, 6, 8, {1, 3, false, false, false, false}},
      {27, 2, 8, {6, 2, true, true, false, false}},        // blinking light cyan on green
      // No colours: the monochrome screen's attributes.
      {0, 7, 0, {7, 0, false, false, true, false}},        // reverse video
      {15, 0, 0, {7, 0, true, false, false, false}},       // bright
      {7, 0, 0, {7, 0, false, false, false, false}},       // plain
      {1, 0, 0, {7, 0, false, false, false, true}},        // underline
      {9, 0, 0, {7, 0, true, false, false, true}},         // bright underline
      {23, 0, 0, {7, 0, false, true, false, false}},       // blinking
      // A colour scheme on it: a window's colours plain or bright, the same
      // colours swapped (the current field, the highlighted choice) reverse.
      {15, 1, 0, {7, 0, true, false, false, false}},       // bright white on blue: a window
      {1, 7, 0, {7, 0, false, false, true, false}},        // blue on white: its field
      {15, 5, 0, {7, 0, true, false, false, false}},       // the banner
      {15, 7, 0, {7, 0, true, false, false, false}},       // bright white on white
      {7, 4, 0, {7, 0, false, false, false, false}},       // white on red
      {4, 7, 0, {7, 0, false, false, true, false}},        // red on white
      {0, 2, 0, {7, 0, false, false, true, false}},        // black on green
      {9, 6, 0, {7, 0, true, false, false, false}},        // light blue on brown: about as light
      {1, 1, 0, {7, 0, false, false, false, false}},       // text as its background: plain
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StyleOfAttribute(PackColor(c.fg, c.bg), c.colors), c.style)
        << c.fg << " on " << c.bg << " with " << c.colors << " colours";
  }
}

TEST(TerminalGlyphs, BoxCharactersUseTheLineDrawingSet) {
  struct Case { uint8_t byte; LineGlyph line; };
  const Case cases[] = {
      {196, LineGlyph::kHorizontal}, {205, LineGlyph::kHorizontal}, {179, LineGlyph::kVertical},
      {186, LineGlyph::kVertical},   {201, LineGlyph::kTopLeft},    {191, LineGlyph::kTopRight},
      {200, LineGlyph::kBottomLeft}, {190, LineGlyph::kBottomRight}, {213, LineGlyph::kTopLeft},
      {189, LineGlyph::kBottomRight}, {197, LineGlyph::kCross},      {219, LineGlyph::kBlock},
      {177, LineGlyph::kShade},
  };
  for (const Case& c : cases) EXPECT_EQ(NarrowGlyphOf(c.byte).line, c.line) << int(c.byte);
}

TEST(TerminalGlyphs, OtherCharactersFallBackToAscii) {
  struct Case { uint8_t byte; char ascii; };
  const Case cases[] = {{'A', 'A'}, {' ', ' '}, {'~', '~'}, {0, ' '},   {255, ' '}, {130, 'e'},
                        {142, 'A'}, {165, 'N'}, {128, 'C'}, {175, '>'}, {174, '<'}, {1, '?'},
                        {236, '?'}};
  for (const Case& c : cases) {
    const NarrowGlyph glyph = NarrowGlyphOf(c.byte);
    EXPECT_EQ(glyph.ascii, c.ascii) << int(c.byte);
    EXPECT_EQ(glyph.line, LineGlyph::kNone) << int(c.byte);
  }
  // Every byte has a printable stand-in: no control byte reaches a terminal.
  for (int b = 0; b < 256; ++b) {
    const char a = NarrowGlyphOf(static_cast<uint8_t>(b)).ascii;
    EXPECT_TRUE(a >= 32 && a < 127) << b;
  }
}

TEST(TerminalCursor, ShapeFollowsTheScanLines) {
  struct Case { int first, last, shape; };
  const Case cases[] = {{6, 7, 4}, {12, 13, 4}, {1, 7, 2}, {1, 13, 2}, {0, 7, 2}, {4, 7, 2}, {7, 6, 2}};
  for (const Case& c : cases) EXPECT_EQ(CursorShapeOf(c.first, c.last), c.shape) << c.first << "-" << c.last;
}

}  // namespace
}  // namespace tarvo
