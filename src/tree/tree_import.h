// `tarvo-tree import`: a tree file checked whole, then written all or nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix_directory.h"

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

// Reads the whole tree file and checks every value; every error found (at
// most kMostImportErrors), in line order, and no plan when there is any.
std::optional<ImportPlan> PlanImport(std::string_view toml_text, std::vector<ImportError>& errors);

// The tree files already in the directory that an import could replace.
std::vector<std::string> ExistingTreeFiles(const PosixDirectory& dir);

// Writes the plan: every file into a hidden staging directory inside the menu
// directory, everything synced to the disk, then each file renamed into place
// (the main menu last) and the directory synced. A failure before the renames
// leaves the directory as it was; one during them takes back the new files
// already placed. replace: files of the same name are replaced (without it,
// the import stops at such a file). False with the reason in why.
bool WriteImport(PosixDirectory& dir, const ImportPlan& plan, bool replace, std::string& why);

}  // namespace tarvo
