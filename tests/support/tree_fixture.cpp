/*
 * Carries out one fixed change to a menu tree, from plan to finish. The plan and the packed menu
 * go into the change, and the optional history record is begun from both before anything is
 * committed.
 */
#include "support/tree_fixture.h"

#include "changes/history.h"
#include "changes/tree_change.h"
#include "menuedit/menu_history.h"
#include "menuedit/subtree.h"

namespace tarvo::test {

MenuChoices OfficeMainMenu() {
  MenuChoices choices;
  // The index is the choice's letter counted from A: 0 is A, 2 is C and 5 is F.
  choices[0].title = "Apps";
  choices[2].title = "Office";
  choices[2].kind = "M";
  return choices;
}

bool MoveOrDeleteChoiceC(FileSystem& files, bool move, bool with_entry) {
  MenuChoices after = OfficeMainMenu();
  // Copied before C is cleared below, or F would receive an empty choice.
  if (move) after[5] = after[2];
  after[2] = MenuChoice{};
  const SubtreePlan plan = move ? PlanMove(files, "C", 0, 'F') : PlanDeletion(files, "C");
  const std::string menu = PackMenuFile(after);
  TreeChange change = MakeTreeChange(files, plan, move ? "move of choice C to F in MAINMENU.VAR"
                                                       : "deletion of choice C in MAINMENU.VAR",
                                     "MAINMENU.VAR", menu);
  HistoryRecord record;
  if (with_entry)
    record = HistoryRecord::Begin(files, "tarvo3", move ? "moved choice C to F" : "deleted choice C",
                                  WithAsides(PlannedChange(plan, "MAINMENU.VAR", menu), change));
  // Commit is handed the menu's saving as a callback and passes it the durability; on failure
  // neither Finish nor Seal runs.
  if (!change.Commit([&](WriteDurability durability) { return SaveMenuFile(files, kMainMenuName, after, durability); }))
    return false;
  record.KeepAsides();
  change.Finish();
  record.Seal();
  return true;
}

}  // namespace tarvo::test
