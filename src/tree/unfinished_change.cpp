#include "tree/unfinished_change.h"

namespace tarvo {

// Until the editor keeps a record of its moves and deletes, there is nothing
// unfinished to find; the temporary files are those of an atomic write and the
// probe of a writable-disk test.
std::optional<std::string> FindUnfinishedTreeChange(FileSystem&) { return std::nullopt; }

std::optional<std::string> RepairUnfinishedTreeChange(FileSystem&) { return std::nullopt; }

bool IsTreeTemporaryFile(std::string_view name) {
  return name.rfind(".tarvo-", 0) == 0 || name == "TARVOPRB.$$$";
}

}  // namespace tarvo
