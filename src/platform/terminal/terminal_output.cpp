#include "platform/terminal/terminal_output.h"

#include <algorithm>
#include <bit>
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

// The first cell from column to last that differs from what the terminal
// shows (last + 1: none), four cells to a comparison over a stretch alike.
int FirstChange(const Cell* cells, const Cell* shown, int column, int last) {
  int c = column;
  while (c + 3 <= last && std::memcmp(cells + c, shown + c, 4 * sizeof(Cell)) == 0) c += 4;
  while (c <= last && cells[c] == shown[c]) ++c;
  return c;
}

size_t DigitCount(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// The rows or columns up to which the one-axis moves are kept expanded.
constexpr int kLargestTerminal = 1000;

}  // namespace

TerminalOutput::MoveTable::MoveTable(const std::string& capability, int largest)
    : capability_(capability), expanded_(static_cast<size_t>(largest) + 1), done_(expanded_.size()) {
  ExpandPlainNumber();
}

void TerminalOutput::MoveTable::ExpandPlainNumber() {
  constexpr std::string_view kNumber = "%p1%d", kIncrement = "%i";
  const std::string_view form(capability_);
  const size_t at = form.find(kNumber);
  if (at == std::string_view::npos) return;
  std::string_view prefix = form.substr(0, at);
  const std::string_view suffix = form.substr(at + kNumber.size());
  const bool increment = prefix.ends_with(kIncrement);
  if (increment) prefix.remove_suffix(kIncrement.size());
  if (prefix.find('%') != std::string_view::npos || suffix.find('%') != std::string_view::npos) return;
  for (size_t n = 0; n < expanded_.size(); ++n) {
    std::string& move = expanded_[n];
    move.assign(prefix);
    move += std::to_string(n + (increment ? 1 : 0));
    move += suffix;
    done_[n] = true;
  }
}

const std::string& TerminalOutput::MoveTable::Expand(int n) {
  const size_t i = static_cast<size_t>(n);
  if (n < 0 || i >= expanded_.size()) return none_;
  expanded_[i] = ExpandCapability(capability_, n);
  done_[i] = true;
  return expanded_[i];
}

TerminalOutput::TerminalOutput(const TerminalCapabilities& caps, bool utf8, bool for_screen_reader)
    : caps_(caps),
      for_screen_reader_(for_screen_reader),
      right_(caps.cursor_right, kScreenColumns),
      left_(caps.cursor_left, kScreenColumns),
      down_(caps.cursor_down, kScreenColumns),
      up_(caps.cursor_up, kScreenColumns),
      erase_(caps.erase_chars, kScreenColumns),
      to_column_(caps.column_address, kLargestTerminal),
      to_row_(caps.row_address, kLargestTerminal) {
  colors_ = caps.foreground.empty() || caps.background.empty() ? 0 : caps.colors;
  if (colors_ >= 8) {
    for (int c = 0; c < 16 && c < colors_; ++c) foreground_[c] = ExpandCapability(caps.foreground, c);
    for (int c = 0; c < 8; ++c) background_[c] = ExpandCapability(caps.background, c);
  }
  BuildGlyphs(utf8);
  for (size_t b = 0; b < 256; ++b) {
    const Glyph& glyph = glyphs_[b];
    const bool wide = glyph.bytes.size() != 1;
    codes_[b] = {wide ? '\0' : glyph.bytes[0],
                 static_cast<uint8_t>((glyph.line_drawing ? kLineDrawing : 0) | (glyph.blank ? kBlank : 0) | (wide ? kWide : 0))};
  }
  ascii_as_is_ = true;
  for (int b = ' '; b <= '~'; ++b) {
    const GlyphCode code = codes_[static_cast<size_t>(b)];
    ascii_as_is_ = ascii_as_is_ && code.byte == b && code.kind == (b == ' ' ? kBlank : 0);
  }
  BuildMoves();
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
      glyph.blank = glyph.bytes == " ";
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
      glyph.blank = narrow.ascii == ' ';
    }
  }
}

void TerminalOutput::BuildMoves() {
  for (size_t n = 1; n < left_steps_.size(); ++n) left_steps_[n] = left_steps_[n - 1] + caps_.cursor_left1;
  left1_is_backspace_ = caps_.cursor_left1 == "\b";
  // Each the first of the shortest, in the order a move has always weighed them.
  auto shorter = [](const std::string& best, const std::string& candidate) {
    return !candidate.empty() && (best.empty() || candidate.size() < best.size());
  };
  for (int n = 1; n < kScreenColumns; ++n) {
    std::string& right = right_best_[static_cast<size_t>(n)];
    if (n == 1) right = caps_.cursor_right1;
    if (shorter(right, right_(n))) right = right_(n);
    std::string& left = left_best_[static_cast<size_t>(n)];
    if (!caps_.cursor_left1.empty() && n < kLeftSteps) left = left_steps_[static_cast<size_t>(n)];
    if (shorter(left, left_(n))) left = left_(n);
  }
  if (caps_.erase_chars.empty()) return;
  for (int n = 4; n <= kScreenColumns && min_erase_ > kScreenColumns; ++n)
    if (erase_(n).size() < static_cast<size_t>(n)) min_erase_ = n;
}

void TerminalOutput::SetOrigin(int rows_above, int columns_left) {
  if (rows_above == rows_above_ && columns_left == columns_left_) return;
  rows_above_ = rows_above;
  columns_left_ = columns_left;
  Invalidate();
}

void TerminalOutput::Invalidate() {
  valid_ = false;
  row_ = column_ = -1;
  past_wide_bytes_ = false;
  pen_.known = false;
  line_drawing_on_ = false;  // whoever had the terminal left it with the set off
  cursor_visible_ = -1;
  cursor_shape_ = -1;
}

std::string_view TerminalOutput::Address(int row, int column, char (&buffer)[24]) {
  if (!ansi_address_) {
    address_ = ExpandCapability(caps_.cursor_address, row + rows_above_, column + columns_left_);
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
  number(row + rows_above_ + 1);
  buffer[n++] = ';';
  number(column + columns_left_ + 1);
  buffer[n++] = 'H';
  return std::string_view(buffer, n);
}

// Bytes that rewriting the unchanged cells from..to-1 of a row costs, when they
// can be written with the pen as it is; SIZE_MAX when they cannot.
size_t TerminalOutput::BridgeCost(const Cell* cells, int row, int from, int to) const {
  if (!valid_ || !pen_.known || to - from > 8) return SIZE_MAX;
  size_t cost = 0;
  for (int c = from; c < to; ++c) {
    const Cell cell = cells[c];
    if (!(shown_[row][c] == cell)) return SIZE_MAX;
    const GlyphCode glyph = codes_[cell.ch];
    if (glyph.line_drawing() != line_drawing_on_ || !(style_of_[cell.attr] == pen_.style)) return SIZE_MAX;
    if (glyph.byte == 0) return SIZE_MAX;  // a reader counting bytes would lose the column
    ++cost;
  }
  return cost;
}

// Whether the cells from..to-1 of the cursor's row show blanks.
bool TerminalOutput::ShownBlank(int from, int to) const {
  if (row_ < 0) return false;
  for (int c = from; c < to; ++c)
    if (!codes_[shown_[row_][c].ch].blank()) return false;
  return true;
}

// The shortest move along the row from column_ to column, bridging aside;
// empty when the terminal has none.
std::string_view TerminalOutput::AlongRow(int column) {
  std::string_view best;
  auto consider = [&best](std::string_view candidate) {
    if (!candidate.empty() && (best.empty() || candidate.size() < best.size())) best = candidate;
  };
  if (column > column_) {
    best = right_best_[static_cast<size_t>(column - column_)];
  } else if (column < column_) {
    // One step left, or a few, is shorter than any sequence. But the cursor's
    // last move does not backspace over text: a screen reader would take it
    // for deleting what it was about to say (a run's move is followed by the
    // text written over the cells, which the reader then says).
    const int back = column_ - column;
    const bool steps_ok = !placing_cursor_ || !left1_is_backspace_ || back >= kLeftSteps || ShownBlank(column, column_);
    best = steps_ok ? std::string_view(left_best_[static_cast<size_t>(back)]) : std::string_view(left_(back));
  }
  if (column == 0 && columns_left_ == 0) consider(caps_.carriage_return);
  consider(to_column_(column + columns_left_));
  return best;
}

void TerminalOutput::MoveTo(const Cell* cells, int row, int column, std::string& out) {
  if (past_wide_bytes_) {
    row_ = column_ = -1;
    past_wide_bytes_ = false;
  }
  if (row == row_ && column == column_) return;
  // The absolute move is the one to beat; in the usual form it is written out
  // only when nothing is shorter, its length known from its two numbers.
  char address[24];
  const std::string_view absolute = ansi_address_ ? std::string_view() : Address(row, column, address);
  size_t best_size = ansi_address_ ? 4 + DigitCount(row + rows_above_ + 1) + DigitCount(column + columns_left_ + 1)
                                   : absolute.size();
  std::string_view best;  // empty: the absolute move
  auto consider = [&best, &best_size](std::string_view candidate) {
    if (!candidate.empty() && candidate.size() < best_size) {
      best = candidate;
      best_size = candidate.size();
    }
  };
  if (row_ == row && column_ >= 0) {
    if (column > column_) {
      const size_t bridge = BridgeCost(cells, row, column_, column);
      if (bridge < best_size && bridge < 3 + DigitCount(column - column_)) {
        for (int c = column_; c < column; ++c) out.push_back(codes_[cells[c].ch].byte);
        column_ = column;
        return;
      }
    }
    consider(AlongRow(column));
  } else if (row_ >= 0 && column_ >= 0) {
    // Up or down, then along the row (the clock's digit and back: a few rows and columns away).
    const std::string& vertical = row > row_ ? down_(row - row_) : up_(row_ - row);
    const std::string_view along = column == column_ ? std::string_view() : AlongRow(column);
    if (!vertical.empty() && (column == column_ || !along.empty()) && vertical.size() + along.size() < best_size) {
      out += vertical;
      out += along;
      row_ = row;
      column_ = column;
      return;
    }
    if (column == column_) consider(to_row_(row + rows_above_));
  }
  if (best.empty()) best = ansi_address_ ? Address(row, column, address) : absolute;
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
  // The pen's own attribute is the usual case: its style is the pen's.
  if (pen_.known && attr == pen_.attr) return SetLineDrawing(line_drawing, out);
  const CellStyle& style = style_of_[attr];
  if (!(pen_.known && pen_.style == style)) {
    // The same few changes come again and again (a field's colours and back):
    // each is worked out once.
    const uint32_t key = pen_.known ? (uint32_t{pen_.attr} << 8) | attr : 0x10000u | attr;
    PenMemo& memo = pen_memo_[attr];
    if (memo.key != key) {
      auto [found, is_new] = pen_changes_.try_emplace(key);
      if (is_new) found->second = PenChange(style);
      memo = {key, &found->second};
    }
    const PenChangeBytes& change = *memo.change;
    out += change.bytes;
    // The usual attributes-off string ends the line-drawing set as well.
    if (change.reset && line_drawing_on_ && !caps_.line_drawing_off.empty() &&
        caps_.attributes_off.find(caps_.line_drawing_off) != std::string::npos)
      line_drawing_on_ = false;
    pen_.style = style;
    pen_.known = true;
  }
  // Another attribute of the same style is shown alike; the run's own is the one its cells are looked at for.
  pen_.attr = attr;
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
  placing_cursor_ = true;
  if (on_grid) MoveTo(screen.RowCells(cursor.row), cursor.row - 1, cursor.column - 1, out);
  placing_cursor_ = false;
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

// Blanks from column, all changed and of the pen's colours, up to last.
int TerminalOutput::BlankRun(const Cell* cells, int row, int column, int last, bool repaint) const {
  const Cell* shown = shown_[row];
  auto to_write = [&](int c) {
    const Cell cell = cells[c];
    return codes_[cell.ch].blank() && (repaint || !(shown[c] == cell)) && PenShows(cell.attr);
  };
  // Measured only where a stretch may be long enough to erase (the blanks
  // between words are written without), so four cells at a time from the start.
  int n = FourBlanksAtATime(cells, shown, column, last, repaint);
  while (column + n <= last && to_write(column + n)) ++n;
  return n;
}

// The plain blanks of the pen's own colour from column, four cells at a time
// where the machine lays a cell out as a little-endian word: the long blank
// ends of fields and rows. BlankRun goes on from there cell by cell.
int TerminalOutput::FourBlanksAtATime(const Cell* cells, const Cell* shown, int column, int last, bool repaint) const {
  if constexpr (std::endian::native != std::endian::little || sizeof(Cell) != 2) return 0;
  if (!pen_.known || !codes_[' '].blank()) return 0;
  constexpr uint64_t kLanes = 0x0001000100010001ull, kHighBits = 0x8000800080008000ull;
  const uint64_t blanks = kLanes * (uint64_t{' '} | uint64_t{pen_.attr} << 8);
  int n = 0;
  for (; column + n + 3 <= last; n += 4) {
    uint64_t now, before;
    std::memcpy(&now, cells + column + n, sizeof now);
    if (now != blanks) break;
    if (repaint) continue;
    // Any of the four shown as it is now ends the run there: a lane of zero in the difference.
    std::memcpy(&before, shown + column + n, sizeof before);
    const uint64_t difference = before ^ blanks;
    if (((difference - kLanes) & ~difference & kHighBits) != 0) break;
  }
  return n;
}

// Whether erasing the n blanks from column is shorter than writing them.
bool TerminalOutput::EraseIsShorter(const Run& run, int column, int n) {
  if (n < min_erase_ || !run.may_erase) return false;
  size_t cost = erase_(n).size();
  // The cursor stays where the erase began: a cell changed further on costs a move.
  for (int c = column + n; c <= run.last; ++c)
    if (run.repaint || !(run.shown[c] == run.cells[c])) {
      cost += right_(n).empty() ? 8 : right_(n).size();
      break;
    }
  return cost < static_cast<size_t>(n);
}

// Whether a stretch of blanks may be erased at all: the terminal must erase
// with the background colour, and the pen must show a blank as a plain one
// (reverse video and underlining would not be erased).
bool TerminalOutput::MayErase() const {
  return min_erase_ <= kScreenColumns && caps_.back_color_erase && !pen_.style.reverse && !pen_.style.underline;
}

// The usual cells of a run, one test each against locals (a store into a cell
// could be a store into any member): changed, in the pen's own attribute, one
// byte, and no blank that may begin a stretch worth erasing. Only a stretch of
// min_erase_ (at least four) blanks or more can be, so the measure is skipped
// where a cell before that is no blank. Returns the first cell it leaves to
// WriteRun.
int TerminalOutput::PlainCells(const Run& run, int column, int written_blanks_end, RunText& text) const {
  const Cell* const cells = run.cells;
  Cell* const shown = run.shown;
  const GlyphCode* const codes = codes_.data();
  const uint8_t plain = line_drawing_on_ ? kLineDrawing : 0, pen_attr = pen_.attr;
  const int end = run.plain_end, measure_from = run.may_erase ? written_blanks_end : kScreenColumns;
  const bool repaint = run.repaint, quads = ascii_as_is_ && plain == 0;
  char* const bytes = text.bytes;
  size_t size = text.size;
  int c = column;
  while (c <= end) {
    if (quads) c += FourLetters(cells + c, shown + c, end - c + 1, pen_attr, repaint, bytes, size);
    if (c > end) break;
    const Cell cell = cells[c];
    if (cell.attr != pen_attr || (!repaint && shown[c] == cell)) break;
    const GlyphCode glyph = codes[cell.ch];
    if (glyph.kind != plain && (glyph.kind != (plain | kBlank) || (c >= measure_from && MayBeginErase(run, c)))) break;
    shown[c] = cell;
    bytes[size++] = glyph.byte;
    ++c;
  }
  text.size = size;
  return c;
}

// Whether the blanks from column reach as far as an erase may be shorter:
// a necessary test, cheap, before BlankRun measures the stretch.
bool TerminalOutput::MayBeginErase(const Run& run, int column) const {
  if (column + min_erase_ - 1 > run.last) return false;
  for (int c = column + 1; c < column + min_erase_; ++c)
    if (!codes_[run.cells[c].ch].blank()) return false;
  return true;
}

// The cells from cells, four at a time while all four are changed, in the pen's
// attribute and printable ASCII (each its own glyph here): the words of menus
// and labels. A blank among them begins no stretch worth erasing unless it
// reaches the fourth (an erase is shorter only from four blanks on): such a
// four is left to the cell-by-cell loop. Gathers the bytes; returns how many.
// Where the machine lays a cell out as a little-endian word, four fill a word.
inline int TerminalOutput::FourLetters(const Cell* cells, Cell* shown, int room, uint8_t pen_attr, bool repaint,
                                       char* bytes, size_t& size) {
  if constexpr (std::endian::native != std::endian::little || sizeof(Cell) != 2) return 0;
  constexpr uint64_t kLanes = 0x0001000100010001ull, kHighBits = 0x8000800080008000ull, kChars = 0x00FF00FF00FF00FFull;
  // Adding these sets a lane's top bit from ' ' on in the first three lanes, from '!' on in the fourth.
  constexpr uint64_t kFrom = kLanes * (0x8000 - ' ') - (uint64_t{1} << 48), kPast = kLanes * (0x8000 - 0x7F);
  const uint64_t attrs = kLanes * (uint64_t{pen_attr} << 8);
  int n = 0;
  for (; n + 4 <= room; n += 4) {
    uint64_t now, before;
    std::memcpy(&now, cells + n, sizeof now);
    if ((now & ~kChars) != attrs) break;
    const uint64_t chars = now & kChars;
    if (((chars + kFrom) & ~(chars + kPast) & kHighBits) != kHighBits) break;
    if (!repaint) {
      // Any of the four shown as it is now ends them there: a lane of zero in the difference.
      std::memcpy(&before, shown + n, sizeof before);
      const uint64_t difference = before ^ now;
      if (((difference - kLanes) & ~difference & kHighBits) != 0) break;
    }
    std::memcpy(static_cast<void*>(shown + n), &now, sizeof now);
    const uint64_t pairs = chars | chars >> 8;  // two characters in the low half of each 32 bits
    const auto four = static_cast<uint32_t>((pairs & 0xFFFF) | (pairs >> 16 & 0xFFFF0000));
    std::memcpy(bytes + size, &four, sizeof four);
    size += sizeof four;
  }
  return n;
}

// Writes the changed cells from column on that share one pen, in one go;
// returns the column after them.
int TerminalOutput::WriteRun(const Cell* cells, int row, int column, int last, bool repaint, bool bottom_right_safe,
                             std::string& out) {
  MoveTo(cells, row, column, out);
  SetPen(cells[column].attr, codes_[cells[column].ch].line_drawing(), out);
  Cell* shown = shown_[row];
  // The last cell of the grid is not written where that could scroll the terminal.
  const int unsafe = row == kScreenRows - 1 && !bottom_right_safe ? kScreenColumns - 1 : kScreenColumns;
  const Run run{cells, shown, last, std::min(last, unsafe - 1), repaint, MayErase()};
  RunText text;
  int c = column, written_blanks_end = column;  // blanks before the latter were found not worth erasing
  for (; c <= last; ++c) {
    // Text after wide bytes starts with an absolute move: a reader counting bytes puts it in its column.
    if (!past_wide_bytes_ && (c = PlainCells(run, c, written_blanks_end, text)) > last) break;
    const Cell cell = cells[c];
    if (!repaint && shown[c] == cell) break;
    const GlyphCode glyph = codes_[cell.ch];
    if (glyph.line_drawing() != line_drawing_on_ || !PenShows(cell.attr)) break;
    if (past_wide_bytes_ && glyph.byte != 0) break;
    if (glyph.blank() && c >= written_blanks_end) {
      const int blanks = BlankRun(cells, row, c, last, repaint);
      if (EraseIsShorter(run, c, blanks)) {
        out.append(text.bytes, text.size);
        out += erase_(blanks);
        std::copy(cells + c, cells + c + blanks, shown + c);
        column_ = c;
        return c + blanks;
      }
      written_blanks_end = c + blanks;
    }
    shown[c] = cell;
    if (c == unsafe) {  // not written: the cursor stays before it
      out.append(text.bytes, text.size);
      column_ = c;
      return c + 1;
    }
    if (glyph.byte != 0) {
      text.bytes[text.size++] = glyph.byte;
      continue;
    }
    out.append(text.bytes, text.size);
    text.size = 0;
    out += glyphs_[cell.ch].bytes;
    past_wide_bytes_ = true;
  }
  out.append(text.bytes, text.size);
  // At the right margin terminals differ (wrap pending or not): the next move is absolute.
  column_ = c < kScreenColumns ? c : -1;
  return c;
}

void TerminalOutput::RenderRow(const Cell* cells, int row, DirtySpan span, bool repaint, bool bottom_right_safe,
                               std::string& out) {
  const Cell* shown = shown_[row];
  int c = span.first;
  while (c <= span.last) {
    if (!repaint && (c = FirstChange(cells, shown, c, span.last)) > span.last) break;
    if (row == kScreenRows - 1 && c == kScreenColumns - 1 && !bottom_right_safe) {
      shown_[row][c] = cells[c];
      break;
    }
    c = WriteRun(cells, row, c, span.last, repaint, bottom_right_safe, out);
  }
}

void TerminalOutput::RenderFocusRow(const TextScreen& screen, int row, bool repaint, bool bottom_right_safe,
                                    std::string& out) {
  const Cell* cells = screen.RowCells(row + 1);
  const DirtySpan dirty = repaint ? DirtySpan{0, kScreenColumns - 1} : screen.Dirty(row + 1);
  const FocusSpan& focus = screen.focus;
  const bool has_focus = focus.row == row + 1 && focus.first >= 1 && focus.first <= focus.last &&
                         focus.last <= kScreenColumns;
  if (!has_focus) {
    if (!dirty.empty()) RenderRow(cells, row, dirty, repaint, bottom_right_safe, out);
    return;
  }
  const int first = focus.first - 1, last = focus.last - 1;
  if (dirty.first < first) RenderRow(cells, row, {dirty.first, std::min(dirty.last, first - 1)}, repaint, bottom_right_safe, out);
  if (dirty.last > last) RenderRow(cells, row, {std::max(dirty.first, last + 1), dirty.last}, repaint, bottom_right_safe, out);
  // Written whole where the focus came to, else only what changed in it.
  const bool moved = repaint || !(focus == shown_focus_);
  const DirtySpan inside{std::max(dirty.first, first), std::min(dirty.last, last)};
  if (moved) {
    RenderRow(cells, row, {first, last}, true, bottom_right_safe, out);
  } else if (!inside.empty()) {
    RenderRow(cells, row, inside, repaint, bottom_right_safe, out);
  }
}

void TerminalOutput::Render(TextScreen& screen, bool bottom_right_safe, std::string& out) {
  if (valid_ && !screen.HasDirty() && screen.cursor == shown_cursor_ && screen.focus == shown_focus_) return;
  shown_cursor_ = screen.cursor;
  const bool repaint = !valid_;
  if (repaint) {
    out += caps_.attributes_off;
    out += caps_.clear_screen;
    pen_.known = false;
    // The usual clear homes the cursor first: the grid's first cell, unless it is centred.
    const bool home = caps_.clear_screen.starts_with("\x1b[H") && rows_above_ == 0 && columns_left_ == 0;
    row_ = column_ = home ? 0 : -1;
  }
  // Hidden before anything is drawn, so that it does not run over the screen.
  if (!CursorShown(screen.cursor) && cursor_visible_ != 0) {
    out += caps_.cursor_invisible;
    cursor_visible_ = 0;
  }
  // The cursor's row goes last: the pen is left at the colours around the
  // cursor, where the next key most likely types, and the cursor's move back
  // is short; a screen reader speaks the focus text written there last.
  // (Hidden too: it is moved there all the same, for a screen reader.)
  const int cursor_row = screen.cursor.row - 1;
  // Only the rows written since the last update (every row on a repaint), in order.
  uint32_t rows = repaint ? (1u << kScreenRows) - 1 : screen.DirtyRows();
  if (cursor_row >= 0 && cursor_row < kScreenRows) rows &= ~(1u << cursor_row);
  for (; rows != 0; rows &= rows - 1) {
    const int row = std::countr_zero(rows);
    const DirtySpan span = repaint ? DirtySpan{0, kScreenColumns - 1} : screen.Dirty(row + 1);
    if (!span.empty()) RenderRow(screen.RowCells(row + 1), row, span, repaint, bottom_right_safe, out);
  }
  if (cursor_row >= 0 && cursor_row < kScreenRows) RenderFocusRow(screen, cursor_row, repaint, bottom_right_safe, out);
  // A focus off the cursor's row was not written: when the cursor comes back
  // to it (a question answered, a window closed) it is written again.
  shown_focus_ = screen.focus.row == screen.cursor.row ? screen.focus : FocusSpan{};
  screen.ClearDirty();
  valid_ = true;
  // Placed last, after every cell: what comes after the cells (the cursor, its shape) is added here.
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
