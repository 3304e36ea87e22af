// The names of the keys the three programs act on, beside the scan codes of the
// extended keys (`scan::` in console.h): the control characters among the
// ordinary keys, and one number for any key, for a switch over both kinds.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace tarvo {

namespace keys {
constexpr uint8_t kCtrlD = 4, kBackspace = 8, kTab = 9, kEnter = 13, kCtrlR = 18, kEscape = 27;
}

// One number for any key: an ordinary key is its character, an extended key
// kExtendedKeyBase + its scan code (ExtendedKeyCode), so that no typed character can pass for one.
constexpr int kExtendedKeyBase = 256;
constexpr int ExtendedKeyCode(uint8_t scan_code) { return kExtendedKeyBase + scan_code; }

}  // namespace tarvo
