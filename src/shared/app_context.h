// What both editors hold for their whole run: the platform, the settings they
// paint with, the clock's last drawn time and the field editor's cursor.
// Where the two programs differ, the difference is read from `program`.
#pragma once

#include <string>

#include "formats/setup_file.h"
#include "platform/platform.h"

namespace tarvo {

enum class Program { kMenuEditor, kSetup };

// Where the field editor left the cursor, so the clock redraw can put it back.
struct FieldCursor {
  bool active = false;  // the clock redraw puts the cursor back at row, column and shows it
  int row = 1;
  int column = 1;
};

struct AppContext {
  AppContext(Platform& p, Program prog) : platform(p), program(prog) {}

  TextScreen& screen() { return platform.screen(); }
  Console& console() { return platform.console; }
  Keyboard& keyboard() { return platform.keyboard; }
  FileSystem& files() { return platform.files; }

  // Centring base: (79 - length) / 2 in the menu editor, (81 - length) / 2 in the setup program.
  int CenterBase() const { return program == Program::kMenuEditor ? 79 : 81; }

  Platform& platform;
  Program program;
  SetupRecord setup;
  ColorScheme colors;
  int adapter_kind = 7;
  bool mono_screen = false;
  std::string last_clock_time;  // the time text last drawn; any text that is not a time forces a redraw
  FieldCursor field_cursor;
};

}  // namespace tarvo
