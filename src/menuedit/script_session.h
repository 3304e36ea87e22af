// A choice's script in the menu editor: loaded into the script editor's line
// table, saved back with the choice marked as a script, and the script editor
// opened on it.
#pragma once

namespace tarvo {

struct MenuSession;

// LoadScript for the current choice. False when the file is there but cannot
// be read (after telling the user): the editor must not open over it, since
// saving would replace a script nobody saw.
bool LoadScript(MenuSession& session);

// SaveScript for the current choice. False when the script file could not be
// written: the user has been told, and the choice and the menu file are as they were.
// When the file was written but the menu could not be saved, the choice's
// fields are put back (the script on disk does no harm) and true is returned.
bool SaveScript(MenuSession& session);

// Opens, runs and closes the script editor for the current choice.
void EditScript(MenuSession& session);

}  // namespace tarvo
