#include "formats/tree_names.h"

#include "platform/dos_names.h"

namespace tarvo {

bool IsTreeLockName(std::string_view name) { return name == kTreeLockFile || name == kTreeOpenFile; }

bool IsOwnTemporaryFile(std::string_view name) {
  // A refused journal is kept for the user to look at, not cleaned away.
  if (name.rfind(kRefusedJournal, 0) == 0) return false;
  return (name.size() > kTemporaryPrefix.size() && name.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix) ||
         UpperAscii(name) == kProbeName;
}

}  // namespace tarvo
