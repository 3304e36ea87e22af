// The names of the hidden files the programs make beside a menu tree: the
// journal of a change, the files it puts aside or keeps, the one-writer lock,
// the presence mark and the writability probe. Every program looks them up by
// these names; the engine that writes them is src/changes/.
#pragma once

#include <string_view>

namespace tarvo {

inline constexpr std::string_view kTreeChangeJournal = ".tarvo-change";
// A journal the repair would not obey, set aside for the user to look at.
inline constexpr std::string_view kRefusedJournal = ".tarvo-change.refused";
inline constexpr std::string_view kAsidePrefix = ".tarvo-aside-";
// The former contents of the files a change rewrites in place, and its new files not yet in place.
inline constexpr std::string_view kTreeKeepFile = ".tarvo-keep-tree";
inline constexpr std::string_view kNewFilePrefix = ".tarvo-new-";
// Every hidden file of ours starts so: the atomic writes' temporaries too.
inline constexpr std::string_view kTemporaryPrefix = ".tarvo-";
// The writability probe's name (the file layer's Writable).
inline constexpr std::string_view kProbeName = "TARVOPRB.$$$";
// The lock of the one writer, and the mark of each editor that has the tree open.
inline constexpr std::string_view kTreeLockFile = ".tarvo-lock";
inline constexpr std::string_view kTreeOpenFile = ".tarvo-open";
// The directory of the tree's history: the changes made, with the files they replaced.
inline constexpr std::string_view kHistoryDirectory = ".tarvo-history";

// True for kTreeLockFile and kTreeOpenFile: made once and kept, never removed.
bool IsTreeLockName(std::string_view name);

// True for the names our programs create as temporaries: the journal, files put
// aside, the atomic writes' temporary files and the writability probe.
bool IsOwnTemporaryFile(std::string_view name);

}  // namespace tarvo
