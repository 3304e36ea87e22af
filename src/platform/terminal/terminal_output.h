// Turns the grid into the bytes that make the terminal show it. Keeps the grid
// last sent and looks only at the cells the grid marks as written, so an
// update carries only the cells that changed: reached with the shortest cursor
// moves, written in runs of one pen, blanks erased where that is shorter; the
// pen stays set between rows and updates.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/terminal/terminal_capabilities.h"
#include "platform/terminal/terminal_cells.h"
#include "platform/text_screen.h"

namespace tarvo {

class TerminalOutput {
 public:
  // utf8: the terminal shows UTF-8 (the locale's character set is UTF-8).
  // for_screen_reader: nothing blinks, and the cursor is always shown.
  TerminalOutput(const TerminalCapabilities& caps, bool utf8, bool for_screen_reader = false);

  // The next update repaints everything (after a resize, a continue, a command).
  void Invalidate();
  // Where the grid stands on a larger terminal (centred there): the rows above
  // it and the columns left of it. Repaints at the next update.
  void SetOrigin(int rows_above, int columns_left);
  // Appends the bytes that bring the terminal from what it showed to screen,
  // and takes the screen's marks of written cells.
  // bottom_right_safe: writing the last cell cannot scroll the terminal.
  void Render(TextScreen& screen, bool bottom_right_safe, std::string& out);
  // The one-line notice shown instead of the grid.
  void RenderNotice(std::string_view text, std::string& out);

 private:
  struct Glyph {
    std::string bytes;
    bool line_drawing = false;  // a character of the terminal's line-drawing set
    bool blank = false;         // shown as a blank: an erase can stand for it
  };
  // The few facts of a glyph the per-cell loops ask, packed so that a cell costs one load.
  struct GlyphCode {
    char byte = 0;  // the glyph's one byte; 0: it takes more (glyphs_ has them)
    uint8_t kind = 0;  // kLineDrawing, kBlank, kWide
    bool line_drawing() const { return (kind & kLineDrawing) != 0; }
    bool blank() const { return (kind & kBlank) != 0; }
  };
  static constexpr uint8_t kLineDrawing = 1, kBlank = 2, kWide = 4;
  struct Pen {
    CellStyle style;
    uint8_t attr = 0;  // an attribute byte of that style
    bool known = false;
  };

  void BuildGlyphs(bool utf8);
  void BuildMoves();
  // Rows and columns from 0; cells: the grid's row, for bridging a short gap.
  void MoveTo(const Cell* cells, int row, int column, std::string& out);
  std::string_view AlongRow(int column);
  bool ShownBlank(int from, int to) const;
  void RenderRow(const Cell* cells, int row, DirtySpan span, bool repaint, bool bottom_right_safe, std::string& out);
  // The cursor's row last, and on it the focus text after the rest, written
  // again when the focus moved.
  void RenderFocusRow(const TextScreen& screen, int row, bool repaint, bool bottom_right_safe, std::string& out);
  int WriteRun(const Cell* cells, int row, int column, int last, bool repaint, bool bottom_right_safe,
               std::string& out);
  // What stays the same through one run of WriteRun.
  struct Run {
    const Cell* cells;
    Cell* shown;
    int last;          // the last column the run may take
    int plain_end;     // the last the plain loop may write (not the grid's last cell where that is unsafe)
    bool repaint;
    bool may_erase;    // the pen and the terminal let a stretch of blanks be erased
  };
  // A run's one-byte glyphs, gathered for one append.
  struct RunText {
    char bytes[kScreenColumns];
    size_t size = 0;
  };
  int PlainCells(const Run& run, int column, int written_blanks_end, RunText& text) const;
  bool MayBeginErase(const Run& run, int column) const;
  static int FourLetters(const Cell* cells, Cell* shown, int room, uint8_t pen_attr, bool repaint, char* bytes,
                         size_t& size);
  bool MayErase() const;
  int BlankRun(const Cell* cells, int row, int column, int last, bool repaint) const;
  int FourBlanksAtATime(const Cell* cells, const Cell* shown, int column, int last, bool repaint) const;
  bool EraseIsShorter(const Run& run, int column, int n);
  void SetPen(uint8_t attr, bool line_drawing, std::string& out);
  struct PenChangeBytes {
    std::string bytes;
    bool reset = false;  // begins with the attributes-off string
  };
  // From the pen as it is to style.
  PenChangeBytes PenChange(const CellStyle& style) const;
  void SetLineDrawing(bool on, std::string& out);
  // Whether the pen as it is shows the attribute (the same byte, or another of the same style).
  bool PenShows(uint8_t attr) const { return pen_.known && (attr == pen_.attr || style_of_[attr] == pen_.style); }
  // The absolute move, written into buffer (or address_ for a template of another form).
  std::string_view Address(int row, int column, char (&buffer)[24]);
  // The moves by 0..largest of one template, each expanded when first needed;
  // empty beyond (the absolute move serves there).
  class MoveTable {
   public:
    MoveTable(const std::string& capability, int largest);
    // Several are asked for each move: the expanded one costs no call.
    const std::string& operator()(int n) {
      const auto i = static_cast<size_t>(n);  // a negative n is past the end
      return i < done_.size() && done_[i] ? expanded_[i] : Expand(n);
    }

   private:
    const std::string& Expand(int n);
    // A template of one plain number (ESC [ %p1%d C, ESC [ %i%p1%d G) is written
    // out for every n at once, by hand, so that no key pays for a first expansion.
    void ExpandPlainNumber();

    const std::string& capability_;
    std::vector<std::string> expanded_;
    std::vector<uint8_t> done_;
    const std::string none_;
  };
  size_t BridgeCost(const Cell* cells, int row, int from, int to) const;
  void WriteCursor(const TextScreen& screen, std::string& out);
  // Whether the terminal's cursor is shown for the grid's.
  bool CursorShown(const CursorState& cursor) const { return cursor.visible || for_screen_reader_; }

  const TerminalCapabilities& caps_;
  bool for_screen_reader_ = false;
  int colors_ = 0;
  std::array<Glyph, 256> glyphs_;
  std::array<GlyphCode, 256> codes_;  // of glyphs_
  std::array<std::string, 16> foreground_;
  std::array<std::string, 8> background_;
  std::array<CellStyle, 256> style_of_;  // of each attribute byte
  // Relative and one-axis moves (empty: the terminal lacks them).
  MoveTable right_, left_, down_, up_, erase_, to_column_, to_row_;
  static constexpr int kLeftSteps = 5;
  std::array<std::string, kLeftSteps> left_steps_;  // 0-4 one-column moves left
  // The shortest move right and left by 1..79 columns, worked out once: a
  // cursor's move along a row compares no more than three. left_best_ may be
  // a few one-column steps; left_ is the one to use where those may not serve.
  std::array<std::string, kScreenColumns> right_best_, left_best_;
  bool left1_is_backspace_ = false;
  bool ascii_as_is_ = false;  // ' '..'~' are each their own one-byte glyph, not of the line-drawing set
  // The fewest blanks an erase can be shorter than (above the columns: none).
  int min_erase_ = kScreenColumns + 1;
  bool ansi_address_ = false;  // cup is ESC [ row ; column H
  // Past a character of more than one byte a screen reader that counts bytes
  // (yasr) no longer knows the column: the next move is absolute.
  bool past_wide_bytes_ = false;
  bool placing_cursor_ = false;  // the last move of an update, after the cells
  std::string address_;
  int rows_above_ = 0, columns_left_ = 0;  // the grid's place on the terminal

  Cell shown_[kScreenRows][kScreenColumns];
  bool valid_ = false;
  CursorState shown_cursor_;  // the grid's cursor when last sent
  FocusSpan shown_focus_;     // the focus written last
  int row_ = -1, column_ = -1;  // where the terminal's cursor is; -1: not known
  Pen pen_;
  std::unordered_map<uint32_t, PenChangeBytes> pen_changes_;  // by (pen's attribute, new attribute)
  // The last change found for each new attribute, ahead of the map: a field's colours and back.
  struct PenMemo {
    uint32_t key = UINT32_MAX;
    const PenChangeBytes* change = nullptr;
  };
  std::array<PenMemo, 256> pen_memo_;
  bool line_drawing_on_ = false;
  int cursor_visible_ = -1;  // -1: not known
  int cursor_shape_ = -1;
};

}  // namespace tarvo
