#include "shared/field_editor.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory_resource>
#include <optional>

#include "formats/text.h"
#include "platform/ascii.h"
#include "platform/keys.h"
#include "shared/status_line.h"

namespace tarvo {

const FieldVariant kMenuEditorFields{
    .typing_past_end_leaves = true,
    .insert_at_every_entry = true,
    .indicator_row = kPromptRow,
    .indicator_column = 65,
    .insert_indicator = " Insert    ",
    .type_over_indicator = " Type Over ",
    .block_last_line_color = 7,
    .block_last_line_mono = 13,
    .left_at_start_leaves = true,
    .right_at_end_leaves = true,
    .tab_exit = FieldExit::kNext,
    .shift_tab_exit = FieldExit::kPrevious,
    .clear_and_restore_keys = true,
    .insert_refused_at_content_length = true,
    .trims_value = true,
    .resets_cursor_shape = true,
};

const FieldVariant kSetupFields{
    .typing_past_end_leaves = false,
    .insert_at_every_entry = false,
    .indicator_row = 24,
    .indicator_column = 64,
    .insert_indicator = " Insert \xCD\xCD\xCD",
    .type_over_indicator = " Type Over ",
    .block_last_line_color = 6,
    .block_last_line_mono = 12,
    .left_at_start_leaves = false,
    .right_at_end_leaves = false,
    .tab_exit = FieldExit::kDown,
    .shift_tab_exit = FieldExit::kUp,
    .clear_and_restore_keys = false,
    .insert_refused_at_content_length = false,
    .trims_value = false,
    .resets_cursor_shape = false,
};

namespace {

// One call of the editor: the buffer and where the cursor stands in it.
class FieldSession {
 public:
  FieldSession(AppContext& app, const FieldVariant& variant, InsertMode& mode, const FieldRequest& request)
      : app_(app),
        screen_(app.screen()),
        v_(variant),
        mode_(mode),
        request_(request),
        width_(std::max(1, request.width)),
        cells_(variant.typing_past_end_leaves ? width_ : width_ + 1),
        attr_(request.attr),
        row_(screen_.cursor.row),
        column_(screen_.cursor.column) {}

  FieldResult Run(KeyWait& keys);

 private:
  void Enter();
  // The buffer holds the value the field was given, filled with blanks to the field's cells.
  void LoadEntryValue();
  // Handles one key; true when it ends the edit.
  bool HandleKey(const KeyPress& press);
  bool HandleMouse(const MouseEvent& mouse);
  bool HandleExtended(uint8_t scan_code);
  bool HandleControl(uint8_t code);
  bool HandlePrintable(uint8_t code);
  void DeleteAtCursor();
  void ClearField();
  void RestoreEntryValue();
  void RestoreColors();
  FieldResult Leave();

  void SwitchInsertOn();
  void SwitchTypeOver();
  void ShowIndicator(const char* text);
  void SetBlockShape(bool block);
  int UnderlineFirst() const { return app_.mono_screen ? 12 : 6; }
  int UnderlineLast() const { return app_.mono_screen ? 13 : 7; }

  // What cell p (1-based) of the field shows.
  uint8_t Shown(int p) const {
    const bool has_content = p <= content_length_;
    if (request_.options.mask_input) return has_content ? '*' : ' ';
    return static_cast<uint8_t>(buffer_[static_cast<size_t>(p - 1)]);
  }
  // Rewrites the cells from..to (1-based, clipped to the field).
  void Rewrite(int from, int to, int attr);
  void PlaceCursor() {
    screen_.cursor.row = row_;
    screen_.cursor.column = column_ + edit_pos_ - 1;
  }
  void SetExit(FieldExit exit) { exit_ = exit; }
  // The first content_length_ characters: what was entered, blanks typed at its end included.
  std::string Content() const {
    return std::string(std::string_view(buffer_).substr(
        0, static_cast<size_t>(std::clamp(content_length_, 0, static_cast<int>(buffer_.size())))));
  }
  int TrimmedLength() const {
    size_t end = buffer_.find_last_not_of(' ');
    return end == std::string::npos ? 0 : static_cast<int>(end + 1);
  }

  AppContext& app_;
  TextScreen& screen_;
  const FieldVariant& v_;
  InsertMode& mode_;
  const FieldRequest& request_;
  const int width_;
  const int cells_;  // cells shown in field colours
  int attr_;
  const int row_, column_;  // the field origin

  // The field's text lives in the session's own bytes (a field is at most a row
  // wide): entering a field on every move allocates nothing.
  std::array<std::byte, 512> buffer_bytes_;
  std::pmr::monotonic_buffer_resource buffer_arena_{buffer_bytes_.data(), buffer_bytes_.size()};
  std::pmr::string buffer_{&buffer_arena_};
  int edit_pos_ = 1;        // 1-based position of the cursor in the field
  int content_length_ = 0;  // highest position holding entered text, typed blanks included
  bool insert_ = false;     // typed characters are inserted, else they replace
  bool typed_past_end_ = false;
  std::optional<FieldExit> exit_;  // none until a key ends the edit
  uint8_t function_key_ = 0;
  MouseEvent click_;
};

void FieldSession::Rewrite(int from, int to, int attr) {
  // Only what lies on the grid, written as one piece of text: a typed key
  // rewrites the rest of the field.
  from = std::max({from, 1, 2 - column_});
  to = std::min(to, std::min(cells_, kScreenColumns + 1 - column_));
  if (from > to) return;
  const auto first = static_cast<size_t>(from - 1), count = static_cast<size_t>(to - from + 1);
  // Unmasked, the cells show the buffer as it is: no copy of it.
  if (!request_.options.mask_input && first + count <= buffer_.size()) {
    screen_.PutText(row_, column_ + from - 1, std::string_view(buffer_).substr(first, count), attr);
    return;
  }
  char text[kScreenColumns];
  for (int p = from; p <= to; ++p) text[p - from] = static_cast<char>(Shown(p));
  screen_.PutText(row_, column_ + from - 1, std::string_view(text, count), attr);
}

void FieldSession::ShowIndicator(const char* text) {
  if (!request_.shows_mode) return;
  const ModeText mode{text, v_.indicator_row, v_.indicator_column, app_.colors.Attr(ScreenElement::kMenu)};
  // Every field's entry writes the mode: mostly the same over a row unchanged since.
  if (app_.mode_shown.Holds(screen_, mode.row, mode)) return;
  screen_.PutText(mode.row, mode.column, text, mode.attr);
  app_.mode_shown.Note(screen_, mode.row, mode);
}

void FieldSession::SetBlockShape(bool block) {
  if (block) {
    screen_.cursor.first_line = 1;
    screen_.cursor.last_line = app_.mono_screen ? v_.block_last_line_mono : v_.block_last_line_color;
  } else {
    screen_.cursor.first_line = UnderlineFirst();
    screen_.cursor.last_line = UnderlineLast();
  }
}

void FieldSession::SwitchInsertOn() {
  if (content_length_ > width_) return;
  insert_ = true;
  mode_ = InsertMode::kOn;
  SetBlockShape(false);
  ShowIndicator(v_.insert_indicator);
  PlaceCursor();
}

void FieldSession::SwitchTypeOver() {
  insert_ = false;
  mode_ = InsertMode::kOff;
  if (width_ > 1) SetBlockShape(true);
  ShowIndicator(v_.type_over_indicator);
  PlaceCursor();
}

void FieldSession::LoadEntryValue() {
  // Room for the whole field at once: the value and its blanks are put in without growing the buffer.
  const std::string_view value = request_.value;
  buffer_.reserve(std::max(value.size(), static_cast<size_t>(cells_)));
  buffer_.assign(value);
  if (static_cast<int>(buffer_.size()) < cells_) buffer_.resize(static_cast<size_t>(cells_), ' ');
  content_length_ = static_cast<int>(value.size());
}

void FieldSession::Enter() {
  LoadEntryValue();
  app_.field_cursor.active = true;
  Rewrite(1, cells_, attr_);
  if (width_ >= 2) {
    edit_pos_ = std::min(content_length_ + 1, cells_);
    PlaceCursor();
    screen_.cursor.visible = true;
    if (v_.insert_at_every_entry || mode_ == InsertMode::kUndecided || mode_ == InsertMode::kOn) {
      SwitchInsertOn();
    } else {
      SwitchTypeOver();
    }
  } else {
    edit_pos_ = 1;
    SwitchTypeOver();
    screen_.cursor.visible = true;
  }
}

void FieldSession::DeleteAtCursor() {
  if (edit_pos_ > content_length_) return;
  buffer_.erase(static_cast<size_t>(edit_pos_ - 1), 1);
  buffer_.push_back(' ');
  content_length_ -= 1;
  Rewrite(edit_pos_, cells_, attr_);
}

void FieldSession::ClearField() {
  buffer_.assign(static_cast<size_t>(std::max(cells_, static_cast<int>(buffer_.size()))), ' ');
  content_length_ = 0;
  edit_pos_ = 1;
  Rewrite(1, cells_, kKeepColors);
}

void FieldSession::RestoreEntryValue() {
  LoadEntryValue();
  edit_pos_ = std::min(content_length_ + 1, width_);
  Rewrite(1, cells_, kKeepColors);
}

void FieldSession::RestoreColors() {
  screen_.cursor.visible = false;
  attr_ = request_.restore_colors();
  // The prompt may have redrawn the whole screen from the stored values, so the
  // field is written again from the buffer being edited, not only recoloured.
  Rewrite(1, cells_, attr_);
  PlaceCursor();
  screen_.cursor.visible = true;
}

bool FieldSession::HandleExtended(uint8_t scan_code) {
  const bool wide = width_ >= 2;
  switch (scan_code) {
    case scan::kHome:
      if (wide) edit_pos_ = 1;
      return false;
    case scan::kLeft:
      if (wide && edit_pos_ > 1) {
        edit_pos_ -= 1;
        return false;
      }
      if (v_.left_at_start_leaves) SetExit(FieldExit::kPrevious);
      return v_.left_at_start_leaves;
    case scan::kRight:
      if (v_.right_at_end_leaves) {
        if (wide && edit_pos_ < content_length_) {
          edit_pos_ += 1;
          return false;
        }
        SetExit(FieldExit::kNext);
        return true;
      }
      if (wide && edit_pos_ <= content_length_ && edit_pos_ < cells_) edit_pos_ += 1;
      return false;
    case scan::kEnd:
      if (wide) edit_pos_ = content_length_ < cells_ ? content_length_ + 1 : content_length_;
      return false;
    case scan::kIns:
      if (wide) insert_ ? SwitchTypeOver() : SwitchInsertOn();
      return false;
    case scan::kDel:
      if (wide) DeleteAtCursor();
      return false;
    case scan::kUp:
      SetExit(FieldExit::kUp);
      return true;
    case scan::kDown:
      SetExit(FieldExit::kDown);
      return true;
    case scan::kShiftTab:
      SetExit(v_.shift_tab_exit);
      return true;
    case scan::kF10:
      if (request_.restore_colors) RestoreColors();
      return false;
    default:
      return false;
  }
}

bool FieldSession::HandleControl(uint8_t code) {
  switch (code) {
    case keys::kBackspace:
      if (width_ >= 2 && edit_pos_ > 1) {
        edit_pos_ -= 1;
        DeleteAtCursor();
      }
      return false;
    case keys::kTab:
      SetExit(v_.tab_exit);
      return true;
    case keys::kEnter:
      SetExit(FieldExit::kNext);
      return true;
    case keys::kEscape:
      SetExit(FieldExit::kEscape);
      return true;
    case keys::kCtrlD:
      if (v_.clear_and_restore_keys) ClearField();
      return false;
    case keys::kCtrlR:
      if (v_.clear_and_restore_keys) RestoreEntryValue();
      return false;
    default:
      return false;
  }
}

bool FieldSession::HandlePrintable(uint8_t code) {
  if (edit_pos_ > width_) return false;
  if (insert_ && (TrimmedLength() >= width_ ||
                  (v_.insert_refused_at_content_length && content_length_ >= width_)))
    return false;
  uint8_t c = code;
  if (request_.options.upper_case) c = UpperAscii(c);
  if (request_.options.no_spaces && c == ' ') return false;
  if (request_.options.letters_or_period && !(c >= 'A' && c <= 'Z') && c != '.') return false;

  if (width_ == 1) {
    c = UpperAscii(c);
    buffer_.assign(1, static_cast<char>(c));
    if (cells_ > 1) buffer_.resize(static_cast<size_t>(cells_), ' ');
    content_length_ = 1;
    Rewrite(1, 1, attr_);
    SetExit(FieldExit::kNext);
    return true;
  }

  const int old_pos = edit_pos_;
  edit_pos_ += 1;
  if (insert_) {
    content_length_ += 1;
    buffer_.insert(static_cast<size_t>(old_pos - 1), 1, static_cast<char>(c));
    buffer_.pop_back();
    Rewrite(old_pos, content_length_, attr_);
  } else {
    buffer_[static_cast<size_t>(old_pos - 1)] = static_cast<char>(c);
    content_length_ = std::max(content_length_, old_pos);
    Rewrite(old_pos, old_pos, attr_);
  }
  return false;
}

bool FieldSession::HandleMouse(const MouseEvent& mouse) {
  switch (mouse.action) {
    case MouseAction::kWheelUp: SetExit(FieldExit::kUp); return true;
    case MouseAction::kWheelDown: SetExit(FieldExit::kDown); return true;
    case MouseAction::kClick: break;
  }
  const int p = mouse.column - column_ + 1;
  if (mouse.row == row_ && p >= 1 && p <= cells_) {
    // As far as the text goes, as the arrow keys could.
    if (width_ >= 2) edit_pos_ = std::min(p, std::min(content_length_ + 1, cells_));
    return false;
  }
  click_ = mouse;
  SetExit(FieldExit::kClick);
  return true;
}

bool FieldSession::HandleKey(const KeyPress& press) {
  if (press.mouse) return HandleMouse(*press.mouse);
  if (press.empty()) return false;
  if (press.extended()) return HandleExtended(press.raw.scan);
  if (press.raw.code < 32) return HandleControl(press.raw.code);
  return HandlePrintable(press.raw.code);
}

FieldResult FieldSession::Leave() {
  FieldResult result;
  if (v_.trims_value) {
    result.value = Trim(buffer_);
  } else {
    result.value = Content();
  }
  screen_.cursor.visible = false;
  if (v_.resets_cursor_shape) SetBlockShape(false);
  result.exit = exit_.value_or(FieldExit::kNext);
  result.function_key = function_key_;
  result.click = click_;
  if (typed_past_end_ && request_.overflow_applies) {
    result.exit = FieldExit::kFunctionKey;
    result.function_key = scan::kF3;
    result.overflow_f3 = true;
    // The text goes on in the script editor: a blank typed into the last cell
    // is the one between two words and must not be lost.
    result.value = TrimLeft(Content());
  }
  return result;
}

FieldResult FieldSession::Run(KeyWait& keys) {
  screen_.focus = request_.focus.row != 0 ? request_.focus : FocusSpan{row_, column_, column_ + width_ - 1};
  Enter();
  if (!exit_) {
    for (;;) {
      if (v_.typing_past_end_leaves && edit_pos_ > width_) {
        typed_past_end_ = true;
        break;
      }
      PlaceCursor();
      app_.field_cursor.row = screen_.cursor.row;
      app_.field_cursor.column = screen_.cursor.column;
      const KeyPress press = keys.WaitForKey();
      if (request_.function_keys.Takes(press)) {
        SetExit(FieldExit::kFunctionKey);
        function_key_ = press.raw.scan;
        break;
      }
      PlaceCursor();
      const bool done = HandleKey(press);
      PlaceCursor();
      if (done) break;
    }
  }
  return Leave();
}

}  // namespace

FieldResult EditField(AppContext& app, KeyWait& keys, const FieldVariant& variant, InsertMode& insert_mode,
                      const FieldRequest& request) {
  FieldSession session(app, variant, insert_mode, request);
  return session.Run(keys);
}

}  // namespace tarvo
