#include "menuedit/script_session.h"

#include "formats/script_file.h"
#include "menuedit/menu_history.h"
#include "menuedit/menu_saving.h"
#include "menuedit/menu_screen.h"
#include "menuedit/menu_session.h"
#include "platform/dos_names.h"
#include "scripts/script_editor.h"
#include "scripts/script_lines.h"

namespace tarvo {
namespace {

// The menu session as the script editor's host.
class MenuScriptHost final : public ScriptHost {
 public:
  explicit MenuScriptHost(MenuSession& session) : session_(session) {}
  bool LoadScript() override { return tarvo::LoadScript(session_); }
  bool SaveScript() override { return tarvo::SaveScript(session_); }
  void ReturnToMenu(bool row_repaint) override {
    MenuEditorState& m = session_.m;
    // A saved script shows on the choice's row (row 3 + n) in its Kind column.
    if (row_repaint) session_.app.screen().PutText(m.choice + 3, 40, ScriptText(m.menu_level), kKeepColors);
    // Where the menu editor's cursor goes on return.
    if (m.column == kKindColumn)
      m.cursor.index -= 1;
    else if (m.column == kDriveColumn || m.column == kDirectoryColumn)
      m.cursor.index = IndexOf(m.choice, kPasswordColumn);
  }

 private:
  MenuSession& session_;
};

}  // namespace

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
  if (RefusedWhileAnotherChanges(session)) return false;
  // Another program's change to the script is not written over unasked; N goes on editing.
  if (ChangedOnDisk(files, name, session.script.file_seen) && !ConfirmOverwrite(session, name)) return false;
  const std::string bytes = PackScript(session.script);
  HistoryRecord record;
  if (ValidFileName(name))
    record = BeginMenuSave(session, "saved the script of " + ChoiceWords(m, m.choice) + " (" + name + ")",
                           {name, bytes});
  if (!ValidFileName(name) || !record.Save(files, name, bytes)) {
    record.Drop();
    ShowNotice(session, "Unable to save the script " + name + ".", "The script and the menu have not been changed.");
    return false;
  }
  record.Seal();
  session.script.file_seen = SnapshotOfWrite(bytes, kWholeFile);

  MenuChoice& choice = m.current();
  const MenuChoice before = choice;
  SetKind(choice, ChoiceKind::kScript);
  // A script of a choice that already ran one leaves the menu as it is: it is not written again.
  if (choice == before && MenuOnDiskHolds(session)) {
    session.script.row_repaint = true;
    m.menu_changed = false;
    return true;
  }
  if (!SaveMenu(session)) {
    // The menu on disk still holds the program fields; so must the menu in memory.
    choice = before;
    return true;
  }
  session.script.row_repaint = true;
  m.menu_changed = false;
  return true;
}

void EditScript(MenuSession& session) {
  MenuScriptHost host(session);
  ScriptSession script{session.app, session.keys, session.field_mode, session.script, host,
                       session.m.current().title, session.m.menu_attr, session.m.field_attr};
  RunScriptEditor(script);
}

}  // namespace tarvo
