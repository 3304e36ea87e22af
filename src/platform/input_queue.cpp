/*
 * Hands out events by moving first_ through the storage, which is emptied once the last is taken.
 */
#include "platform/input_queue.h"

namespace tarvo {

bool CollapsesWhenRepeated(const Key& key) {
  if (!key.extended()) return false;
  const uint8_t s = key.scan;
  const bool cursor = s == scan::kHome || s == scan::kUp || s == scan::kLeft || s == scan::kRight ||
                      s == scan::kEnd || s == scan::kDown;
  return cursor || (s >= scan::kF1 && s <= scan::kF10);
}

InputEvent InputQueue::TakeFirst() {
  const InputEvent event = events_[first_++];
  // Up, Up, Down gives Up, then Down; pasted keys and mouse events keep their repeats.
  if (!event.mouse && event.paste == 0 && CollapsesWhenRepeated(event.key)) {
    while (!empty() && events_[first_] == event) ++first_;
  }
  if (empty()) {
    events_.clear();
    first_ = 0;
  }
  return event;
}

void InputQueue::Drop(bool keep_paste) {
  // Taken events go first: with first_ back at 0, a pasted one would be handed out again.
  events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(first_));
  first_ = 0;
  if (!keep_paste) {
    events_.clear();
    return;
  }
  std::erase_if(events_, [](const InputEvent& event) { return event.paste == 0; });
}

}  // namespace tarvo
