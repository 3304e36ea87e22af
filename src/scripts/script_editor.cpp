#include "scripts/script_editor.h"

namespace tarvo {

void EditScript(MenuSession&) {}
bool ScriptAcceptsKey(MenuSession&, uint8_t) { return false; }

}  // namespace tarvo
