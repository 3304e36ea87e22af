// The one-line editor every typed text goes through, working in place on the
// screen over a field the caller has drawn.
//
// How a caller uses it (the menu editor's Command column):
//
//   app.screen().cursor.row = row;            // the cursor stands on the field's first cell
//   app.screen().cursor.column = column;
//   FieldRequest request;
//   request.value = choice.command;
//   request.width = 30;
//   request.attr = field_attr;
//   request.overflow_applies = !choice.title.empty();   // Directory/Command of a titled choice
//   FieldResult result = EditField(app, keys, kMenuEditorFields, insert_mode, request);
//   choice.command = result.value;
//   switch (result.exit) { case FieldExit::kNext: ...; case FieldExit::kFunctionKey: ... }
//
// The program setup passes kSetupFields, its key wait, the insert mode it
// keeps across fields, and `restore_colors` for F10. The option flags live in
// the request, so every call starts with them cleared.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shared/app_context.h"
#include "shared/key_wait.h"

namespace tarvo {

// How a field edit (or a choice toggle) was left.
enum class FieldExit {
  kNext,         // Enter, Tab, Right at the end, the field filled
  kUp,
  kDown,
  kEscape,
  kPrevious,     // Left at the first position, Shift+Tab
  kFunctionKey,  // the screen took a function key (FieldResult::function_key)
  kClick,        // a click outside the field (FieldResult::click): the field is left as Tab leaves it
};

// The function keys the screen takes now, asked before the field opens: one of
// them ends the edit with kFunctionKey; any other function key does nothing.
struct FunctionKeys {
  bool f3 = false, f7 = false, f9 = false;
  bool Takes(uint8_t scan_code) const {
    return (scan_code == scan::kF3 && f3) || (scan_code == scan::kF7 && f7) || (scan_code == scan::kF9 && f9);
  }
  bool Takes(const KeyPress& press) const { return press.extended() && Takes(press.raw.scan); }
};

struct FieldOptions {
  bool upper_case = false;         // a-z stored and shown as capitals
  bool letters_or_period = false;  // only A-Z and "."
  bool no_spaces = false;          // the space is refused
  bool mask_input = false;         // the content is never shown, asterisks instead
};

// The insert mode as the program setup keeps it from field to field.
enum class InsertMode { kUndecided, kOn, kOff };

// Where the two programs' field editors differ; each program's row of the
// variant table (shared/program_variant.h) names its own.
struct FieldVariant {
  bool typing_past_end_leaves;     // width is cells and typing into the last one moves on;
                                   // else width is a maximum and one more cell is shown
  bool insert_at_every_entry;      // else the previous field's mode stays
  int indicator_row, indicator_column;
  const char* insert_indicator;    // 11 characters each
  const char* type_over_indicator;
  int block_last_line_color, block_last_line_mono;  // type-over cursor: scan lines 1 to this
  bool left_at_start_leaves;       // Left on the first cell ends with Previous
  bool right_at_end_leaves;        // Right on or after the last character ends with Next
  FieldExit tab_exit, shift_tab_exit;
  bool clear_and_restore_keys;     // Ctrl-D / Ctrl-R
  bool insert_refused_at_content_length;  // also refuse when the content's length reached the width
  bool trims_value;                // else the content as entered is returned, typed blanks included
  bool resets_cursor_shape;        // at exit, back to the underline
};

extern const FieldVariant kMenuEditorFields;
extern const FieldVariant kSetupFields;

struct FieldRequest {
  std::string value;
  int width = 1;
  int attr = 0x07;  // the colours the field's characters are written in
  FieldOptions options;
  bool overflow_applies = false;  // the Directory or Command column of a choice with a title
  FunctionKeys function_keys;     // none: the program setup's fields
  // The insert or type-over mode is shown; off where the mode's cells hold a
  // line that must stay whole (the menus opened to look only).
  bool shows_mode = true;
  // Program setup, F10: runs the colour restore prompt and returns the new field attribute.
  std::function<int()> restore_colors;
  // What a screen reader is given to say for the field (see FocusSpan); row 0:
  // the field's own cells.
  FocusSpan focus;
};

struct FieldResult {
  std::string value;
  FieldExit exit = FieldExit::kNext;
  uint8_t function_key = 0;  // kFunctionKey: its scan code (scan::kF3, kF7 or kF9)
  bool overflow_f3 = false;  // the F3 came from typing past the end of the field
  MouseEvent click;          // kClick: where
};

// Edits one field over the cells the caller drew. A click in the field puts
// the cursor there; a click elsewhere ends the edit with kClick; the wheel
// ends it as Up and Down do. Keeps app.field_cursor and the grid's cursor (position, visibility,
// shape) and writes the mode indicator.
FieldResult EditField(AppContext& app, KeyWait& keys, const FieldVariant& variant, InsertMode& insert_mode,
                      const FieldRequest& request);

}  // namespace tarvo
