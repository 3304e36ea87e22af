/*
 * Turns the bytes of tarvo.kbd into a queue of keys and back, both ways treating a 0 byte as the
 * sign that a scan code follows.
 */
#include "formats/key_file.h"

#include <cstdint>

namespace tarvo {

std::deque<Key> DecodeKeyBytes(std::string_view bytes) {
  std::deque<Key> keys;
  for (size_t i = 0; i < bytes.size() && keys.size() < kKeyboardBufferKeys; ++i) {
    auto b = static_cast<uint8_t>(bytes[i]);
    if (b != 0) {
      keys.push_back(Plain(b));
    } else if (i + 1 < bytes.size()) {
      // Steps past the scan code, which would otherwise be read again as a key: bytes 0, 59, 65
      // give extended key 59, then plain key 65.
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

}  // namespace tarvo
