// The script editor: the full screen on which a program choice's script of up
// to twenty command lines is written. It opens from the menu editor, which
// gives it the choice's title, its colours and what only it knows how to do:
// load and save the script with its choice, and put its own cursor back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scripts/script_editor_state.h"
#include "shared/app_context.h"
#include "shared/field_editor.h"
#include "shared/key_wait.h"
#include "shared/status_line.h"

namespace tarvo {

inline constexpr std::string_view kScriptKeyLine =
    "   Press:  ESC to Exit/Save    F1 for Help    F7 to Insert    F9 to Delete      ";

// The hints of the script editor's key line, with the blanks that have always
// been painted with them.
namespace script_hint {
inline constexpr StatusRegion kInsert = RegionOf(kScriptKeyLine, "F7 to Insert  ");
inline constexpr StatusRegion kDelete = RegionOf(kScriptKeyLine, "  F9 to Delete");
inline constexpr StatusRegion kInsertAndDelete{kInsert.first, kDelete.last};
// All from "/Save" on, dimmed under the editor's questions.
inline constexpr StatusRegion kAllButExit{RegionOf(kScriptKeyLine, "/Save").first, kScreenColumns - 1};
}  // namespace script_hint

class ScriptHost {
 public:
  // Fills the editor's lines for the choice; false when the script cannot be
  // read (the user has been told), and the editor does not open.
  virtual bool LoadScript() = 0;
  // Writes the script and marks the choice; false keeps the editor open.
  virtual bool SaveScript() = 0;
  // The editor has closed; row_repaint: a save changed the choice's row.
  virtual void ReturnToMenu(bool row_repaint) = 0;

 protected:
  ~ScriptHost() = default;
};

struct ScriptSession {
  AppContext& app;
  KeyWait& keys;
  InsertMode& field_mode;
  ScriptEditorState& script;
  ScriptHost& host;
  std::string title;  // of the choice whose script it is
  int menu_attr;
  int field_attr;
};

// Opens, runs and closes the editor.
void RunScriptEditor(ScriptSession& session);
// F7 (insert a line) while the last line is free and the current one is not
// past the text; F9 (delete it) while the current line is not past the text.
FunctionKeys ScriptFunctionKeys(const ScriptEditorState& script);

}  // namespace tarvo
