// A script file's bytes in the script editor's line table and back.
#pragma once

#include <optional>
#include <string>

#include "formats/menu_file.h"
#include "scripts/script_editor_state.h"

namespace tarvo {

// Fills the table from the choice and the file's bytes (none: no file), as
// LoadScript does: line count, current line, the changed mark, and the lines
// that do not fit into the twenty kept in `overflow`.
void FillScript(ScriptEditorState& script, const MenuChoice& choice, const std::optional<std::string>& file);

// The bytes of the script file: every non-empty line ended by CR LF, then the overflow lines.
std::string PackScript(const ScriptEditorState& script);

}  // namespace tarvo
