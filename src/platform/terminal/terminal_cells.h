// How a grid cell looks on a terminal: its colours and, for a terminal without
// Unicode, its stand-in glyph; and the terminal's cursor shape. Pure (no curses),
// so that the terminal backend's choices are tested on their own.
#pragma once

#include <cstdint>

namespace tarvo {

// The PC numbers its colours blue = 1, green = 2, red = 4; ANSI has red = 1, blue = 4.
constexpr int DosToAnsiColor(int dos_color) {
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[dos_color & 7];
}

struct CellStyle {
  int foreground = 7;  // ANSI colour number, 0-15
  int background = 0;  // ANSI colour number, 0-7
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool operator==(const CellStyle&) const = default;
};

// How light each PC colour looks (its luma on a VGA screen, 0-255): a
// terminal without colours tells the text from its background by it.
constexpr int LightnessOf(int dos_color) {
  constexpr int kLuma[16] = {0, 19, 100, 119, 51, 70, 101, 170, 85, 104, 185, 205, 136, 155, 235, 255};
  return kLuma[dos_color & 15];
}

// terminal_colors: the number of colours the terminal has (0 for none). With 16
// or more the bright foregrounds 8-15 are colours of their own; with 8 they are
// bold. Without colours a monochrome screen's attributes stand for the pair:
// text on a background lighter than itself is reverse video (the current
// field and the highlighted choice are the window's colours swapped), bright
// text is bold, blue on black is underlined; the rest is plain.
constexpr CellStyle StyleOfAttribute(uint8_t attr, int terminal_colors) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  CellStyle style;
  style.blink = (attr & 0x80) != 0;
  if (terminal_colors < 8) {
    style.foreground = 7;
    style.background = 0;
    style.reverse = LightnessOf(bg) > LightnessOf(fg);
    style.bold = (fg & 8) != 0;
    style.underline = bg == 0 && (fg & 7) == 1;
    return style;
  }
  style.background = DosToAnsiColor(bg);
  if (terminal_colors >= 16) {
    style.foreground = DosToAnsiColor(fg) + (fg & 8);
  } else {
    style.foreground = DosToAnsiColor(fg);
    style.bold = (fg & 8) != 0;
  }
  return style;
}

// Stand-ins for a terminal that cannot show Unicode: its line-drawing set where
// it has the shape (double lines become single ones), else a close ASCII character.
enum class LineGlyph : uint8_t {
  kNone, kHorizontal, kVertical, kTopLeft, kTopRight, kBottomLeft, kBottomRight,
  kTeeRight /* ├ */, kTeeLeft /* ┤ */, kTeeDown /* ┬ */, kTeeUp /* ┴ */, kCross,
  kBlock, kShade, kBullet, kDegree, kPlusMinus, kArrowUp, kArrowDown, kArrowLeft,
  kArrowRight, kDiamond, kPi, kLessEqual, kGreaterEqual, kSterling,
};

struct NarrowGlyph {
  LineGlyph line = LineGlyph::kNone;
  char ascii = '?';  // used when line is kNone or the terminal lacks the shape
  bool operator==(const NarrowGlyph&) const = default;
};

constexpr NarrowGlyph NarrowGlyphOf(uint8_t byte) {
  using L = LineGlyph;
  if (byte >= 32 && byte < 127) return {L::kNone, static_cast<char>(byte)};
  // 128-165: accented letters and currency signs, by their base letter.
  constexpr char kLatin[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounN";
  static_assert(sizeof(kLatin) - 1 == 166 - 128);
  if (byte >= 128 && byte <= 165) {
    if (byte == 156) return {L::kSterling, 'L'};
    return {L::kNone, kLatin[byte - 128]};
  }
  switch (byte) {
    case 0: case 255: return {L::kNone, ' '};
    case 196: case 205: return {L::kHorizontal, '-'};
    case 179: case 186: return {L::kVertical, '|'};
    case 218: case 201: case 213: case 214: return {L::kTopLeft, '+'};
    case 191: case 187: case 184: case 183: return {L::kTopRight, '+'};
    case 192: case 200: case 212: case 211: return {L::kBottomLeft, '+'};
    case 217: case 188: case 190: case 189: return {L::kBottomRight, '+'};
    case 195: case 204: case 198: case 199: return {L::kTeeRight, '+'};
    case 180: case 185: case 181: case 182: return {L::kTeeLeft, '+'};
    case 194: case 203: case 209: case 210: return {L::kTeeDown, '+'};
    case 193: case 202: case 207: case 208: return {L::kTeeUp, '+'};
    case 197: case 206: case 215: case 216: return {L::kCross, '+'};
    case 219: case 220: case 223: case 221: case 222: return {L::kBlock, '#'};
    case 176: case 177: case 178: return {L::kShade, '#'};
    case 7: case 249: case 250: return {L::kBullet, '.'};
    case 248: return {L::kDegree, 'o'};
    case 241: return {L::kPlusMinus, '+'};
    case 24: case 30: return {L::kArrowUp, '^'};
    case 25: case 31: return {L::kArrowDown, 'v'};
    case 27: case 17: return {L::kArrowLeft, '<'};
    case 26: case 16: return {L::kArrowRight, '>'};
    case 4: return {L::kDiamond, '+'};
    case 227: return {L::kPi, '?'};
    case 243: return {L::kLessEqual, '<'};
    case 242: return {L::kGreaterEqual, '>'};
    case 174: return {L::kNone, '<'};
    case 175: return {L::kNone, '>'};
    case 254: return {L::kNone, '#'};
    case 127: return {L::kNone, '^'};
    default: return {L::kNone, '?'};
  }
}

// The DECSCUSR shape for the PC cursor's scan lines: a cursor of one or two
// lines at the bottom (6-7, 12-13) is an underline, anything taller a block;
// a start below the end (the PC's split cursor) comes closest as a block.
// Steady shapes: a terminal user's cursor blinks only if they asked for it.
constexpr int CursorShapeOf(int first_line, int last_line) {
  constexpr int kSteadyBlock = 2, kSteadyUnderline = 4;
  if (first_line > last_line) return kSteadyBlock;
  return last_line - first_line <= 2 ? kSteadyUnderline : kSteadyBlock;
}

}  // namespace tarvo
