// `tarvo-tree check`: every problem of a tree, one line each with the file and
// what to do; and `--repair`, which fixes only what is safe to fix.
#pragma once

#include <string>
#include <vector>

#include "changes/tree_change.h"
#include "platform/files/file_system.h"
#include "platform/files/posix_directory.h"
#include "tree/tree_files.h"

namespace tarvo {

// A name from the disk as it may be printed: control bytes become "?", so that
// no name can send commands to the terminal.
std::string ShownFileName(std::string_view name);

struct TreeProblem {
  std::string file;
  std::string text;
  // --repair moves the file into lost+found/ (no choice reaches it).
  bool orphan = false;
  // --repair removes it (a temporary file or an import's staging directory).
  bool leftover = false;
  // Worth a look, not wrong: counts for the exit status only with --strict.
  bool warning = false;
  std::string Line() const { return ShownFileName(file) + ": " + text; }
};

// The problems of the snapshot (read with at least kMenusAndSetup), ordered by
// their lines; files is the same directory, for the record of an unfinished
// move or delete.
std::vector<TreeProblem> CheckTree(const TreeSnapshot& tree, FileSystem& files);

// The choices' own problems (the snapshot read with kEverything): a program
// whose Directory does not exist below menu_directory or whose command is
// found neither there nor on search_path (as the shell would run it), a
// password record without a title; and as warnings, shell code in a command
// or script line, two choices of one title in a menu.
std::vector<TreeProblem> CheckChoices(const TreeSnapshot& tree, const std::string& menu_directory,
                                      std::string_view search_path);

// Finishes or undoes an unfinished change, removes leftovers, and moves the
// files no choice reaches into lost+found/. Returns one line per thing done.
// Under the lock of the tree, which the caller holds (else it takes it). While
// a change stays unfinished, or another program holds the lock, it moves and
// removes nothing but what settling the change takes, and says why.
std::vector<std::string> RepairTree(PosixDirectory& dir, FileSystem& files, const TreeLock& lock);

}  // namespace tarvo
