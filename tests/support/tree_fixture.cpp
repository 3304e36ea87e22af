#include "support/tree_fixture.h"

#include "changes/tree_change.h"
#include "menuedit/subtree.h"

namespace tarvo::test {

MenuChoices OfficeMainMenu() {
  MenuChoices choices;
  choices[0].title = "Apps";
  choices[2].title = "Office";
  choices[2].kind = "M";
  return choices;
}

bool MoveOrDeleteChoiceC(FileSystem& files, bool move) {
  MenuChoices after = OfficeMainMenu();
  if (move) after[5] = after[2];
  after[2] = MenuChoice{};
  const SubtreePlan plan = move ? PlanMove(files, "C", 0, 'F') : PlanDeletion(files, "C");
  TreeChange change = MakeTreeChange(files, plan, move ? "move of choice C to F in MAINMENU.VAR"
                                                       : "deletion of choice C in MAINMENU.VAR",
                                     "MAINMENU.VAR", PackMenuFile(after));
  if (!change.Commit([&](WriteDurability durability) { return SaveMenuFile(files, kMainMenuName, after, durability); }))
    return false;
  change.Finish();
  return true;
}

}  // namespace tarvo::test
