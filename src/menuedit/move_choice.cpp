#include "menuedit/move_choice.h"

#include "menuedit/menu_editor.h"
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
  void Echo(int choice) { screen.PutText(25, 62, std::string(1, ChoiceLetter(choice)), m.status_attr); }
};

int StepTarget(const MenuEditorState& m, int target, int step) {
  do {
    target = (target - 1 + step + kChoicesPerMenu) % kChoicesPerMenu + 1;
  } while (target != m.choice && !m.choices[static_cast<size_t>(target - 1)].title.empty());
  return target;
}

// The files of a menu or script choice follow it to its new letter.
bool HasSubtree(const MenuChoice& c) { return HasFilesBelow(KindOf(c)); }

}  // namespace

void MoveChoice(MenuSession& session) {
  AppContext& app = session.app;
  MenuEditorState& m = session.m;
  TextScreen& screen = app.screen();
  const int choice = m.choice;
  const char letter = ChoiceLetter(choice);
  const ColorScheme& colors = app.colors;

  PaintStatusRegion(screen, hint::kBeforeMove, m.hint_dim_attr);
  PaintStatusRegion(screen, hint::kAfterMove, m.hint_dim_attr);
  screen.SetRectAttr(choice + 3, 1, choice + 3, 80, m.field_attr);
  screen.PutText(25, 4,
                 std::string("Enter the letter A-T or \x18 \x19 where you wish move choice ") + letter +
                     ":           ",
                 kKeepColors);
  screen.PutText(25, 62, "\xDB",
                 PackColor(colors.Foreground(ScreenElement::kErrorAction) + 16,
                           colors.Background(ScreenElement::kErrorAction)));

  const bool saved_cursor_flag = app.field_cursor.active;
  app.field_cursor.active = false;
  MoveScreen view{screen, m, screen.ReadScreenText(choice + 3, 5, 75)};
  int target = choice;
  // Listed now, while the user picks the letter: the file layer then knows the
  // directory's names, and the move after the answer costs only its renames.
  if (HasSubtree(m.current())) ListSubtree(app.files(), SubMenuName(m.menu_level, m.menu_name, choice));

  for (bool done = false; !done;) {
    const KeyPress key = session.WaitKey();
    int new_letter = 0;
    if (key.raw.extended()) {
      if (key.raw.scan == scan::kUp || key.raw.scan == scan::kDown) {
        view.BlankRow(target);
        target = StepTarget(m, target, key.raw.scan == scan::kUp ? -1 : 1);
        view.DrawRow(target, m.field_attr);
        view.Echo(target);
        continue;
      }
      if (key.raw.scan != scan::kF7) continue;
      new_letter = target;
    } else if (key.upper == keys::kEnter) {
      new_letter = target;
    } else if (key.upper >= 'A' && key.upper <= 'T') {
      new_letter = key.upper - 'A' + 1;
    } else if (key.upper == keys::kEscape) {
      view.BlankRow(target);
      view.DrawRow(choice, m.field_attr);
      break;
    } else {
      continue;
    }
    view.Echo(new_letter);

    MenuChoice& destination = m.choices[static_cast<size_t>(new_letter - 1)];
    if (new_letter == choice) {
      if (target != choice) view.BlankRow(target);
      view.DrawRow(choice, m.menu_attr);
      break;
    }
    if (!destination.title.empty()) {
      ShowNotice(session, std::string("Menu Choice ") + ChoiceLetter(new_letter) + " is already taken!",
                 "Please select another choice.");
      continue;
    }

    // The move: the files and the menu together, or nothing.
    const MenuChoice moving = m.current();
    const std::string base = SubMenuName(m.menu_level, m.menu_name, choice);
    const char to = ChoiceLetter(new_letter);
    const SubtreePlan plan =
        HasSubtree(moving) ? PlanMove(app.files(), base, static_cast<size_t>(m.menu_level), to) : SubtreePlan{};
    const MenuChoice replaced = destination;
    const bool was_changed = m.menu_changed;
    destination = moving;
    m.current() = MenuChoice{};
    m.menu_changed = true;
    const std::optional<ChangeNotice> failed =
        CommitTreeChange(session, plan, std::string("move of choice ") + letter + " to " + to,
                         std::string("Choice ") + letter + " could not be moved:",
                         "a file of its sub-menus or scripts could not be renamed.");
    if (failed) {
      m.current() = moving;
      destination = replaced;
      m.menu_changed = was_changed;
      view.BlankRow(target);
      view.DrawRow(choice, m.field_attr);
      ShowNotice(session, failed->line1, failed->line2);
      break;
    }
    m.menu_changed = false;
    view.DrawRow(new_letter, m.field_attr);
    if (target != new_letter) view.BlankRow(target);
    m.cursor_index = IndexOf(choice, kTitleColumn);
    screen.SetRectAttr(new_letter + 3, 1, new_letter + 3, 80, m.menu_attr);
    done = true;
  }

  app.field_cursor.active = saved_cursor_flag;
  screen.SetRectAttr(choice + 3, 1, choice + 3, 80, m.menu_attr);
  screen.FillRect(25, 1, 25, 80, m.menu_attr);
}

}  // namespace tarvo
