// Any bytes from a terminal, cut into reads anywhere: every key that comes out
// is one the programs know, no byte gives more than one key, and a Flush
// leaves nothing waiting.
#include <cstddef>
#include <cstdint>
#include <string_view>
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

// The first byte chooses UTF-8 or a single-byte set, whether mouse reports are
// taken, and where the reads are cut.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Charset charset;
  charset.utf8 = (data[0] & 1) == 0;
  for (int b = 0; b < 256; ++b) charset.single_byte[static_cast<size_t>(b)] = b < 0xA0 && b >= 0x80 ? Charset::kNoCharacter : static_cast<char32_t>(b);
  KeyDecoder decoder({{"\x1bOA", TerminalKey::kUp}, {"\x1b[[A", TerminalKey::kF1}, {"\x1b\t", TerminalKey::kBackTab}},
                     charset);
  decoder.AcceptMouse((data[0] & 2) != 0);
  const size_t cut = 1 + data[0] / 2;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<DecodedKey> keys;
  for (size_t i = 0; i < bytes.size(); i += cut) decoder.Feed(bytes.substr(i, cut), keys);
  decoder.Flush(keys);
  FUZZ_CHECK(!decoder.Incomplete());
  FUZZ_CHECK(keys.size() <= bytes.size());
  for (const DecodedKey& k : keys) {
    if (k.mouse) {
      // A mouse event is no key, and it is on the grid.
      FUZZ_CHECK((data[0] & 2) != 0 && k.key == Key{} && k.paste == 0);
      FUZZ_CHECK(k.mouse->row >= 1 && k.mouse->row <= kScreenRows && k.mouse->column >= 1 &&
                 k.mouse->column <= kScreenColumns);
    } else if (k.key.extended()) {
      FUZZ_CHECK(KnownScan(k.key.scan));
    } else {
      FUZZ_CHECK(k.key.scan == 0 && k.key.code != 0);
    }
  }
  return 0;
}
