// Any bytes as tarvo.kbd: at most fifteen keys, and the keys written back read
// as the same keys; the buffer stuffed with them holds the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "formats/key_file.h"
#include "support/headless_console.h"
#include "platform/keyboard.h"

using namespace tarvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::deque<Key> keys = DecodeKeyBytes(bytes);
  FUZZ_CHECK(keys.size() <= static_cast<size_t>(kKeyboardBufferKeys));
  FUZZ_CHECK(keys.size() <= size);
  for (const Key& key : keys) FUZZ_CHECK(key.extended() || key.scan == 0);

  const std::string encoded = EncodeKeyBytes(keys);
  FUZZ_CHECK(encoded.size() <= 2 * keys.size());
  FUZZ_CHECK(DecodeKeyBytes(encoded) == keys);
  // The bytes up to the last whole key are what was encoded.
  FUZZ_CHECK(bytes.substr(0, encoded.size()) == encoded);

  HeadlessConsole console;
  Keyboard keyboard(console);
  keyboard.StuffKeys(keys);
  FUZZ_CHECK(keyboard.queue() == keys);
  size_t read = 0;
  while (keyboard.ReadNoWait()) ++read;
  FUZZ_CHECK(read == keys.size());
  return 0;
}
