#include "menuedit/move_choice.h"

#include "menuedit/menu_history.h"
#include "menuedit/menu_saving.h"

#include "menuedit/menu_screen.h"
#include "menuedit/subtree.h"
#include "platform/keys.h"

namespace tarvo {
namespace {

struct MoveScreen {
  TextScreen& screen;
  const MenuEditorState& m;
  std::string row_text;  // columns 5-79 of the choice's row when the move started

  void DrawRow(int choice, int attr) {
    screen.PutText(choice + 3, 1, std::string(" ") + ChoiceLetter(choice) + ". " + row_text, attr);
  }
  void BlankRow(int choice) {
    screen.FillRect(choice + 3, 5, choice + 3, 80, m.menu_attr);
    screen.SetRectAttr(choice + 3, 1, choice + 3, 4, m.menu_attr);
  }
  void Echo(int choice) { screen.PutText(kPromptRow, 62, std::string(1, ChoiceLetter(choice)), m.status_attr); }
};

int StepTarget(const MenuEditorState& m, int target, int step) {
  do {
    target = (target - 1 + step + kChoicesPerMenu) % kChoicesPerMenu + 1;
  } while (target != m.choice && !m.choices[static_cast<size_t>(target - 1)].title.empty());
  return target;
}

// The files of a menu or script choice follow it to its new letter.
bool HasSubtree(const MenuChoice& c) { return HasFilesBelow(KindOf(c)); }

// One opening of the move: the choice being moved and the row the arrows have reached.
struct Move {
  MenuSession& session;
  MoveScreen view;
  const int choice;
  int target;
};

void ShowMovePrompt(AppContext& app, const MenuEditorState& m) {
  TextScreen& screen = app.screen();
  const ColorScheme& colors = app.colors;
  PaintStatusRegion(screen, hint::kBeforeMove, m.hint_dim_attr);
  PaintStatusRegion(screen, hint::kAfterMove, m.hint_dim_attr);
  screen.SetRectAttr(m.choice + 3, 1, m.choice + 3, 80, m.field_attr);
  screen.PutText(kPromptRow, 4,
                 std::string("Enter the letter A-T or \x18 \x19 where you wish move choice ") +
                     ChoiceLetter(m.choice) + ":           ",
                 kKeepColors);
  screen.PutText(kPromptRow, 62, "\xDB",
                 PackColor(colors.Foreground(ScreenElement::kErrorAction) + kBlinking,
                           colors.Background(ScreenElement::kErrorAction)));
}

// The move to new_letter, the files and the menu together, or nothing. True
// when the move is over (done or failed); false to ask for another letter.
bool MoveTo(Move& move, int new_letter) {
  MenuSession& session = move.session;
  MenuEditorState& m = session.m;
  const int choice = move.choice;
  move.view.Echo(new_letter);
  if (new_letter == choice) {
    if (move.target != choice) move.view.BlankRow(move.target);
    move.view.DrawRow(choice, m.menu_attr);
    return true;
  }
  if (!m.choices[static_cast<size_t>(new_letter - 1)].title.empty()) {
    ShowNotice(session, std::string("Menu Choice ") + ChoiceLetter(new_letter) + " is already taken!",
               "Please select another choice.");
    return false;
  }
  const char letter = ChoiceLetter(choice), to = ChoiceLetter(new_letter);
  const SubtreePlan plan =
      HasSubtree(m.current())
          ? PlanMove(session.app.files(), SubMenuName(m.menu_level, m.menu_name, choice),
                     static_cast<size_t>(m.menu_level), to)
          : SubtreePlan{};
  const std::optional<ChangeNotice> failed = CommitOrRestore(
      session, plan,
      {std::string("move of choice ") + letter + " to " + to, std::string("Choice ") + letter + " could not be moved:",
       "a file of its sub-menus or scripts could not be renamed.",
       "moved " + ChoiceWords(m, choice) + " to " + to + SubtreeWords(plan)},
      [choice, new_letter](MenuChoices& choices) {
        MenuChoice& from = choices[static_cast<size_t>(choice - 1)];
        choices[static_cast<size_t>(new_letter - 1)] = from;
        from = MenuChoice{};
      });
  if (failed) {
    move.view.BlankRow(move.target);
    move.view.DrawRow(choice, m.field_attr);
    ShowNotice(session, *failed);
    return true;
  }
  move.view.DrawRow(new_letter, m.field_attr);
  if (move.target != new_letter) move.view.BlankRow(move.target);
  m.cursor.index = IndexOf(choice, kTitleColumn);
  session.app.screen().SetRectAttr(new_letter + 3, 1, new_letter + 3, 80, m.menu_attr);
  return true;
}

// One key of the move; true when the move is over.
bool MoveKey(Move& move, const KeyPress& key) {
  const MenuEditorState& m = move.session.m;
  if (key.IsExtended(scan::kUp) || key.IsExtended(scan::kDown)) {
    move.view.BlankRow(move.target);
    move.target = StepTarget(m, move.target, key.IsExtended(scan::kUp) ? -1 : 1);
    move.view.DrawRow(move.target, m.field_attr);
    move.view.Echo(move.target);
    return false;
  }
  if (key.IsExtended(scan::kF7) || key.Is(keys::kEnter)) return MoveTo(move, move.target);
  if (key.extended()) return false;
  if (key.upper >= 'A' && key.upper <= 'T') return MoveTo(move, key.upper - 'A' + 1);
  if (key.upper == keys::kEscape) {
    move.view.BlankRow(move.target);
    move.view.DrawRow(move.choice, m.field_attr);
    return true;
  }
  return false;
}

}  // namespace

void MoveChoice(MenuSession& session) {
  AppContext& app = session.app;
  MenuEditorState& m = session.m;
  TextScreen& screen = app.screen();
  const int choice = m.choice;
  ShowMovePrompt(app, m);
  const bool saved_cursor_flag = app.field_cursor.active;
  app.field_cursor.active = false;
  Move move{session, MoveScreen{screen, m, screen.ReadScreenText(choice + 3, 5, 75)}, choice, choice};
  // Listed now, while the user picks the letter: the file layer then knows the
  // directory's names, and the move after the answer costs only its renames.
  if (HasSubtree(m.current())) ListSubtree(app.files(), SubMenuName(m.menu_level, m.menu_name, choice));
  // The answer cell has the focus; a key typed before the question appeared was not for it.
  screen.cursor.row = 25;
  screen.cursor.column = 62;
  app.keyboard().ClearKeyboard();
  while (!MoveKey(move, session.keys.WaitForKey())) {
  }
  app.field_cursor.active = saved_cursor_flag;
  screen.SetRectAttr(choice + 3, 1, choice + 3, 80, m.menu_attr);
  screen.FillRect(kPromptRow, 1, kPromptRow, 80, m.menu_attr);
}

}  // namespace tarvo
