// Script files <name>.SCR: one DOS command per text line, kept next to the
// menu files; how a script is loaded into the editor's line table, how a first
// script is built from a program choice, and how saving marks the choice.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menuedit/menu_file.h"
#include "scripts/script_editor_state.h"

namespace tarvo {

struct MenuSession;

// "DC.SCR": the sub-file base name of the choice, upper case, and ".SCR".
std::string ScriptFileName(int menu_level, std::string_view menu_name, int choice);

// The lines a program choice gives its first script: "D:", "cd \LOTUS", "LOTUS".
std::vector<std::string> LinesFromChoice(const MenuChoice& choice);

// The text lines of a file as stored: ended by CR LF or by LF alone, the last
// one possibly without an end. The bytes of each line are kept as they are.
std::vector<std::string> SplitTextLines(std::string_view bytes);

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
