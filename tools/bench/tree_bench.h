// The full menu tree on disk, and what loading, saving, moving and deleting in
// it costs through the project's own file code.
#pragma once

#include <string>

namespace bench {

struct TreeFigures {
  int menu_files = 0, script_files = 0;  // of one built tree
  double load_ms = 0;        // read and parse one menu (median)
  double save_ms = 0;        // save one menu of 20 choices (median)
  double count_ms = 0;       // list the sub-tree of a main-menu choice (the delete question's counts)
  double move_ms = 0;        // main-menu choice with 21 menus and 400 scripts to a free letter (median)
  double delete_ms = 0;      // the same choice deleted (median)
  double move_max_ms = 0, delete_max_ms = 0;
  // tarvo-tree on the whole tree (medians): show, check and export into memory,
  // and import of that export into an empty directory, everything synced.
  double show_ms = 0, check_ms = 0, export_ms = 0, import_ms = 0;
  double import_max_ms = 0;
  size_t export_bytes = 0;
};

// runs: each timed operation runs once per freshly built tree.
TreeFigures MeasureTree(const std::string& work_root, int runs);

}  // namespace bench
