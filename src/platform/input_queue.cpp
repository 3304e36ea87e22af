#include "platform/input_queue.h"

namespace tarvo {

bool CollapsesWhenRepeated(const Key& key) {
  if (!key.extended()) return false;
  const uint8_t s = key.scan;
  const bool cursor = s == scan::kHome || s == scan::kUp || s == scan::kLeft || s == scan::kRight ||
                      s == scan::kEnd || s == scan::kDown;
  return cursor || (s >= scan::kF1 && s <= scan::kF10);
}

std::optional<InputEvent> InputQueue::Next() {
  if (events_.empty()) return std::nullopt;
  const InputEvent event = events_.front();
  events_.pop_front();
  if (!event.mouse && event.paste == 0 && CollapsesWhenRepeated(event.key)) {
    while (!events_.empty() && events_.front() == event) events_.pop_front();
  }
  return event;
}

void InputQueue::Drop(bool keep_paste) {
  if (!keep_paste) {
    events_.clear();
    return;
  }
  std::erase_if(events_, [](const InputEvent& event) { return event.paste == 0; });
}

}  // namespace tarvo
