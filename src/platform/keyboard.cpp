#include "platform/keyboard.h"

#include <algorithm>
#include <cstddef>

namespace tarvo {

std::optional<Key> Keyboard::ReadNoWait() {
  if (!queue_.empty()) {
    Key key = queue_.front();
    queue_.pop_front();
    last_paste_ = 0;
    return key;
  }
  auto key = console_.PollKey();
  last_paste_ = key ? console_.LastKeyPaste() : 0;
  return key;
}

void Keyboard::ClearKeyboard() {
  queue_.clear();
  console_.DropTypeAhead();
}

void Keyboard::ClearKeyboardKeepingPaste() {
  queue_.clear();
  console_.DropTypeAheadKeepingPaste();
}

void Keyboard::StuffKeys(const std::deque<Key>& keys) {
  if (keys.empty()) return;
  const size_t taken = std::min(keys.size(), static_cast<size_t>(kKeyboardBufferKeys));
  queue_.assign(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(taken));
}

}  // namespace tarvo
