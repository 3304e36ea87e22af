/*
 * Checks the order and limits of the keyboard's two sources: a queue filled by StuffKeys and the
 * keys arriving from the terminal. Reads take the queue first and then the terminal, and
 * ClearKeyboard empties both. Scripted terminal keys have to be brought in with WaitForInput
 * before a read that does not wait can see them.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "formats/key_file.h"
#include "support/headless.h"

namespace tarvo {
namespace {

// Reads until nothing is waiting, so both sources are empty afterwards; queue() is used instead
// where the keys must stay.
std::vector<Key> Drain(Keyboard& keyboard) {
  std::vector<Key> keys;
  while (auto key = keyboard.ReadNoWait()) keys.push_back(*key);
  return keys;
}

std::vector<Key> Keys(std::deque<Key> keys) { return {keys.begin(), keys.end()}; }

TEST(StuffKeys, ReplacesTheBuffer) {
  test::World w;
  Keyboard& kb = w.platform.keyboard;
  // The length is given because the text begins with a zero byte, where a plain C string would
  // end. Zero and the byte after it decode to one extended key.
  kb.StuffKeys(DecodeKeyBytes(std::string("\0;", 2)));
  EXPECT_EQ(Drain(kb), std::vector<Key>{Extended(scan::kF1)});

  kb.StuffKeys(DecodeKeyBytes("ab"));
  EXPECT_EQ(Keys(kb.queue()), (std::vector<Key>{Plain('a'), Plain('b')}));
  kb.StuffKeys(DecodeKeyBytes("x"));
  EXPECT_EQ(Keys(kb.queue()), std::vector<Key>{Plain('x')}) << "two calls leave only the second's keys";
  kb.StuffKeys(DecodeKeyBytes(""));
  EXPECT_EQ(Keys(kb.queue()), std::vector<Key>{Plain('x')}) << "an empty text leaves the buffer";
  kb.StuffKeys(DecodeKeyBytes(std::string("S\0H\x14", 4)));
  EXPECT_EQ(Drain(kb), (std::vector<Key>{Plain('S'), Extended(scan::kUp), Plain(20)}));

  // Sixteen keys are offered, and the one over the limit is dropped.
  kb.StuffKeys(std::deque<Key>(16, Plain('k')));
  EXPECT_EQ(Keys(kb.queue()), std::vector<Key>(15, Plain('k'))) << "the buffer holds fifteen keys";
}

TEST(Keyboard, QueuedKeysComeBeforeTerminalKeys) {
  test::World w;
  w.console.Type("z");
  w.console.WaitForInput();  // the z has arrived at the terminal
  w.platform.keyboard.StuffKeys(DecodeKeyBytes("ab"));
  EXPECT_EQ(Drain(w.platform.keyboard), (std::vector<Key>{Plain('a'), Plain('b'), Plain('z')}));
}

TEST(Keyboard, ClearEmptiesTheQueueAndDropsTypeAhead) {
  test::World w;
  w.console.TypeAhead({Plain('1'), Plain('2')});
  w.console.WaitForInput();
  w.platform.keyboard.StuffKeys(DecodeKeyBytes("ab"));
  w.platform.keyboard.ClearKeyboard();
  EXPECT_EQ(Drain(w.platform.keyboard), std::vector<Key>{});
}

}  // namespace
}  // namespace tarvo
