// Where the three programs differ on the screen, one row each. The code that
// draws reads a program's row instead of asking which program it is.
//
// To add a difference: add a member here with a comment saying what it
// decides, give it a value in each row of kProgramVariants (program_variant.cpp)
// and read it through Variant(app.program). To add a program: add it to
// `Program` (shared/program.h) and a row here.
#pragma once

#include "shared/program.h"
#include "formats/setup_file.h"

namespace tarvo {

struct FieldVariant;  // shared/field_editor.h

struct ProgramVariant {
  // CenterColumn's base: a text is centred at (base - length) / 2.
  int center_base;
  // DrawBox style of the help and error windows (1 single line, 2 double).
  int popup_style;
  // The popup's layout line "n m": m, when given, centres the first m lines
  // (the last line is always centred). Without it every line is centred.
  bool popup_headings;
  // The popup's top row: round-half-even((rows - lines) / 2 + offset).
  int popup_rows;
  int popup_row_offset;
  // The colours of the help window's title.
  ScreenElement help_title;
  // A window is not opened within a short time of the last one closing (a
  // held F1 would reopen help as soon as its repeat closed it); each window
  // closes with its kind reset to none.
  bool popup_reopen_guard;
  // The clock is drawn afresh after a window closes.
  bool popup_redraws_clock;
  // The clock's colours, and whether the date beside it is the system date
  // (else the date in the setup's date format, on the frame line).
  ScreenElement clock;
  bool clock_system_date;
  // The row of the Yes/No questions.
  int yes_no_row;
  // The display starts (text mode, the screen blanked) together with the
  // adapter detection. The shell starts it only once its menu is read.
  bool starts_screen_with_display;
  // How the program's field editor behaves (shared/field_editor.h).
  const FieldVariant* fields;
};

const ProgramVariant& Variant(Program program);

// The monochrome rule of every program: adapter kinds 1 and 2 are monochrome;
// every other kind, the EGA and VGA monochrome kinds 4 and 6 included, is colour.
bool IsMonochromeAdapter(int adapter_kind);

}  // namespace tarvo
