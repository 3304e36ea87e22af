// Keys written the way a test script reads: "ab<Left><Enter>" is a, b, the
// Left arrow and Enter. Ordinary keys stand as typed; extended and control keys
// by name in angle brackets: Home End Left Right Up Down Ins Del STab (Shift+Tab)
// F1 F2 F3 F5 F7 F9 F10 BS Tab Enter Esc ^D ^R, and Big (an extended key no
// program knows). An unknown name throws, so a misspelt script fails loudly.
#pragma once

#include <string_view>
#include <vector>

#include "platform/console.h"
#include "support/headless_console.h"

namespace tarvo::test {

std::vector<Key> ParseKeys(std::string_view text);
// Queues the keys on the console's script, in order.
void PressKeys(HeadlessConsole& console, std::string_view text);

}  // namespace tarvo::test
