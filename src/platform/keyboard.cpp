#include "platform/keyboard.h"

namespace tarvo {

std::deque<Key> DecodeKeyBytes(std::string_view bytes) {
  std::deque<Key> keys;
  for (size_t i = 0; i < bytes.size() && keys.size() < kKeyboardBufferKeys; ++i) {
    auto b = static_cast<uint8_t>(bytes[i]);
    if (b != 0) {
      keys.push_back(Plain(b));
    } else if (i + 1 < bytes.size()) {
      keys.push_back(Extended(static_cast<uint8_t>(bytes[++i])));
    }
  }
  return keys;
}

std::string EncodeKeyBytes(const std::deque<Key>& keys) {
  std::string bytes;
  for (const Key& key : keys) {
    if (key.extended()) {
      bytes.push_back('\0');
      bytes.push_back(static_cast<char>(key.scan));
    } else {
      bytes.push_back(static_cast<char>(key.code));
    }
  }
  return bytes;
}

void Keyboard::LoadQueueFile(FileSystem& files) {
  // Fifteen keys of at most two bytes each.
  if (auto bytes = files.ReadStart(kKeyboardFile, 2 * kKeyboardBufferKeys)) queue_ = DecodeKeyBytes(*bytes);
  files.Delete(kKeyboardFile);
}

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

void Keyboard::StuffKeys(std::string_view text) {
  if (text.empty()) return;
  queue_ = DecodeKeyBytes(text);
}

}  // namespace tarvo
