#include "menuedit/delete_choice.h"

#include "menuedit/menu_editor.h"
#include "menuedit/menu_screen.h"
#include "menuedit/subtree.h"
#include "shared/yes_no_prompt.h"

namespace tarvo {
namespace {

std::string Counted(int count, const char* noun) {
  return " " + std::to_string(count) + noun + (count > 1 ? "s" : "");
}

}  // namespace

std::string DeleteQuestion(char letter, int menu_count, int script_count) {
  const std::string choice = std::string("Delete menu choice ") + letter;
  if (menu_count > 0 && script_count > 0)
    return choice + ", its" + Counted(menu_count, " sub-menu") + ", and its" + Counted(script_count, " Script");
  if (menu_count > 0) return choice + " and its" + Counted(menu_count, " sub-menu");
  if (script_count > 0) return std::string("Delete Script menu choice ") + letter;
  return choice;
}

void DeleteChoice(MenuSession& session) {
  AppContext& app = session.app;
  MenuEditorState& m = session.m;
  TextScreen& screen = app.screen();
  const int choice = m.choice;
  const int row = choice + 3;
  MenuChoice& c = m.current();
  const bool has_subtree = HasFilesBelow(KindOf(c));
  const std::string base = SubMenuName(m.menu_level, m.menu_name, choice);

  screen.SetRectAttr(row, 1, row, 80, m.field_attr);
  PaintStatusRegion(screen, hint::kBeforeDelete, m.hint_dim_attr);
  int menu_count = 0, script_count = 0;
  if (has_subtree) {
    const SubtreeFiles tree = ListSubtree(app.files(), base);
    menu_count = KindOf(c) == ChoiceKind::kMenu ? static_cast<int>(tree.menus.size()) : 0;
    script_count = static_cast<int>(tree.scripts.size());
  }
  const std::string question = DeleteQuestion(ChoiceLetter(choice), menu_count, script_count);
  screen.FillRect(25, 1, 25, 79, kKeepColors);
  YesNoPrompt prompt(app);
  prompt.question_column = 65 - static_cast<int>(question.size());
  prompt.question = question + " ( / )?";
  prompt.yes_column = 67;
  prompt.no_column = 69;
  prompt.letters_attr = m.status_attr;
  prompt.answer_column = 73;
  prompt.answer_cell = 'N';
  prompt.answer_attr = PackColor(app.colors.Foreground(ScreenElement::kErrorAction) + 16,
                                 app.colors.Background(ScreenElement::kErrorAction));

  const bool saved_cursor_flag = app.field_cursor.active;
  const KeyPress key = AskYesNo(app, session.keys, prompt);
  app.field_cursor.active = false;  // no field is edited until the question is done with
  const bool yes = key.raw.extended() ? key.raw.scan == scan::kF9 : key.upper == 'Y';

  if (yes) {
    EchoAnswer(app, prompt, 'Y', m.status_attr);
    const SubtreePlan plan = has_subtree ? PlanDeletion(app.files(), base) : SubtreePlan{};
    const MenuChoice deleted = c;
    const bool was_changed = m.menu_changed;
    c = MenuChoice{};
    m.menu_changed = true;
    const std::optional<ChangeNotice> failed =
        CommitTreeChange(session, plan, std::string("deletion of choice ") + ChoiceLetter(choice),
                         std::string("Choice ") + ChoiceLetter(choice) + " was not deleted:",
                         "a file of its sub-menus or scripts could not be deleted.");
    if (failed) {
      c = deleted;
      m.menu_changed = was_changed;
      ShowNotice(session, failed->line1, failed->line2);
    } else {
      m.menu_changed = false;
      screen.FillRect(row, 4, row, 79, m.menu_attr);
      m.cursor_index = IndexOf(choice, kTitleColumn);
    }
  } else {
    EchoAnswer(app, prompt, 'N', m.status_attr);
    app.console().WaitTicks(9);
  }

  app.field_cursor.active = saved_cursor_flag;
  screen.SetRectAttr(row, 1, row, 80, m.menu_attr);
  screen.FillRect(25, 1, 25, 79, m.menu_attr);
}

}  // namespace tarvo
