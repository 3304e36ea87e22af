// One run of the program setup: the shared context, the setup screen's state,
// the pop-up window state and the key wait, held together and passed explicitly.
#pragma once

#include "formats/file_snapshot.h"
#include "platform/keys.h"
#include "setup/setup_fields.h"
#include "shared/app_context.h"
#include "shared/field_editor.h"
#include "shared/key_wait.h"
#include "shared/popup.h"

namespace tarvo {

// The two rows below the setup's fields: its key line ("Press: Esc to
// Exit/Save  F1 for Help  F10 to Restore Original Colors") and the row of its
// Yes/No questions, which a question saves and puts back together.
inline constexpr int kSetupKeyRow = 22;
inline constexpr int kSetupQuestionRow = 23;
// "/Save" on the key line, brightened once a value has changed.
inline constexpr int kSaveHintFirst = 22, kSaveHintLast = 26;

struct SetupState {
  SetupField field = SetupField::kBannerTitle;  // the field under the cursor
  bool changed = false;          // a value was changed
  bool changed_shown = false;    // "/Save" has been brightened
  bool in_prompt = false;        // a Yes/No prompt is open: F1 opens no help
  InsertMode insert_mode = InsertMode::kUndecided;
  ColorScheme original_colors;   // the defaults F10 restores
  bool marker_drawn = false;     // MoveMarker's current mode
  SavedRect prompt_rows;         // the key and question rows under a Yes/No prompt
  FileSnapshot setup_seen;       // tarvo.cfg as read or last written
  std::string start_note;        // row 25: what became of a tarvo.cfg that gave no setup
};

struct SetupSession {
  explicit SetupSession(Platform& platform);
  SetupSession(const SetupSession&) = delete;
  SetupSession& operator=(const SetupSession&) = delete;

  AppContext app;
  SetupState s;
  PopupState popup;
  KeyWait keys;
};


// The Menu Windows pair, the setup window's own colours.
inline int MenuFg(const AppContext& app) { return app.colors.Foreground(ScreenElement::kMenu); }
inline int MenuBg(const AppContext& app) { return app.colors.Background(ScreenElement::kMenu); }
inline int MenuAttr(const AppContext& app) { return app.colors.Attr(ScreenElement::kMenu); }
inline int ErrorAttr(const AppContext& app) { return app.colors.Attr(ScreenElement::kErrorAction); }
// Bright white, or a dimmed grey, on the menu background.
inline int BrightOnMenu(const AppContext& app) { return PackColor(15, MenuBg(app)); }
inline int DimOnMenu(const AppContext& app) { return PackColor(MenuBg(app) == 7 ? 8 : 7, MenuBg(app)); }

}  // namespace tarvo
