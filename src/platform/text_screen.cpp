#include "platform/text_screen.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tarvo {

uint8_t PackColor(int foreground, int background) {
  int attr = (foreground & 15) + (background & 7) * 16;
  if (foreground & 16) attr += 128;
  return static_cast<uint8_t>(attr);
}

TextScreen::TextScreen() = default;

Cell TextScreen::At(int row, int column) const {
  if (!OnGrid(row, column)) return Cell{};
  return cells_[row - 1][column - 1];
}

void TextScreen::MarkDirty(int row_index, int first, int last) {
  DirtySpan& span = dirty_[row_index];
  span.first = std::min(span.first, first);
  span.last = std::max(span.last, last);
  dirty_rows_ |= 1u << row_index;
  ++generation_;
}

void TextScreen::ClearDirty() {
  for (int r = 0; dirty_rows_ != 0; ++r, dirty_rows_ >>= 1)
    if (dirty_rows_ & 1u) dirty_[r] = DirtySpan{};
}

template <class Change>
void TextScreen::ChangeRow(int row, int left, int right, Change change) {
  if (row < 1 || row > kScreenRows) return;
  left = std::max(left, 1);
  right = std::min(right, kScreenColumns);
  Cell* cells = cells_[row - 1];
  int first = kScreenColumns, last = -1;
  for (int c = left - 1; c < right; ++c) {
    const Cell before = cells[c];
    change(cells[c], c - (left - 1));
    if (!(cells[c] == before)) {
      first = std::min(first, c);
      last = c;
    }
  }
  if (last >= 0) MarkDirty(row - 1, first, last);
}

void TextScreen::Set(int row, int column, Cell cell) {
  if (!OnGrid(row, column)) return;
  Cell& target = cells_[row - 1][column - 1];
  if (target == cell) return;
  target = cell;
  MarkDirty(row - 1, column - 1, column - 1);
}

namespace {

struct BoxChars {
  uint8_t horizontal, vertical, top_left, top_right, bottom_left, bottom_right;
};

BoxChars BoxStyle(int style) {
  switch (style) {
    case 1: return {196, 179, 218, 191, 192, 217};
    case 2: return {205, 186, 201, 187, 200, 188};
    case 3: return {205, 179, 213, 184, 212, 190};
    case 4: return {196, 186, 214, 183, 211, 189};
    default: {
      auto c = static_cast<uint8_t>(style);
      return {c, c, c, c, c, c};
    }
  }
}

}  // namespace

void TextScreen::DrawBox(int top, int left, int bottom, int right, int style, int attr) {
  const BoxChars box = BoxStyle(style);
  auto put = [&](int row, int column, uint8_t ch) {
    Cell cell = At(row, column);
    cell.ch = ch;
    if (attr != kKeepColors) cell.attr = static_cast<uint8_t>(attr);
    Set(row, column, cell);
  };
  put(top, left, box.top_left);
  for (int c = left + 1; c < right; ++c) put(top, c, box.horizontal);
  put(top, right, box.top_right);
  for (int r = top + 1; r < bottom; ++r) {
    put(r, left, box.vertical);
    put(r, right, box.vertical);
  }
  put(bottom, left, box.bottom_left);
  for (int c = left + 1; c < right; ++c) put(bottom, c, box.horizontal);
  put(bottom, right, box.bottom_right);
}

void TextScreen::FillRect(int top, int left, int bottom, int right, int attr) {
  const bool keep = attr == kKeepColors;
  const auto a = static_cast<uint8_t>(attr);
  for (int r = top; r <= bottom; ++r)
    ChangeRow(r, left, right, [keep, a](Cell& cell, int) {
      cell.ch = ' ';
      if (!keep) cell.attr = a;
    });
}

namespace {

// Whether a cell already shows the character ch (and, unless keep, the colour a).
inline bool Shows(Cell cell, uint8_t ch, bool keep, uint8_t a) { return cell.ch == ch && (keep || cell.attr == a); }

// Four cells at a time as one word (a cell's character in its low byte, its
// colour in the high one), where the machine lays them out that way.
constexpr bool kWordCells = std::endian::native == std::endian::little && sizeof(Cell) == 2;
constexpr uint64_t kCharBytes = 0x00FF00FF00FF00FFull;
uint64_t FourCells(const Cell* cells) {
  uint64_t w;
  std::memcpy(&w, cells, sizeof w);
  return w;
}
// Four characters spread into the character bytes of four cells.
uint64_t FourChars(const char* text) {
  uint32_t t;
  std::memcpy(&t, text, sizeof t);
  uint64_t x = t;
  x = (x | x << 16) & 0x0000FFFF0000FFFFull;
  return (x | x << 8) & kCharBytes;
}

// The first of cells from..to (inclusive) whose colour is not a; to + 1 when none.
int FirstOtherAttr(const Cell* cells, int from, int to, uint8_t a) {
  if constexpr (kWordCells) {
    const uint64_t want = 0x0100010001000100ull * a;
    while (from + 3 <= to && (FourCells(cells + from) & ~kCharBytes) == want) from += 4;
  }
  while (from <= to && cells[from].attr == a) ++from;
  return from;
}

// Gives cells first..last (inclusive) the colour a.
void FillAttr(Cell* cells, int first, int last, uint8_t a) {
  if constexpr (kWordCells) {
    const uint64_t want = 0x0100010001000100ull * a;
    for (; first + 3 <= last; first += 4) {
      const uint64_t w = (FourCells(cells + first) & kCharBytes) | want;
      std::memcpy(static_cast<void*>(cells + first), &w, sizeof w);
    }
  }
  for (; first <= last; ++first) cells[first].attr = a;
}

// The first of the n cells that does not show text (and, unless keep, colour a); n when none.
int FirstOtherCell(const Cell* cells, const char* text, int n, bool keep, uint8_t a) {
  int i = 0;
  if constexpr (kWordCells) {
    const uint64_t mask = keep ? kCharBytes : ~uint64_t{0};
    const uint64_t colour = keep ? 0 : 0x0100010001000100ull * a;
    while (i + 4 <= n && (FourCells(cells + i) & mask) == (FourChars(text + i) | colour)) i += 4;
  }
  while (i < n && Shows(cells[i], static_cast<uint8_t>(text[i]), keep, a)) ++i;
  return i;
}

}  // namespace

void TextScreen::SetRectAttr(int top, int left, int bottom, int right, int attr) {
  // The highlight and the hints move on every key: only the colour byte is
  // looked at, and only the cells from the first changed to the last written.
  const auto a = static_cast<uint8_t>(attr);
  left = std::max(left, 1);
  right = std::min(right, kScreenColumns);
  for (int r = std::max(top, 1); r <= std::min(bottom, kScreenRows); ++r) {
    Cell* cells = cells_[r - 1];
    int first = FirstOtherAttr(cells, left - 1, right - 1, a), last = right - 1;
    if (first > last) continue;
    while (cells[last].attr == a) --last;
    FillAttr(cells, first, last, a);
    MarkDirty(r - 1, first, last);
  }
}

void TextScreen::WriteRow(int row_index, int column_index, std::string_view text, bool keep, uint8_t a) {
  Cell* cells = cells_[row_index] + column_index;
  const auto n = static_cast<int>(text.size());
  auto ch = [&text](int i) { return static_cast<uint8_t>(text[static_cast<size_t>(i)]); };
  // Text put again as it stands (a field's on every move) costs only the comparison.
  int first = FirstOtherCell(cells, text.data(), n, keep, a), last = n - 1;
  if (first > last) return;
  while (Shows(cells[last], ch(last), keep, a)) --last;
  for (int i = first; i <= last; ++i) {
    cells[i].ch = ch(i);
    if (!keep) cells[i].attr = a;
  }
  MarkDirty(row_index, column_index + first, column_index + last);
}

void TextScreen::PutText(int row, int column, std::string_view text, int attr) {
  const bool keep = attr == kKeepColors;
  const auto a = static_cast<uint8_t>(attr);
  // Text past column 80 goes on at column 1 of the next row: one piece per row.
  while (!text.empty()) {
    if (column > kScreenColumns) {
      column = 1;
      ++row;
    }
    const auto room = static_cast<size_t>(kScreenColumns - column + 1);
    const std::string_view piece = text.substr(0, std::min(room, text.size()));
    const int right = column + static_cast<int>(piece.size()) - 1;
    // Only what lies on the grid: characters left of column 1 or right of 80 are dropped.
    const int skipped = column < 1 ? 1 - column : 0;
    const int shown = std::min(right, kScreenColumns) - (column + skipped) + 1;
    if (row >= 1 && row <= kScreenRows && shown > 0)
      WriteRow(row - 1, column + skipped - 1, piece.substr(static_cast<size_t>(skipped), static_cast<size_t>(shown)), keep, a);
    text.remove_prefix(piece.size());
    column = right + 1;
  }
}

void TextScreen::PutTextPadded(int row, int column, std::string_view text, int width, int attr) {
  // Blanks from a row of them rather than a padded copy of the text: a field shown on every move.
  static constexpr char kBlankRow[kScreenColumns + 1] =
      "                                                                                ";
  width = std::clamp(width, 0, kScreenColumns);
  const std::string_view shown = text.substr(0, static_cast<size_t>(width));
  PutText(row, column, shown, attr);
  PutText(row, column + static_cast<int>(shown.size()), std::string_view(kBlankRow, static_cast<size_t>(width) - shown.size()),
          attr);
}

std::string TextScreen::ReadScreenText(int row, int column, size_t length) const {
  std::string text;
  text.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    if (column > kScreenColumns) {
      column = 1;
      ++row;
    }
    text.push_back(static_cast<char>(At(row, column).ch));
    ++column;
  }
  return text;
}

SavedRect TextScreen::SaveRect(int top, int left, int bottom, int right) const {
  SavedRect saved{top, left, bottom, right, {}};
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) saved.cells.push_back(At(r, c));
  return saved;
}

void TextScreen::RestoreRect(const SavedRect& saved) {
  size_t i = 0;
  for (int r = saved.top; r <= saved.bottom; ++r)
    for (int c = saved.left; c <= saved.right && i < saved.cells.size(); ++c) Set(r, c, saved.cells[i++]);
}

void TextScreen::Clear(int attr) { FillRect(1, 1, kScreenRows, kScreenColumns, attr); }

std::string TextScreen::RowBytes(int row) const { return ReadScreenText(row, 1, kScreenColumns); }

}  // namespace tarvo
