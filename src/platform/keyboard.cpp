/*
 * Moves keys through the buffer: StuffKeys fills the queue, and ReadInputNoWait drains it through
 * TakeQueued before polling the console.
 */
#include "platform/keyboard.h"

#include <algorithm>
#include <cstddef>

namespace tarvo {

// Needs a non-empty queue, which ReadInputNoWait checks: front() on an empty deque is undefined.
InputEvent Keyboard::TakeQueued() {
  const Key key = queue_.front();
  queue_.pop_front();
  last_paste_ = 0;
  return InputEvent{key};
}

std::optional<Key> Keyboard::ReadNoWait() {
  while (auto event = ReadInputNoWait())
    if (!event->mouse) return event->key;
  return std::nullopt;
}

void Keyboard::ClearKeyboard() {
  queue_.clear();
  console_.DropTypeAhead();
}

void Keyboard::StuffKeys(const std::deque<Key>& keys) {
  if (keys.empty()) return;
  // Given 20 keys, min(20, 15) drops the last five.
  const size_t taken = std::min(keys.size(), static_cast<size_t>(kKeyboardBufferKeys));
  queue_.assign(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(taken));
}

}  // namespace tarvo
