// The names of the keys the three programs act on. An ordinary key arrives as
// its character (Key::code), an extended key as its scan code (Key::scan, the
// `scan::` names beside Key); these are the control characters among the
// ordinary keys, and one number for any key where a single switch must tell
// ordinary and extended keys apart.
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
