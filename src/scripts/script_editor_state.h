// What the script editor holds while it is open.
#pragma once

#include <array>
#include <string>

#include "formats/file_snapshot.h"
#include "formats/script_file.h"

namespace tarvo {

constexpr size_t kScriptLineWidth = 70;

struct ScriptEditorState {
  // Lines 1..20, plus the always-empty slot after line 20. A line holds
  // its whole text as loaded, even past the 70 characters the screen shows,
  // so that a line nobody edits goes back to the file as it was.
  std::array<std::string, kScriptLines + 2> lines;
  int line_count = 0;        // lines that hold text
  bool changed = false;      // the script differs from what is on disk
  int current_line = 0;      // the line being edited; 0 while the editor is closed
  bool row_repaint = false;  // saved: the choice's row shows the script mark on return
  // Lines of a hand-written file beyond the twentieth, each ended by CR LF:
  // kept and written back after the editor's lines.
  std::string overflow;
  FileSnapshot file_seen;  // the script file as read or last written

  std::string& line(int n) { return lines[static_cast<size_t>(n)]; }
};

}  // namespace tarvo
