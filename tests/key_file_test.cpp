/*
 * Checks the byte form of a key list in both directions: a plain key is its one byte, an extended
 * key a 0 followed by its scan code.
 */
#include "formats/key_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvo {
namespace {

std::vector<Key> Keys(std::deque<Key> keys) { return {keys.begin(), keys.end()}; }

TEST(DecodeKeyBytes, TheTarvoKbdForm) {
  struct Case { const char* what; std::string bytes; std::vector<Key> keys; };
  std::vector<Key> fifteen;
  for (int i = 0; i < 15; ++i) fifteen.push_back(Plain(static_cast<uint8_t>('A' + i)));
  // Strings holding a 0 byte are given their length, as the literal would otherwise end there. The
  // last case's 32 bytes are sixteen pairs, cut to fifteen keys.
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"plain keys", "3D\xAF", {Plain('3'), Plain('D'), Plain(175)}},
      {"extended keys", std::string("\0;x\0\x44", 5), {Extended(59), Plain('x'), Extended(68)}},
      {"a lone 0 at the end is dropped", std::string("ab\0", 3), {Plain('a'), Plain('b')}},
      {"only a lone 0", std::string("\0", 1), {}},
      {"fifteen keys at most", "ABCDEFGHIJKLMNOPQRST", fifteen},
      {"extended keys count as one", std::string("\0;\0;\0;\0;\0;\0;\0;\0;\0;\0;\0;\0;\0;\0;\0;\0;", 32),
       std::vector<Key>(15, Extended(59))},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(DecodeKeyBytes(c.bytes)), c.keys) << c.what;
}

TEST(EncodeKeyBytes, OneByteOrZeroAndScan) {
  EXPECT_EQ(EncodeKeyBytes({Plain('S')}), "S");
  EXPECT_EQ(EncodeKeyBytes({Plain(20)}), "\x14");
  // Scan code 61 is the character '=', so these three keys make four bytes.
  EXPECT_EQ(EncodeKeyBytes({Plain('3'), Extended(61), Plain(175)}), std::string("3\0=\xAF", 4));
  EXPECT_EQ(EncodeKeyBytes({}), "");
}

}  // namespace
}  // namespace tarvo
