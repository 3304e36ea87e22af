#include "menuedit/delete_choice.h"

#include "menuedit/menu_history.h"
#include "menuedit/menu_saving.h"
#include "menuedit/menu_screen.h"
#include "menuedit/subtree.h"
#include "shared/yes_no_prompt.h"

namespace tarvo {
namespace {

std::string Counted(int count, const char* noun) {
  return " " + std::to_string(count) + noun + (count > 1 ? "s" : "");
}

// The question, right-aligned before the letters at columns 67 and 69; the
// default answer N blinks in the cell after it. F9 again answers Yes.
YesNoPrompt DeletePrompt(MenuSession& session, const std::string& question) {
  const AppContext& app = session.app;
  YesNoPrompt prompt(app);
  prompt.question_column = 65 - static_cast<int>(question.size());
  prompt.question = question + " ( / )?";
  prompt.yes_column = 67;
  prompt.no_column = 69;
  prompt.letters_attr = session.m.status_attr;
  prompt.answer_column = 73;
  prompt.answer_cell = 'N';
  prompt.answer_attr = PackColor(app.colors.Foreground(ScreenElement::kErrorAction) + kBlinking,
                                 app.colors.Background(ScreenElement::kErrorAction));
  prompt.echo_attr = session.m.status_attr;
  prompt.yes_scan = scan::kF9;
  prompt.hold = AnswerHold::kAfterNo;
  return prompt;
}

// The question for the current choice, its sub-tree counted from the files.
std::string QuestionFor(MenuSession& session, const std::string& base, bool has_subtree) {
  const MenuEditorState& m = session.m;
  int menu_count = 0, script_count = 0;
  if (has_subtree) {
    const SubtreeFiles tree = ListSubtree(session.app.files(), base);
    menu_count = KindOf(m.current()) == ChoiceKind::kMenu ? static_cast<int>(tree.menus.size()) : 0;
    script_count = static_cast<int>(tree.scripts.size());
  }
  return DeleteQuestion(ChoiceLetter(m.choice), menu_count, script_count);
}

// The deletion itself: the choice and its files together, or nothing.
void Delete(MenuSession& session, const std::string& base, bool has_subtree) {
  MenuEditorState& m = session.m;
  const int choice = m.choice;
  const SubtreePlan plan = has_subtree ? PlanDeletion(session.app.files(), base) : SubtreePlan{};
  const std::string letter(1, ChoiceLetter(choice));
  const std::optional<ChangeNotice> failed =
      CommitOrRestore(session, plan,
                      {"deletion of choice " + letter, "Choice " + letter + " was not deleted:",
                       "a file of its sub-menus or scripts could not be deleted.",
                       "deleted " + ChoiceWords(m, choice) + SubtreeWords(plan)},
                      [choice](MenuChoices& choices) { choices[static_cast<size_t>(choice - 1)] = MenuChoice{}; });
  if (failed) {
    ShowNotice(session, *failed);
    return;
  }
  session.app.screen().FillRect(choice + 3, 4, choice + 3, 79, m.menu_attr);
  m.cursor.index = IndexOf(choice, kTitleColumn);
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
  const int row = m.choice + 3;
  const bool has_subtree = HasFilesBelow(KindOf(m.current()));
  const std::string base = SubMenuName(m.menu_level, m.menu_name, m.choice);

  screen.SetRectAttr(row, 1, row, 80, m.field_attr);
  PaintStatusRegion(screen, hint::kBeforeDelete, m.hint_dim_attr);
  const std::string question = QuestionFor(session, base, has_subtree);
  screen.FillRect(kPromptRow, 1, kPromptRow, 79, kKeepColors);
  const bool saved_cursor_flag = app.field_cursor.active;
  const YesNoAnswer answer = AskAndEcho(app, session.keys, DeletePrompt(session, question));
  app.field_cursor.active = false;  // no field is edited until the question is done with
  if (answer.yes) Delete(session, base, has_subtree);

  app.field_cursor.active = saved_cursor_flag;
  screen.SetRectAttr(row, 1, row, 80, m.menu_attr);
  screen.FillRect(kPromptRow, 1, kPromptRow, 79, m.menu_attr);
}

}  // namespace tarvo
