#include "menuedit/script_session.h"

#include "formats/script_file.h"
#include "menuedit/menu_editor.h"
#include "menuedit/menu_session.h"
#include "platform/dos_names.h"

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

bool LoadScript(MenuSession& session) {
  MenuEditorState& m = session.m;
  FileSystem& files = session.app.files();
  const std::string name = ScriptFileName(m.menu_level, m.menu_name, m.choice);
  std::optional<std::string> bytes;
  session.script.file_seen = FileSnapshot{};
  if (ValidFileName(name)) {
    bytes = ReadNoting(files, name, kWholeFile, session.script.file_seen);
    if (session.script.file_seen.present && !bytes) {
      ShowNotice(session, "Unable to read the script " + name + ".", "The script has not been opened.");
      return false;
    }
  }
  FillScript(session.script, m.current(), bytes);
  return true;
}

bool SaveScript(MenuSession& session) {
  MenuEditorState& m = session.m;
  const std::string name = ScriptFileName(m.menu_level, m.menu_name, m.choice);
  FileSystem& files = session.app.files();
  // Another program's change to the script is not written over unasked; N goes on editing.
  if (ChangedOnDisk(files, name, session.script.file_seen) && !ConfirmOverwrite(session, name)) return false;
  const std::string bytes = PackScript(session.script);
  if (!ValidFileName(name) || files.WriteAtomic(name, bytes) != FileError::kNone) {
    ShowNotice(session, "Unable to save the script " + name + ".", "The script and the menu have not been changed.");
    return false;
  }
  session.script.file_seen = SnapshotOfWrite(bytes, kWholeFile);

  MenuChoice& choice = m.current();
  const MenuChoice before = choice;
  SetKind(choice, ChoiceKind::kScript);
  if (!SaveMenu(session)) {
    // The menu on disk still holds the program fields; so must the menu in memory.
    choice = before;
    return true;
  }
  session.script.row_repaint = true;
  m.menu_changed = false;
  return true;
}

}  // namespace tarvo
