#include "platform/terminal_output.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"

namespace tarvo {
namespace {

// The VT100 character that names each shape in the terminal's line-drawing map (acsc).
char Vt100CharOf(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::kHorizontal: return 'q';
    case LineGlyph::kVertical: return 'x';
    case LineGlyph::kTopLeft: return 'l';
    case LineGlyph::kTopRight: return 'k';
    case LineGlyph::kBottomLeft: return 'm';
    case LineGlyph::kBottomRight: return 'j';
    case LineGlyph::kTeeRight: return 't';
    case LineGlyph::kTeeLeft: return 'u';
    case LineGlyph::kTeeDown: return 'w';
    case LineGlyph::kTeeUp: return 'v';
    case LineGlyph::kCross: return 'n';
    case LineGlyph::kBlock: return '0';
    case LineGlyph::kShade: return 'a';
    case LineGlyph::kBullet: return '~';
    case LineGlyph::kDegree: return 'f';
    case LineGlyph::kPlusMinus: return 'g';
    case LineGlyph::kArrowUp: return '-';
    case LineGlyph::kArrowDown: return '.';
    case LineGlyph::kArrowLeft: return ',';
    case LineGlyph::kArrowRight: return '+';
    case LineGlyph::kDiamond: return '`';
    case LineGlyph::kPi: return '{';
    case LineGlyph::kLessEqual: return 'y';
    case LineGlyph::kGreaterEqual: return 'z';
    case LineGlyph::kSterling: return '}';
    case LineGlyph::kNone: break;
  }
  return 0;
}

// "ESC [ params m" alone: such pieces are joined into one sequence.
bool IsPlainSgr(std::string_view s) {
  if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[' || s.back() != 'm') return false;
  for (char c : s.substr(2, s.size() - 3))
    if ((c < '0' || c > '9') && c != ';') return false;
  return true;
}

// Appends the pieces, joining neighbouring plain SGR sequences into one.
void AppendJoined(std::string& out, const std::string* const* pieces, size_t count) {
  std::string params;
  auto flush = [&] {
    if (params.empty()) return;
    out += "\x1b[";
    out += params;
    out += 'm';
    params.clear();
  };
  for (size_t i = 0; i < count; ++i) {
    const std::string& piece = *pieces[i];
    if (piece.empty()) continue;
    if (IsPlainSgr(piece)) {
      std::string_view p(piece);
      p = p.substr(2, p.size() - 3);
      if (!params.empty()) params += ';';
      params += p.empty() ? std::string_view("0") : p;
    } else {
      flush();
      out += piece;
    }
  }
  flush();
}

size_t DigitCount(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

}  // namespace

const std::string& TerminalOutput::MoveTable::operator()(int n) {
  const size_t i = static_cast<size_t>(n);
  if (!done_[i]) {
    expanded_[i] = ExpandCapability(capability_, n);
    done_[i] = true;
  }
  return expanded_[i];
}

TerminalOutput::TerminalOutput(const TerminalCapabilities& caps, bool utf8, bool for_screen_reader)
    : caps_(caps),
      for_screen_reader_(for_screen_reader),
      right_(caps.cursor_right),
      left_(caps.cursor_left),
      down_(caps.cursor_down),
      up_(caps.cursor_up),
      to_column_(caps.column_address),
      to_row_(caps.row_address) {
  colors_ = caps.foreground.empty() || caps.background.empty() ? 0 : caps.colors;
  if (colors_ >= 8) {
    for (int c = 0; c < 16 && c < colors_; ++c) foreground_[c] = ExpandCapability(caps.foreground, c);
    for (int c = 0; c < 8; ++c) background_[c] = ExpandCapability(caps.background, c);
  }
  BuildGlyphs(utf8);
  for (int a = 0; a < 256; ++a) {
    CellStyle& style = style_of_[static_cast<size_t>(a)];
    style = StyleOfAttribute(static_cast<uint8_t>(a), colors_);
    // Blinking text changes under a screen reader's review by itself.
    if (for_screen_reader) style.blink = false;
  }
  ansi_address_ = caps.cursor_address == "\x1b[%i%p1%d;%p2%dH";
}

void TerminalOutput::BuildGlyphs(bool utf8) {
  for (int b = 0; b < 256; ++b) {
    Glyph& glyph = glyphs_[static_cast<size_t>(b)];
    const char32_t unicode = Cp437ToUnicode(static_cast<uint8_t>(b));
    if (utf8 && wcwidth(static_cast<wchar_t>(unicode)) == 1) {
      AppendUtf8(glyph.bytes, unicode);
      continue;
    }
    // No Unicode here (or a glyph the terminal would draw wide): the
    // line-drawing set where it has the shape, else plain ASCII.
    const NarrowGlyph narrow = NarrowGlyphOf(static_cast<uint8_t>(b));
    const char vt100 = Vt100CharOf(narrow.line);
    const std::string& map = caps_.line_drawing_map;
    size_t at = std::string::npos;
    if (vt100 != 0 && !caps_.line_drawing_on.empty()) {
      for (size_t i = 0; i + 1 < map.size(); i += 2)
        if (map[i] == vt100) at = i;
    }
    if (at != std::string::npos) {
      glyph.bytes.assign(1, map[at + 1]);
      glyph.line_drawing = true;
    } else {
      glyph.bytes.assign(1, narrow.ascii);
    }
  }
}

void TerminalOutput::Invalidate() {
  valid_ = false;
  row_ = column_ = -1;
  pen_.known = false;
  line_drawing_on_ = false;  // whoever had the terminal left it with the set off
  cursor_visible_ = -1;
  cursor_shape_ = -1;
}

std::string_view TerminalOutput::Address(int row, int column, char (&buffer)[24]) {
  if (!ansi_address_) {
    address_ = ExpandCapability(caps_.cursor_address, row, column);
    return address_;
  }
  // ESC [ row ; column H, by hand: it is the one move made on nearly every update.
  size_t n = 0;
  auto number = [&](int value) {
    if (value >= 100) buffer[n++] = static_cast<char>('0' + value / 100);
    if (value >= 10) buffer[n++] = static_cast<char>('0' + value / 10 % 10);
    buffer[n++] = static_cast<char>('0' + value % 10);
  };
  buffer[n++] = '\x1b';
  buffer[n++] = '[';
  number(row + 1);
  buffer[n++] = ';';
  number(column + 1);
  buffer[n++] = 'H';
  return std::string_view(buffer, n);
}

// Bytes that rewriting the unchanged cells from..to-1 of a row costs, when they
// can be written with the pen as it is; SIZE_MAX when they cannot.
size_t TerminalOutput::BridgeCost(const TextScreen& screen, int row, int from, int to) const {
  if (!valid_ || !pen_.known || to - from > 8) return SIZE_MAX;
  size_t cost = 0;
  for (int c = from; c < to; ++c) {
    const Cell cell = screen.At(row + 1, c + 1);
    if (!(shown_[row][c] == cell)) return SIZE_MAX;
    const Glyph& glyph = glyphs_[cell.ch];
    if (glyph.line_drawing != line_drawing_on_ || !(style_of_[cell.attr] == pen_.style)) return SIZE_MAX;
    cost += glyph.bytes.size();
  }
  return cost;
}

void TerminalOutput::MoveTo(const TextScreen& screen, int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  char address[24];
  std::string_view best = Address(row, column, address);
  auto consider = [&best](std::string_view candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = candidate;
  };
  if (row_ == row && column_ >= 0) {
    if (column > column_) {
      const size_t bridge = BridgeCost(screen, row, column_, column);
      if (bridge < best.size() && bridge < 3 + DigitCount(column - column_)) {
        for (int c = column_; c < column; ++c) out += glyphs_[screen.At(row + 1, c + 1).ch].bytes;
        column_ = column;
        return;
      }
      consider(right_(column - column_));
    } else {
      consider(left_(column_ - column));
    }
    if (column == 0) consider(caps_.carriage_return);
    consider(to_column_(column));
  }
  if (column == column_ && row_ >= 0) {
    consider(row > row_ ? down_(row - row_) : up_(row_ - row));
    consider(to_row_(row));
  }
  out += best;
  row_ = row;
  column_ = column;
}

void TerminalOutput::SetLineDrawing(bool on, std::string& out) {
  if (on == line_drawing_on_) return;
  out += on ? caps_.line_drawing_on : caps_.line_drawing_off;
  line_drawing_on_ = on;
}

void TerminalOutput::SetPen(uint8_t attr, bool line_drawing, std::string& out) {
  const CellStyle& style = style_of_[attr];
  if (!(pen_.known && pen_.style == style)) {
    // The same few changes come again and again (a field's colours and back):
    // each is worked out once.
    const uint32_t key = pen_.known ? (uint32_t{pen_.attr} << 8) | attr : 0x10000u | attr;
    auto [change, is_new] = pen_changes_.try_emplace(key);
    if (is_new) change->second = PenChange(style);
    out += change->second.bytes;
    // The usual attributes-off string ends the line-drawing set as well.
    if (change->second.reset && line_drawing_on_ && !caps_.line_drawing_off.empty() &&
        caps_.attributes_off.find(caps_.line_drawing_off) != std::string::npos)
      line_drawing_on_ = false;
    pen_.style = style;
    pen_.attr = attr;
    pen_.known = true;
  }
  SetLineDrawing(line_drawing, out);
}

TerminalOutput::PenChangeBytes TerminalOutput::PenChange(const CellStyle& style) const {
  const CellStyle& was = pen_.style;
  // Attributes cannot be turned off one by one everywhere: off means all off, then on again.
  const bool reset = !pen_.known || (was.bold && !style.bold) || (was.blink && !style.blink) ||
                     (was.reverse && !style.reverse) || (was.underline && !style.underline);
  const std::string* pieces[7];
  size_t count = 0;
  if (reset) pieces[count++] = &caps_.attributes_off;
  if (style.bold && (reset || !was.bold)) pieces[count++] = &caps_.bold;
  if (style.blink && (reset || !was.blink)) pieces[count++] = &caps_.blink;
  if (style.reverse && (reset || !was.reverse)) pieces[count++] = &caps_.reverse;
  if (style.underline && (reset || !was.underline)) pieces[count++] = &caps_.underline;
  if (colors_ >= 8) {
    if (reset || was.foreground != style.foreground) pieces[count++] = &foreground_[style.foreground & 15];
    if (reset || was.background != style.background) pieces[count++] = &background_[style.background & 7];
  }
  PenChangeBytes change;
  AppendJoined(change.bytes, pieces, count);
  change.reset = reset;
  return change;
}

// Last in every update, shown or hidden: a screen reader or braille display
// follows the terminal's cursor, and the grid's stands on what has the focus.
void TerminalOutput::WriteCursor(const TextScreen& screen, std::string& out) {
  const CursorState& cursor = screen.cursor;
  const bool on_grid = cursor.row >= 1 && cursor.row <= kScreenRows && cursor.column >= 1 &&
                       cursor.column <= kScreenColumns;
  const int visible = CursorShown(cursor) && on_grid ? 1 : 0;
  if (on_grid) MoveTo(screen, cursor.row - 1, cursor.column - 1, out);
  if (visible != cursor_visible_) {
    out += visible ? caps_.cursor_normal : caps_.cursor_invisible;
    cursor_visible_ = visible;
    if (visible) cursor_shape_ = -1;  // cnorm may have put the terminal's own shape back
  }
  if (visible && !caps_.cursor_shape_template.empty()) {
    const int shape = CursorShapeOf(cursor.first_line, cursor.last_line);
    if (shape != cursor_shape_) {
      out += CursorShapeSequence(caps_.cursor_shape_template, shape);
      cursor_shape_ = shape;
    }
  }
}

void TerminalOutput::Render(const TextScreen& screen, bool bottom_right_safe, std::string& out) {
  if (valid_ && screen.generation() == shown_generation_ && screen.cursor == shown_cursor_) return;
  shown_generation_ = screen.generation();
  shown_cursor_ = screen.cursor;
  if (!valid_) {
    out += caps_.attributes_off;
    out += caps_.clear_screen;
    pen_.known = false;
    // The usual clear homes the cursor first.
    row_ = column_ = caps_.clear_screen.starts_with("\x1b[H") ? 0 : -1;
  }
  // Hidden before anything is drawn, so that it does not run over the screen.
  if (!CursorShown(screen.cursor) && cursor_visible_ != 0) {
    out += caps_.cursor_invisible;
    cursor_visible_ = 0;
  }
  for (int row = 0; row < kScreenRows; ++row) {
    const Cell* cells = screen.RowCells(row + 1);
    if (valid_ && std::memcmp(cells, shown_[row], sizeof shown_[row]) == 0) continue;
    for (int column = 0; column < kScreenColumns; ++column) {
      const Cell cell = cells[column];
      if (valid_ && shown_[row][column] == cell) continue;
      shown_[row][column] = cell;
      const bool last_cell = row == kScreenRows - 1 && column == kScreenColumns - 1;
      if (last_cell && !bottom_right_safe) continue;
      MoveTo(screen, row, column, out);
      const Glyph& glyph = glyphs_[cell.ch];
      SetPen(cell.attr, glyph.line_drawing, out);
      out += glyph.bytes;
      // At the right margin terminals differ (wrap pending or not): the next move is absolute.
      column_ = column + 1 < kScreenColumns ? column + 1 : -1;
    }
  }
  valid_ = true;
  WriteCursor(screen, out);
}

void TerminalOutput::RenderNotice(std::string_view text, std::string& out) {
  out += caps_.attributes_off;
  out += caps_.clear_screen;
  out += caps_.cursor_invisible;
  out += text;
  valid_ = false;
  pen_.known = false;
  row_ = column_ = -1;
  cursor_visible_ = 0;
}

}  // namespace tarvo
