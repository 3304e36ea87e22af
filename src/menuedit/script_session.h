// A choice's script in the menu editor: loaded into the script editor's line
// table, and saved back with the choice marked as a script.
#pragma once

#include <optional>
#include <string>

#include "formats/menu_file.h"
#include "menuedit/script_editor_state.h"

namespace tarvo {

struct MenuSession;

// Fills the table from the choice and the file's bytes (none: no file), as
// LoadScript does: line count, current line, the changed mark, and the lines
// that do not fit into the twenty kept in `overflow`.
void FillScript(ScriptEditorState& script, const MenuChoice& choice, const std::optional<std::string>& file);

// The bytes of the script file: every non-empty line ended by CR LF, then the overflow lines.
std::string PackScript(const ScriptEditorState& script);

// LoadScript for the current choice. False when the file is there but cannot
// be read (after telling the user): the editor must not open over it, since
// saving would replace a script nobody saw.
bool LoadScript(MenuSession& session);

// SaveScript for the current choice. False when the script file could not be
// written: the user has been told, and the choice and the menu file are as they were.
// When the file was written but the menu could not be saved, the choice's
// fields are put back (the script on disk does no harm) and true is returned.
bool SaveScript(MenuSession& session);

}  // namespace tarvo
