// The 80x25 grid of character cells that every drawing operation works on.
// It knows no terminal: a backend presents it, tests read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

// Attribute value that means "write the characters, keep the colours on the screen".
constexpr int kKeepColors = 255;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Foreground 16..31 blinks; backgrounds 8..15 act as 0..7.
uint8_t PackColor(int foreground, int background);
// Added to a foreground colour: the cell blinks (a question's answer cell).
constexpr int kBlinking = 16;

struct CursorState {
  int row = 1;
  int column = 1;
  bool visible = false;
  int first_line = 6;  // cursor shape in scan lines: 6-7 underline, 1-7 block
  int last_line = 7;
  bool operator==(const CursorState&) const = default;
};

// The text a screen reader speaks for what has the focus, on the cursor's row:
// a field's label and value, the current answer of a window, a colour's name.
// Columns from 1; row 0: none.
struct FocusSpan {
  int row = 0, first = 0, last = 0;
  bool operator==(const FocusSpan&) const = default;
};

// The columns of one row written since the presenter last took them, counted
// from 0; first > last: none.
struct DirtySpan {
  int first = kScreenColumns;
  int last = -1;
  bool empty() const { return first > last; }
};

// Saved cells of a rectangle (SaveRect / RestoreRect).
struct SavedRect {
  int top = 0, left = 0, bottom = -1, right = -1;
  std::vector<Cell> cells;
};

class TextScreen {
 public:
  TextScreen();

  // Rows and columns count from 1. Positions off the grid are ignored on write
  // and read as blanks, so a caller's slip never corrupts memory.
  Cell At(int row, int column) const;
  void Set(int row, int column, Cell cell);

  void DrawBox(int top, int left, int bottom, int right, int style, int attr);
  void FillRect(int top, int left, int bottom, int right, int attr);
  void SetRectAttr(int top, int left, int bottom, int right, int attr);
  // Writes at (row, column); text past column 80 continues on the next row.
  void PutText(int row, int column, std::string_view text, int attr) {
    // Text within one row of the grid, as nearly all is, goes there in one piece.
    if (WithinRow(row, column, text.size())) {
      WriteRow(row - 1, column - 1, text, attr);
    } else {
      PutWrapped(row, column, text, attr);
    }
  }
  // Writes text cut or filled with blanks to width cells (at most a row's), as one field shows it.
  void PutTextPadded(int row, int column, std::string_view text, int width, int attr);
  // Writes at the cursor position; the cursor does not move.
  void PutText(std::string_view text, int attr) { PutText(cursor.row, cursor.column, text, attr); }
  std::string ReadScreenText(int row, int column, size_t length) const;
  SavedRect SaveRect(int top, int left, int bottom, int right) const;
  void RestoreRect(const SavedRect& saved);

  void Clear(int attr);

  // For tests and diagnostics: the row's characters as CP437 bytes.
  std::string RowBytes(int row) const;
  // The 80 cells of row 1-25, for a presenter.
  const Cell* RowCells(int row) const { return cells_[row - 1]; }

  CursorState cursor;
  // Where the focus moves, the presenter writes this text again, last of all:
  // a screen reader speaks what was written last (see FocusSpan).
  FocusSpan focus;

  // Bumped by every change of a cell, so a presenter can skip an unchanged grid.
  uint64_t generation() const { return generation_; }
  // The generation of the last change of a cell of row 1-25: a caller that
  // painted the row can tell that nobody has changed it since.
  uint64_t RowGeneration(int row) const { return row_generation_[row - 1]; }

  // Every writer marks the cells it changed, so that a presenter looks only at
  // those rows and columns, not at the whole grid.
  bool HasDirty() const { return dirty_rows_ != 0; }
  // Bit r: row r + 1 has a span.
  uint32_t DirtyRows() const { return dirty_rows_; }
  // Row 1-25.
  DirtySpan Dirty(int row) const { return dirty_[row - 1]; }
  // The presenter has sent everything marked.
  void ClearDirty();

 private:
  static bool OnGrid(int row, int column) {
    return row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns;
  }
  // Whether n cells from (row, column) lie on the grid, all in that row.
  static bool WithinRow(int row, int column, size_t n) {
    return row >= 1 && row <= kScreenRows && column >= 1 && n <= static_cast<size_t>(kScreenColumns + 1 - column);
  }
  void MarkDirty(int row_index, int first, int last);
  // Marks the cells changed (counted from column_index) of row_index, if any.
  void MarkChanged(int row_index, int column_index, DirtySpan changed);
  // Puts text (all on the grid) at row and column, counted from 0, and marks the cells that changed.
  void WriteRow(int row_index, int column_index, std::string_view text, int attr);
  // PutText of text that leaves the grid or goes past column 80: one piece per row.
  void PutWrapped(int row, int column, std::string_view text, int attr);

  Cell cells_[kScreenRows][kScreenColumns];
  uint64_t generation_ = 0;
  uint64_t row_generation_[kScreenRows] = {};
  DirtySpan dirty_[kScreenRows];
  uint32_t dirty_rows_ = 0;  // bit r: row r + 1 has a span
};

// What a caller last painted on a row, and the row's generation just after.
// Painting the same again over a row that nothing has changed since would
// change no cell, so the caller can skip it: this cannot go stale, as any
// change of a cell of the row moves its generation on.
template <class What>
struct RowPainting {
  bool Holds(const TextScreen& screen, int row, const What& what) const {
    return painted_ && what_ == what && screen.RowGeneration(row) == generation_;
  }
  void Note(const TextScreen& screen, int row, const What& what) {
    painted_ = true;
    what_ = what;
    generation_ = screen.RowGeneration(row);
  }

 private:
  bool painted_ = false;
  What what_{};
  uint64_t generation_ = 0;
};

}  // namespace tarvo
