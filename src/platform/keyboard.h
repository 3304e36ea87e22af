// The PC keyboard buffer: a queue of at most 15 keys that outlives a program
// change through the file tarvo.kbd, in front of the keys typed at the terminal.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/file_system.h"

namespace tarvo {

constexpr int kKeyboardBufferKeys = 15;
constexpr std::string_view kKeyboardFile = "tarvo.kbd";

// tarvo.kbd bytes <-> keys: an ordinary key is its byte, an extended key a 0
// byte followed by its scan code. At most 15 keys are taken; a 0 byte at the
// very end (a key cut in half) is dropped.
std::deque<Key> DecodeKeyBytes(std::string_view bytes);
std::string EncodeKeyBytes(const std::deque<Key>& keys);

class Keyboard {
 public:
  explicit Keyboard(Console& console) : console_(console) {}

  // Reads tarvo.kbd (when present) into the queue and deletes the file.
  void LoadQueueFile(FileSystem& files);
  // Queued keys first, then the terminal's; none when no key is waiting.
  std::optional<Key> ReadNoWait();
  // Which paste at the terminal the key ReadNoWait gave last came in; 0: typed.
  int LastKeyPaste() const { return last_paste_; }
  // Empties the queue and drops terminal keys typed ahead, the rest of a
  // paste included.
  void ClearKeyboard();
  // The same, but the rest of a paste stays to be typed.
  void ClearKeyboardKeepingPaste();
  // Replaces the queue by the keys of the text; an empty text leaves it.
  void StuffKeys(std::string_view text);
  const std::deque<Key>& queue() const { return queue_; }

 private:
  Console& console_;
  std::deque<Key> queue_;
  int last_paste_ = 0;
};

}  // namespace tarvo
