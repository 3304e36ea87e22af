// `tarvo-tree export`: the whole tree (menus, scripts and the setup) as one
// TOML text, from which `import` writes the same files byte for byte.
#pragma once

#include <optional>
#include <string>

#include "tree/tree_files.h"

namespace tarvo {

// The format export writes: kinds as words, numbers as numbers. Import also
// reads format 1, which held every field as the bytes of the record.
constexpr int kTreeFormatVersion = 2;
constexpr int kOldestTreeFormat = 1;

struct ExportOptions {
  bool setup = true;  // tarvo.cfg too, when there is one
};

// The TOML text; none, with the name in unreadable, when a file could not be read.
std::optional<std::string> ExportTree(const TreeSnapshot& tree, const ExportOptions& options,
                                      std::string* unreadable = nullptr);

}  // namespace tarvo
