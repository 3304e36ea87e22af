// The PC keyboard buffer: a queue of at most 15 keys in front of the keys typed
// at the terminal. What is left in it goes to the next program through tarvo.kbd
// (formats/key_file.h).
#pragma once

#include <deque>
#include <optional>

#include "platform/console.h"

namespace tarvo {

constexpr int kKeyboardBufferKeys = 15;

class Keyboard {
 public:
  explicit Keyboard(Console& console) : console_(console) {}

  // Queued keys first, then the terminal's keys and mouse events; none when
  // nothing is waiting. Every look of every key wait comes here, nearly always
  // with the queue empty: that way is inline.
  std::optional<InputEvent> ReadInputNoWait() {
    if (!queue_.empty()) return TakeQueued();
    std::optional<InputEvent> event = console_.PollInput();
    last_paste_ = event ? event->paste : 0;
    return event;
  }
  // The same for a reader of keys only: mouse events are passed over.
  std::optional<Key> ReadNoWait();
  // Which paste at the terminal the key read last came in; 0: typed.
  int LastKeyPaste() const { return last_paste_; }
  // Empties the queue and drops terminal keys typed ahead, the rest of a
  // paste included: called as a new question, window or menu level is shown,
  // whose keys must be typed after it appeared (see Console::DropTypeAhead).
  void ClearKeyboard();
  // Replaces the queue by the keys, the first 15 of them; no keys leave it.
  void StuffKeys(const std::deque<Key>& keys);
  const std::deque<Key>& queue() const { return queue_; }

 private:
  InputEvent TakeQueued();

  Console& console_;
  std::deque<Key> queue_;
  int last_paste_ = 0;
};

}  // namespace tarvo
