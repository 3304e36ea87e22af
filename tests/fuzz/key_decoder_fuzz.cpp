// Any burst of terminal input: every key that comes out is one the programs
// know, and no input gives more than one key.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/key_decoder.h"

using namespace tarvo;

namespace {

bool KnownScan(uint8_t s) {
  return s == scan::kShiftTab || (s >= scan::kF1 && s <= scan::kF10) || s == scan::kHome || s == scan::kUp ||
         s == scan::kLeft || s == scan::kRight || s == scan::kEnd || s == scan::kDown || s == scan::kIns ||
         s == scan::kDel;
}

}  // namespace

// Each input takes 4 bytes: the named key (or a character), then 3 bytes of the character.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kNamedKeys = static_cast<int>(TerminalKey::kOther) + 1;
  std::vector<TerminalInput> burst;
  for (size_t i = 0; i + 4 <= size; i += 4) {
    TerminalInput in;
    in.key = static_cast<TerminalKey>(data[i] % (kNamedKeys + 4) >= kNamedKeys ? 0 : data[i] % (kNamedKeys + 4));
    in.character = static_cast<char32_t>(data[i + 1] | (data[i + 2] << 8) | ((data[i + 3] & 0x1F) << 16));
    burst.push_back(in);
  }
  const std::vector<Key> keys = DecodeTerminalInput(burst);
  FUZZ_CHECK(keys.size() <= burst.size());
  for (const Key& key : keys) {
    if (key.extended()) {
      FUZZ_CHECK(KnownScan(key.scan));
    } else {
      FUZZ_CHECK(key.scan == 0);
    }
  }
  return 0;
}
