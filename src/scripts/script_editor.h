// The script editor: the full screen on which a program choice's script of up
// to twenty command lines is written.
#pragma once

#include <cstdint>

#include <string_view>

#include "menuedit/menu_session.h"
#include "shared/status_line.h"

namespace tarvo {

inline constexpr std::string_view kScriptKeyLine =
    "   Press:  ESC to Exit/Save    F1 for Help    F7 to Insert    F9 to Delete      ";

// The hints of the script editor's key line, with the blanks that have always
// been painted with them.
namespace script_hint {
inline constexpr StatusRegion kInsert = RegionOf(kScriptKeyLine, "F7 to Insert  ");
inline constexpr StatusRegion kDelete = RegionOf(kScriptKeyLine, "  F9 to Delete");
inline constexpr StatusRegion kInsertAndDelete{kInsert.first, kDelete.last};
// All from "/Save" on, dimmed under the editor's questions.
inline constexpr StatusRegion kAllButExit{RegionOf(kScriptKeyLine, "/Save").first, kScreenColumns - 1};
}  // namespace script_hint

// EditScript: opens, runs and closes the editor for the current choice.
void EditScript(MenuSession& session);
// The script editor's acceptance check for F7 and F9 (the hook of the key wait while it runs).
bool ScriptAcceptsKey(MenuSession& session, uint8_t scan_code);

}  // namespace tarvo
