// The one routine that settles a change's plan (change_plan.h): forward, every
// step made that did not reach the disk and the files put aside removed; or
// back, every step undone, backwards. Used straight after a change's own
// failure and by the repair of a change a kill or a power loss cut short.
//
// It never overwrites what it did not write: a file made since under a name
// the settling needs is in the way and stops it (the file is named), and the
// repair writes a file only under its own name, never through a symbolic link,
// and a file with other names only when it is the one the plan recorded.
#pragma once

#include <string>

#include "changes/change_plan.h"
#include "platform/files/file_system.h"

namespace tarvo {

enum class Direction { kForward, kBack };

// Who settles: the change itself, straight after its failure, whose writes go
// through the user's symbolic links as its own writes went; or a later repair.
enum class Settler { kChange, kRepair };

// A step that could not be done: the file, and whether a file of the name
// needed is in the way (otherwise it is missing, or would not change).
struct Blocked {
  std::string file;
  bool in_the_way = false;
  std::string why;  // what the file is that the repair does not write (RepairWontWrite), else empty
  bool any() const { return !file.empty(); }
};

// Whether the change happened, by the plan's rule: its committed line, or the
// deciding file's contents (the new ones, or any but the former ones: saved
// again since).
Direction Decide(FileSystem& files, const ChangePlan& plan);

// Settles the plan one way; the first step that could not be done, if any. A
// plan decided by a file's contents is undone all or nothing: when a step
// would be blocked, nothing is changed, so that the tree stays as the change
// left it for a later repair.
Blocked Settle(FileSystem& files, const ChangePlan& plan, Direction direction, Settler by);

// After a settling that nothing blocked: the keep file and the journal go,
// once what was done is on disk. False when that could not be done.
bool ForgetPlan(FileSystem& files, const ChangePlan& plan);

// Why a repair's write was not made, after the file's name: " is a symbolic
// link, which ..." for kSymlink and kChanged; "" for any other error.
std::string RepairWontWrite(FileError error);

// The change a plan records as the user is told it: its what line, or "change of <menu>".
std::string WhatOf(const ChangePlan& plan);

// What the repair did with a plan of the running user's own.
struct PlanRepair {
  std::string line;         // to tell the user: "The interrupted move of ... was completed"
  bool unfinished = false;  // a step could not be done, and the journal stays
  std::string in_the_way;   // then: a file made since under a name the repair needs (never removed)
};
// Decides, settles and forgets the plan, as a repair at start does.
PlanRepair RepairPlan(FileSystem& files, const ChangePlan& plan);

}  // namespace tarvo
