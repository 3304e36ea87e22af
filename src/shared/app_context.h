// What both editors hold for their whole run: the platform, the settings they
// paint with, the clock's last drawn time and the field editor's cursor and mode.
// Where the programs differ, the difference is read from their row in
// the variant table (shared/program_variant.h).
#pragma once

#include <string>

#include "formats/setup_file.h"
#include "platform/platform.h"
#include "shared/program_variant.h"

namespace tarvo {

// Where the field editor left the cursor, so the clock redraw can put it back.
struct FieldCursor {
  bool active = false;  // the clock redraw puts the cursor back at row, column and shows it
  int row = 1;
  int column = 1;
};

// The clock's time and date formats as read from the setup's text, and that
// text: a key's look at the clock reads them again only when the setup's text
// is no longer the text they were read from (see UpdateClock).
struct ClockFormats {
  bool read = false;  // false: never read yet
  std::string time_text, date_text;
  int time_format = 0;       // 1-4 as shown (a screen reader's without seconds); else no time
  int date_format = 0;       // 1-8; else no date (the setup's own date line: 1, the system date)
  bool shown = false;        // the top line shows a time or a date
};

// The insert or type-over mode as the field editor last wrote it.
struct ModeText {
  const char* text = nullptr;
  int row = 0, column = 0, attr = 0;
  bool operator==(const ModeText&) const = default;
};

struct AppContext {
  AppContext(Platform& p, Program prog) : platform(p), program(prog) {}

  TextScreen& screen() { return platform.screen(); }
  Console& console() { return platform.console; }
  Keyboard& keyboard() { return platform.keyboard; }
  FileSystem& files() { return platform.files; }

  const ProgramVariant& variant() const { return Variant(program); }
  // Centring base: a text is centred at (base - length) / 2.
  int CenterBase() const { return variant().center_base; }

  Platform& platform;
  Program program;
  SetupRecord setup;
  ColorScheme colors;
  int adapter_kind = 7;
  bool mono_screen = false;
  std::string last_clock_time;  // the time text last drawn; any text that is not a time forces a redraw
  ClockFormats clock_formats;
  FieldCursor field_cursor;
  RowPainting<ModeText> mode_shown;
};

}  // namespace tarvo
