// `tarvo-tree import`: a tree file checked whole, then written all or nothing.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/posix_directory.h"

namespace tarvo {

struct ImportError {
  int line;  // 0 when the error has no place in the file
  std::string text;
};

struct PlannedFile {
  std::string name;   // as it will be stored
  std::string bytes;
};

struct ImportPlan {
  std::vector<PlannedFile> files;  // the main menu last
  int menus = 0, scripts = 0;
  bool setup = false;
};

// The import stops checking a file once it has found this many errors.
constexpr size_t kMostImportErrors = 1000;
// ... and prints the first of them.
constexpr size_t kImportErrorsShown = 100;
// The largest tree file read: a full tree's export is about a tenth of it.
constexpr size_t kLargestTreeFile = size_t{64} << 20;

// The whole stream when it is at most kLargestTreeFile bytes; none when it is
// longer. A stream that can tell its size (a file) is refused before any of it
// is read; any other (a pipe, a FIFO) is read no further than one chunk past the
// limit.
std::optional<std::string> ReadTreeFile(std::istream& in);

// Reads the whole tree file and checks every value; every error found (at
// most kMostImportErrors), in line order, and no plan when there is any.
std::optional<ImportPlan> PlanImport(std::string_view toml_text, std::vector<ImportError>& errors);

// The tree files already in the directory that an import could replace.
std::vector<std::string> ExistingTreeFiles(const PosixDirectory& dir);

// Writes the plan over the directory's former tree (former: the stored names
// of its tree files, empty for a directory without any), all or nothing, as
// one replace of the whole tree (changes/tree_replace.h): afterwards the tree
// files are exactly the plan's; a former file of the same stored name is
// rewritten in place, keeping all a save keeps, and the former files the plan
// lacks are removed. A failure leaves the directory as it was (or, when even
// putting it back failed, a journal for the next start's repair). False with
// the reason in why; removed: how many former files went.
// One file of a change of the tree: its stored name, its new bytes, and
// whether a file of exactly that name is there now (it is rewritten in place).
struct TreeFileWrite {
  std::string name, bytes;
  bool exists;
};
// Writes and removes the files as one replace of the tree, all or nothing
// (changes/tree_replace.h), under the tree's lock the caller holds. what
// names the change in the reason ("import", "merge"). False with the reason in why.
bool ReplaceTreeFiles(FileSystem& files, const std::vector<TreeFileWrite>& writes,
                      const std::vector<std::string>& removes, std::string_view what, std::string& why);

bool WriteImport(FileSystem& files, const ImportPlan& plan, const std::vector<std::string>& former,
                 std::string& why, int* removed = nullptr);

}  // namespace tarvo
