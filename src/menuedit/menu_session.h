// One run of the menu changes editor: the shared context, the editor's state,
// the script editor's state, the pop-up window state and the key wait, held
// together and passed explicitly.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "changes/history.h"
#include "changes/tree_change.h"
#include "menuedit/menu_editor_state.h"
#include "scripts/script_editor_state.h"
#include "shared/app_context.h"
#include "shared/field_editor.h"
#include "shared/key_wait.h"
#include "shared/popup.h"

namespace tarvo {

struct MenuSession;

// The script editor is open: its key line, not the menu's, is dimmed under a question.
inline bool ScriptEditorOpen(const MenuSession& session);

struct MenuSession {
  explicit MenuSession(Platform& platform);
  MenuSession(const MenuSession&) = delete;
  MenuSession& operator=(const MenuSession&) = delete;

  AppContext app;
  MenuEditorState m;
  ScriptEditorState script;
  PopupState popup;
  InsertMode field_mode = InsertMode::kUndecided;
  // The menu and script editors' key wait. Its hooks (menuedit/menu_editor.cpp):
  // F1 opens the help of the field or question the wait is for, a click on a
  // key's label on the status line is that key, and while no key waits the
  // idle step finishes the last move or delete.
  KeyWait keys;
  // A move or delete that has happened but whose files put aside are still to be
  // removed: done in the key wait's idle steps, once the screen shows the result.
  std::optional<TreeChange> unfinished_change;
  // Its entry in the tree's history, sealed once the change is durable.
  HistoryRecord change_record;
  // The next save's entry, made ahead in an idle step (changes/history.h).
  HistorySpare history_spare;
  // An interrupted change stays unfinished: the tree is shown but nothing is written.
  bool look_only = false;
  // Our temporary files left behind are still to be looked for (after the first screen).
  bool leftovers_to_tidy = false;
  // This program's mark among those that have the tree open.
  std::unique_ptr<FileLock> presence;
};

inline constexpr std::string_view kLookOnlyStatus =
    " Look only: an interrupted change is unfinished; run tarvo-tree check --repair";
inline constexpr std::string_view kLookOnlyLine =
    "These menus are open to look only until the unfinished change is repaired (tarvo-tree check --repair).";

inline bool ScriptEditorOpen(const MenuSession& session) { return session.script.current_line != 0; }

}  // namespace tarvo
