#include "menuedit/descent.h"

#include "menuedit/delete_choice.h"
#include "menuedit/menu_editor.h"
#include "menuedit/move_choice.h"
#include "scripts/script_editor.h"
#include "shared/yes_no_prompt.h"

namespace tarvo {

void RunFunctionKey(MenuSession& session) {
  MenuEditorState& m = session.m;
  m.subtree_failed = false;
  switch (m.pending_key) {
    case scan::kF3: OpenChoice(session); break;
    case scan::kF7: MoveChoice(session); break;
    case scan::kF9: DeleteChoice(session); break;
    default: break;
  }
  m.key_accepted = false;
  m.pending_key = 0;
}

void OpenChoice(MenuSession& session) {
  MenuEditorState& m = session.m;
  if (m.current().IsMenu()) {
    if (m.menu_level >= 2) {
      session.app.console().Beep();
      return;
    }
    // What lies below is edited from its own file, so this menu is written first;
    // when that fails the descent would lose the changes, so it does not happen.
    if (m.menu_changed) {
      if (!SaveMenu(session)) return;
      m.menu_changed = false;
    }
    m.level_cursor[static_cast<size_t>(m.menu_level)] = IndexOf(m.choice, kTitleColumn);
    m.menu_level += 1;
    return;
  }
  if (m.menu_changed) {
    if (!SaveMenu(session)) return;
    m.menu_changed = false;
  }
  EditScript(session);
}

void SaveMenuPrompt(MenuSession& session) {
  AppContext& app = session.app;
  MenuEditorState& m = session.m;
  TextScreen& screen = app.screen();
  m.leave_level = false;
  if (!m.menu_changed) return;

  const ColorScheme& c = app.colors;
  const int banner = c.Attr(ScreenElement::kBanner);
  screen.SetRectAttr(24, 14, 24, 79, m.hint_dim_attr);
  YesNoPrompt prompt;
  prompt.question = "Save changes ( / )? ";
  prompt.yes_column = 18;
  prompt.no_column = 20;
  prompt.letters_attr = banner;
  prompt.answer_column = 24;
  prompt.answer_attr = PackColor(c.Foreground(ScreenElement::kBanner) + 16, c.Background(ScreenElement::kMenu));
  const KeyPress key = AskYesNo(app, session.keys, prompt);
  app.field_cursor.active = true;

  if (!key.raw.extended() && key.upper == 'Y') {
    EchoAnswer(app, prompt, 'Y', banner);
    app.console().WaitTicks(9);
    if (SaveMenu(session)) {
      m.last_exit = kExitEscape;
      return;
    }
    // Leaving now would drop the changes the user asked to keep.
    screen.FillRect(25, 1, 25, 60, m.menu_attr);
    m.last_exit = kExitNext;
    return;
  }
  EchoAnswer(app, prompt, 'N', banner);
  app.console().WaitTicks(9);
  screen.FillRect(25, 1, 25, 60, m.menu_attr);
  const bool escape = !key.raw.extended() && key.upper == 27;
  m.last_exit = escape ? kExitNext : kExitEscape;
}

}  // namespace tarvo
