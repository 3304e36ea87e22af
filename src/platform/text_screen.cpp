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
  row_generation_[row_index] = ++generation_;
}

void TextScreen::ClearDirty() {
  // Only the marked rows, lowest first: a key marks two or three.
  for (; dirty_rows_ != 0; dirty_rows_ &= dirty_rows_ - 1) dirty_[std::countr_zero(dirty_rows_)] = DirtySpan{};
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

namespace {

// Four cells at a time as one word (a cell's character in its low byte, its
// colour in the high one), where the machine lays them out that way.
constexpr bool kWordCells = std::endian::native == std::endian::little && sizeof(Cell) == 2;
constexpr uint64_t kCharBytes = 0x00FF00FF00FF00FFull;
constexpr uint64_t kFourBlanks = 0x0020002000200020ull;
uint64_t FourColours(uint8_t a) { return 0x0100010001000100ull * a; }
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

// The word-wise part of ChangeCells: the first four that changes is found
// from the start, the last from the end, and the fours from one to the other
// are written without comparing them (a row recoloured changes every cell).
template <class Four>
DirtySpan ChangeFours(Cell* cells, int n, Four four) {
  auto diff_at = [&](int i) {
    const uint64_t have = FourCells(cells + i);
    return have ^ four(i, have);
  };
  // The cells after the last whole four are taken as the four that ends the run.
  const int whole_end = n / 4 * 4, tail = n % 4 != 0 ? n - 4 : -1;
  int first = 0;
  uint64_t first_diff = 0;
  while (first < whole_end && (first_diff = diff_at(first)) == 0) first += 4;
  if (first_diff == 0) {
    if (tail < 0 || (first_diff = diff_at(tail)) == 0) return {};
    first = tail;
  }
  int last = tail;
  uint64_t last_diff = tail >= 0 && tail != first ? diff_at(tail) : 0;
  if (last_diff == 0) {
    last = tail == first ? tail : whole_end - 4;
    while (last > first && (last_diff = diff_at(last)) == 0) last -= 4;
    if (last == first) last_diff = first_diff;
  }
  // The whole fours from the first that changes to the last; then the run's last four.
  const int from = first == tail ? whole_end : first, to = last == tail ? whole_end : last + 4;
  for (int i = from; i < to; i += 4) {
    const uint64_t want = four(i, FourCells(cells + i));
    std::memcpy(static_cast<void*>(cells + i), &want, sizeof want);
  }
  if (last == tail) {
    const uint64_t want = four(tail, FourCells(cells + tail));
    std::memcpy(static_cast<void*>(cells + tail), &want, sizeof want);
  }
  return {first + std::countr_zero(first_diff) / 16, last + (63 - std::countl_zero(last_diff)) / 16};
}

// Makes cells 0..n-1 what four(i, word) gives for the four from i (word: the
// four as they are), or one(i, cell) for each cell of a run shorter than four;
// gives the cells that changed. Text and colours put again as they stand (a
// field's on every move) cost only the comparison. Both must give a cell the
// same whatever else they are given: the last four of a run overlap the four
// before them.
template <class Four, class One>
DirtySpan ChangeCells(Cell* cells, int n, Four four, One one) {
  if (kWordCells && n >= 4) return ChangeFours(cells, n, four);
  DirtySpan changed;
  for (int i = 0; i < n; ++i) {
    const Cell want = one(i, cells[i]);
    if (want == cells[i]) continue;
    cells[i] = want;
    changed.first = std::min(changed.first, i);
    changed.last = i;
  }
  return changed;
}

// Blanks over n cells: in colour a, or keeping the colours.
DirtySpan BlankCells(Cell* cells, int n, bool keep, uint8_t a) {
  if (keep)
    return ChangeCells(
        cells, n, [](int, uint64_t have) { return (have & ~kCharBytes) | kFourBlanks; },
        [](int, Cell have) { return Cell{' ', have.attr}; });
  const uint64_t blanks = kFourBlanks | FourColours(a);
  return ChangeCells(
      cells, n, [blanks](int, uint64_t) { return blanks; }, [a](int, Cell) { return Cell{' ', a}; });
}

}  // namespace

void TextScreen::MarkChanged(int row_index, int column_index, DirtySpan changed) {
  if (!changed.empty()) MarkDirty(row_index, column_index + changed.first, column_index + changed.last);
}

void TextScreen::FillRect(int top, int left, int bottom, int right, int attr) {
  left = std::max(left, 1);
  right = std::min(right, kScreenColumns);
  if (left > right) return;
  for (int r = std::max(top, 1); r <= std::min(bottom, kScreenRows); ++r)
    MarkChanged(r - 1, left - 1, BlankCells(cells_[r - 1] + left - 1, right - left + 1, attr == kKeepColors,
                                            static_cast<uint8_t>(attr)));
}

void TextScreen::SetRectAttr(int top, int left, int bottom, int right, int attr) {
  const auto a = static_cast<uint8_t>(attr);
  const uint64_t colours = FourColours(a);
  left = std::max(left, 1);
  right = std::min(right, kScreenColumns);
  if (left > right) return;
  for (int r = std::max(top, 1); r <= std::min(bottom, kScreenRows); ++r)
    MarkChanged(r - 1, left - 1,
                ChangeCells(
                    cells_[r - 1] + left - 1, right - left + 1,
                    [colours](int, uint64_t have) { return (have & kCharBytes) | colours; },
                    [a](int, Cell have) { return Cell{have.ch, a}; }));
}

namespace {

// Text (all on the grid) over cells, in colour attr or keeping the colours; the cells that changed.
DirtySpan WriteCells(Cell* cells, std::string_view text, int attr) {
  const char* chars = text.data();
  const auto n = static_cast<int>(text.size());
  auto ch = [chars](int i) { return static_cast<uint8_t>(chars[i]); };
  if (attr == kKeepColors)
    return ChangeCells(
        cells, n, [chars](int i, uint64_t have) { return (have & ~kCharBytes) | FourChars(chars + i); },
        [ch](int i, Cell have) { return Cell{ch(i), have.attr}; });
  const auto a = static_cast<uint8_t>(attr);
  const uint64_t colours = FourColours(a);
  return ChangeCells(
      cells, n, [chars, colours](int i, uint64_t) { return FourChars(chars + i) | colours; },
      [ch, a](int i, Cell) { return Cell{ch(i), a}; });
}

}  // namespace

void TextScreen::WriteRow(int row_index, int column_index, std::string_view text, int attr) {
  MarkChanged(row_index, column_index, WriteCells(cells_[row_index] + column_index, text, attr));
}

void TextScreen::PutWrapped(int row, int column, std::string_view text, int attr) {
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
      WriteRow(row - 1, column + skipped - 1, piece.substr(static_cast<size_t>(skipped), static_cast<size_t>(shown)), attr);
    text.remove_prefix(piece.size());
    column = right + 1;
  }
}

void TextScreen::PutTextPadded(int row, int column, std::string_view text, int width, int attr) {
  width = std::clamp(width, 0, kScreenColumns);
  const std::string_view shown = text.substr(0, static_cast<size_t>(width));
  const auto blanks = static_cast<int>(static_cast<size_t>(width) - shown.size());
  // A field shown on every move: its text and the blanks after it as one change of the row.
  if (WithinRow(row, column, static_cast<size_t>(width))) {
    Cell* cells = cells_[row - 1] + column - 1;
    DirtySpan changed = WriteCells(cells, shown, attr);
    const DirtySpan blanked = BlankCells(cells + shown.size(), blanks, attr == kKeepColors, static_cast<uint8_t>(attr));
    if (!blanked.empty()) {
      changed.first = std::min(changed.first, static_cast<int>(shown.size()) + blanked.first);
      changed.last = static_cast<int>(shown.size()) + blanked.last;
    }
    MarkChanged(row - 1, column - 1, changed);
    return;
  }
  // Blanks from a row of them rather than a padded copy of the text.
  static constexpr char kBlankRow[kScreenColumns + 1] =
      "                                                                                ";
  PutText(row, column, shown, attr);
  PutText(row, column + static_cast<int>(shown.size()), std::string_view(kBlankRow, static_cast<size_t>(blanks)), attr);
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
