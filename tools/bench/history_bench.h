// What the tree's history costs: a save of a menu and of a script, and a move
// and a delete of a choice with 21 menus and 400 scripts, each with the
// history on against the same with it off; `log` on a history of 1,000
// entries, and the history's size after 1,000 saves of the main menu.
#pragma once

#include <string>

namespace bench {

struct OnOff {
  double on_ms = 0, off_ms = 0;  // medians
};

struct HistoryFigures {
  OnOff menu_save, script_save, move, remove;
  double seal_ms = 0;  // the idle step that seals a move's or a delete's entry (median), the key waits this long at most
  double spare_ms = 0;  // the idle step that makes the next save's entry ahead (median)
  double log_ms = 0;   // tarvo-tree log of 1,000 entries (median)
  unsigned long long bytes_after_saves = 0;  // the history directory after 1,000 saves of the main menu
  int saves = 0;
};

HistoryFigures MeasureHistory(const std::string& work_root, int runs);

}  // namespace bench
