#include "scripts/script_lines.h"

#include "formats/script_file.h"

namespace tarvo {

void FillScript(ScriptEditorState& script, const MenuChoice& choice, const std::optional<std::string>& file) {
  for (std::string& line : script.lines) line.clear();
  script.overflow.clear();

  int n = 0;
  for (std::string& line : LinesFromChoice(choice)) script.line(++n) = std::move(line);
  const int from_choice = n;
  // A file of NUL bytes only (preallocated, or left so by a crash) holds no command.
  if (file && file->find_first_not_of('\0') != std::string::npos) {
    for (const std::string& line : SplitTextLines(*file)) {
      if (n < kScriptLines) {
        script.line(++n) = line;
      } else if (!line.empty()) {
        // A hand-written script may be longer than the editor shows; its tail is kept, not dropped.
        AppendScriptLine(script.overflow, line);
      }
    }
  }
  script.line_count = n;
  // The lines made from the choice exist only in memory: the combined script must be saved to stay.
  if (file && 0 < from_choice && from_choice < n) script.changed = true;
  script.current_line = n;
}

std::string PackScript(const ScriptEditorState& script) {
  std::string bytes;
  for (int k = 1; k <= kScriptLines; ++k) {
    const std::string& line = script.lines[static_cast<size_t>(k)];
    if (!line.empty()) AppendScriptLine(bytes, line);
  }
  return bytes + script.overflow;
}

}  // namespace tarvo
