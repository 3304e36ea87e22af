#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "support/headless.h"

namespace tarvo {
namespace {

std::vector<Key> Drain(Keyboard& keyboard) {
  std::vector<Key> keys;
  while (auto key = keyboard.ReadNoWait()) keys.push_back(*key);
  return keys;
}

std::vector<Key> Keys(std::deque<Key> keys) { return {keys.begin(), keys.end()}; }

TEST(StuffKeys, ReplacesTheBuffer) {
  test::World w;
  Keyboard& kb = w.platform.keyboard;
  kb.StuffKeys(std::string("\0;", 2));
  EXPECT_EQ(Drain(kb), std::vector<Key>{Extended(scan::kF1)});

  kb.StuffKeys("ab");
  EXPECT_EQ(Keys(kb.queue()), (std::vector<Key>{Plain('a'), Plain('b')}));
  kb.StuffKeys("x");
  EXPECT_EQ(Keys(kb.queue()), std::vector<Key>{Plain('x')}) << "two calls leave only the second's keys";
  kb.StuffKeys("");
  EXPECT_EQ(Keys(kb.queue()), std::vector<Key>{Plain('x')}) << "an empty text leaves the buffer";
  kb.StuffKeys(std::string("S\0H\x14", 4));
  EXPECT_EQ(Drain(kb), (std::vector<Key>{Plain('S'), Extended(scan::kUp), Plain(20)}));
}

TEST(DecodeKeyBytes, TheTarvoKbdForm) {
  struct Case { const char* what; std::string bytes; std::vector<Key> keys; };
  std::vector<Key> fifteen;
  for (int i = 0; i < 15; ++i) fifteen.push_back(Plain(static_cast<uint8_t>('A' + i)));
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
  EXPECT_EQ(EncodeKeyBytes({Plain('3'), Extended(61), Plain(175)}), std::string("3\0=\xAF", 4));
  EXPECT_EQ(EncodeKeyBytes({}), "");
}

TEST(LoadQueueFile, ReadsTheKeysAndDeletesTheFile) {
  for (const char* name : {"tarvo.kbd", "TARVO.KBD"}) {
    SCOPED_TRACE(name);
    test::World w;
    w.dir.Write(name, std::string("3C\0;", 4));
    w.platform.keyboard.LoadQueueFile(w.files);
    EXPECT_EQ(w.dir.Files(), std::vector<std::string>{});
    EXPECT_EQ(Drain(w.platform.keyboard), (std::vector<Key>{Plain('3'), Plain('C'), Extended(59)}));
  }
  test::World w;
  w.platform.keyboard.LoadQueueFile(w.files);
  EXPECT_EQ(Drain(w.platform.keyboard), std::vector<Key>{}) << "no file: an empty buffer";
}

TEST(Keyboard, QueuedKeysComeBeforeTerminalKeys) {
  test::World w;
  w.console.Type("z");
  w.console.WaitForInput();  // the z has arrived at the terminal
  w.platform.keyboard.StuffKeys("ab");
  EXPECT_EQ(Drain(w.platform.keyboard), (std::vector<Key>{Plain('a'), Plain('b'), Plain('z')}));
}

TEST(Keyboard, ClearEmptiesTheQueueAndDropsTypeAhead) {
  test::World w;
  w.console.TypeAhead({Plain('1'), Plain('2')});
  w.console.WaitForInput();
  w.platform.keyboard.StuffKeys("ab");
  w.platform.keyboard.ClearKeyboard();
  EXPECT_EQ(Drain(w.platform.keyboard), std::vector<Key>{});
}

}  // namespace
}  // namespace tarvo
