#include "menuedit/descent.h"

#include "menuedit/menu_saving.h"

#include "menuedit/delete_choice.h"
#include "menuedit/menu_screen.h"
#include "menuedit/move_choice.h"
#include "menuedit/script_session.h"
#include "platform/keys.h"
#include "shared/yes_no_prompt.h"

namespace tarvo {

void RunFunctionKey(MenuSession& session, uint8_t scan_code) {
  switch (scan_code) {
    case scan::kF3:
      // F3 on a choice of no kind yet makes it a program choice, shown at once.
      if (GiveProgramLetter(session.m.current()) && session.m.menu_level < 2)
        session.app.screen().PutText(session.m.choice + 3, 40, "P", kKeepColors);
      OpenChoice(session);
      break;
    case scan::kF7: MoveChoice(session); break;
    case scan::kF9: DeleteChoice(session); break;
    default: break;
  }
}

void OpenChoice(MenuSession& session) {
  MenuEditorState& m = session.m;
  switch (KindOf(m.current())) {
    case ChoiceKind::kMenu:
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
    case ChoiceKind::kProgram:
    case ChoiceKind::kScript:
    case ChoiceKind::kUndecided:  // a command typed past its column's end
      if (m.menu_changed) {
        if (!SaveMenu(session)) return;
        m.menu_changed = false;
      }
      EditScript(session);
      return;
  }
}

bool SaveMenuPrompt(MenuSession& session) {
  AppContext& app = session.app;
  MenuEditorState& m = session.m;
  TextScreen& screen = app.screen();
  if (!m.menu_changed) return true;

  const ColorScheme& c = app.colors;
  const int banner = c.Attr(ScreenElement::kBanner);
  PaintStatusRegion(screen, hint::kAllButExit, m.hint_dim_attr);
  YesNoPrompt prompt(app);
  prompt.question = "Save changes ( / )? ";
  prompt.yes_column = 18;
  prompt.no_column = 20;
  prompt.letters_attr = banner;
  prompt.answer_column = 24;
  prompt.answer_attr = PackColor(c.Foreground(ScreenElement::kBanner) + kBlinking, c.Background(ScreenElement::kMenu));
  prompt.echo_attr = banner;
  const YesNoAnswer answer = AskAndEcho(app, session.keys, prompt);
  app.field_cursor.active = true;
  if (answer.yes && SaveMenu(session)) return true;
  screen.FillRect(kPromptRow, 1, kPromptRow, 60, m.menu_attr);
  // Leaving after a failed save would drop the changes the user asked to keep.
  return !answer.yes && !answer.key.Is(keys::kEscape);
}

}  // namespace tarvo
