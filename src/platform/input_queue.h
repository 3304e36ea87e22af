// Keys and mouse events read from the terminal and not yet taken. Everything
// read is kept in order, as a person typed it; only a run of one repeated
// cursor or function key is cut to its first key. The queue is filled only
// when it is empty and after the screen was presented, so what it holds was
// all typed before the screen showed the effect of any of it: the rest of such
// a run is a held key's repeats piled up, which would run on once the key is
// let go.
#pragma once

#include <optional>
#include <vector>

#include "platform/console.h"

namespace tarvo {

// A key whose repeats are cut to one when they pile up: the cursor keys
// (arrows, Home, End) and F1-F10.
bool CollapsesWhenRepeated(const Key& key);

// Taken from the front by an index into storage that is kept between keys,
// so that a key costs no allocation on its way through.
class InputQueue {
 public:
  void Add(const InputEvent& event) { events_.push_back(event); }
  void Add(const std::vector<InputEvent>& events) { events_.insert(events_.end(), events.begin(), events.end()); }
  // Where a reader appends the events it decodes, after those still waiting:
  // a key goes from the decoder into the queue with no copy between.
  std::vector<InputEvent>& Tail() { return events_; }
  // The first event; a collapsing key takes its run of repeats with it.
  // Asked on every look at the keyboard, mostly of an empty queue: that answer is inline.
  std::optional<InputEvent> Next() {
    if (empty()) return std::nullopt;
    return TakeFirst();
  }
  bool empty() const { return first_ == events_.size(); }
  void Reserve(size_t events) { events_.reserve(events); }
  // Drops everything not yet taken; with keep_paste, pasted keys stay.
  void Drop(bool keep_paste);

 private:
  InputEvent TakeFirst();

  std::vector<InputEvent> events_;
  size_t first_ = 0;  // events_ before it are taken
};

}  // namespace tarvo
