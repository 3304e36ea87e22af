/*
 * Builds the list of file names for the index from the constants of the format headers, so a
 * changed constant carries over, while a new file needs its own entry.
 */
#include "formats/own_names.h"

#include "formats/hand_over.h"
#include "formats/key_file.h"
#include "formats/menu_file.h"
#include "formats/script_file.h"
#include "formats/setup_file.h"
#include "formats/tree_names.h"

namespace tarvo {

IndexScope OwnFileNames() {
  IndexScope scope;
  scope.everything = false;
  // The extensions go in without their dot: ".VAR" becomes "VAR".
  scope.extensions = {std::string(kMenuFileExtension.substr(1)), std::string(kScriptFileExtension.substr(1))};
  scope.names = {std::string(kSetupFileName), std::string(kKeyboardFile), std::string(kHandOverFile),
                 std::string(kShellProgram), std::string(kProbeName)};
  scope.hidden_prefix = std::string(kTemporaryPrefix);
  return scope;
}

}  // namespace tarvo
