// The full menu tree on disk, and what loading, saving, moving and deleting in
// it costs through the project's own file code.
#pragma once

#include <string>

namespace bench {

// One move or delete of a main-menu choice with 21 menus and 400 scripts, all-or-nothing.
struct ChangeFigures {
  double screen_ms = 0, screen_max_ms = 0;  // from the answer to the result on screen: plan + journal + renames + save
  double finish_ms = 0;                     // after the screen: made durable, what was put aside removed (all steps)
  // Where the answer-to-screen time goes (medians of the parts):
  double list_ms = 0;     // listing the sub-tree (and, for a move, the new letter's leftovers)
  double check_ms = 0;    // asking whether each file that goes is write-protected
  double journal_ms = 0;  // writing and syncing the journal, and syncing the directory
  double rename_ms = 0;   // the renames: put aside (delete) or to the new letter (move)
  double save_ms = 0;     // the menu's save within the change (not waiting for the disk)
  double lock_ms = 0;     // taking the tree's lock (one writer at a time)
};

struct TreeFigures {
  int menu_files = 0, script_files = 0;  // of one built tree
  double load_ms = 0;        // read and parse one menu (median)
  double save_ms = 0;        // save one menu of 20 choices (median)
  double count_ms = 0;       // list the sub-tree of a main-menu choice (the delete question's counts)
  // On a tree just written (its data still in the page cache, not yet on disk),
  // and on a tree synced to disk before the timing.
  ChangeFigures move_fresh, move_synced, delete_fresh, delete_synced;
  // A move of a choice with one file (a script) in a small synced directory,
  // answer to screen, beside the floor of one rename with the syncs it needs
  // to be all or nothing (a small record written and synced, the rename, the
  // directory's sync) in the same directory; medians.
  double one_file_move_ms = 0, one_rename_floor_ms = 0;
  // tarvo-tree on the whole tree (medians): show, check and export into memory,
  // and import of that export into an empty directory, everything synced.
  double show_ms = 0, check_ms = 0, export_ms = 0, import_ms = 0;
  double import_max_ms = 0;
  // import --force of the same export over a whole tree synced to disk: every
  // file rewritten in place, all or nothing (medians and slowest).
  double force_import_ms = 0, force_import_max_ms = 0;
  size_t export_bytes = 0;
};

// runs: each timed operation runs once per freshly built tree.
TreeFigures MeasureTree(const std::string& work_root, int runs);

}  // namespace bench
