// tarvo.kbd: the keyboard buffer a program leaves for the one it starts, so
// that keys outlive a program change.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace tarvo {

constexpr std::string_view kKeyboardFile = "tarvo.kbd";
// Fifteen keys of at most two bytes each: a longer file holds nothing more.
constexpr size_t kLargestKeyFile = 2 * kKeyboardBufferKeys;

// tarvo.kbd bytes <-> keys: an ordinary key is its byte, an extended key a 0
// byte followed by its scan code. At most 15 keys are taken; a 0 byte at the
// very end (a key cut in half) is dropped.
std::deque<Key> DecodeKeyBytes(std::string_view bytes);
std::string EncodeKeyBytes(const std::deque<Key>& keys);

}  // namespace tarvo
