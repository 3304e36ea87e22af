// Keys read together act in order, as typed; only a run of one repeated
// cursor or function key is cut to its first key.
#include "platform/input_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvo {
namespace {

// Only the key is given, so the paste number and the mouse part keep their defaults and the queue
// sees plain typed keys.
std::vector<InputEvent> Events(const std::vector<Key>& keys) {
  std::vector<InputEvent> events;
  for (const Key& key : keys) events.push_back(InputEvent{key});
  return events;
}

// Takes until Next() gives nothing, so the queue is left empty and a test can go on using it.
std::vector<InputEvent> Taken(InputQueue& queue) {
  std::vector<InputEvent> taken;
  while (auto event = queue.Next()) taken.push_back(*event);
  return taken;
}

const Key kDown = Extended(scan::kDown), kUp = Extended(scan::kUp), kF9 = Extended(scan::kF9);

TEST(InputQueue, KeysReadTogetherComeInOrderRepeatedCursorAndFunctionKeysAsOne) {
  struct Case {
    const char* what;
    std::vector<Key> read, taken;
  };
  const Key enter = Plain(13), del = Extended(scan::kDel);
  const Case cases[] = {
      {"text", {Plain('a'), Plain('a'), Plain('b'), enter, Plain('c')}, {Plain('a'), Plain('a'), Plain('b'), enter, Plain('c')}},
      {"a held Down", {kDown, kDown, kDown, kDown}, {kDown}},
      {"a held F9", {kF9, kF9}, {kF9}},
      {"runs, not every repeat", {kDown, kDown, kUp, kUp, kDown}, {kDown, kUp, kDown}},
      {"a held Down, then a letter", {kDown, kDown, Plain('x'), kDown}, {kDown, Plain('x'), kDown}},
      {"Enter, Tab, Delete and Backspace edit: all kept", {enter, enter, Plain(9), Plain(9), del, del, Plain(8), Plain(8)},
       {enter, enter, Plain(9), Plain(9), del, del, Plain(8), Plain(8)}},
  };
  for (const Case& c : cases) {
    InputQueue queue;
    // One Add stands for one read. In the case of runs, Down Down Up Up Down gives Down Up Down:
    // the Up ends the first run, so the last Down starts a new one and stays.
    queue.Add(Events(c.read));
    EXPECT_EQ(Taken(queue), Events(c.taken)) << c.what;
  }
}

TEST(InputQueue, PastedKeysAndMouseEventsAreNeverCut) {
  InputQueue queue;
  const InputEvent click{Key{}, 0, MouseEvent{MouseAction::kClick, 3, 4}};
  // The 1 is a paste number. Typed, the two Downs would be cut to one; as pasted keys both must
  // come out, and so must two equal clicks.
  const std::vector<InputEvent> read = {click, click, {kDown, 1}, {kDown, 1}, {Plain('a'), 1}};
  queue.Add(read);
  EXPECT_EQ(Taken(queue), read);
}

TEST(InputQueue, DropLeavesNothingOrOnlyThePaste) {
  InputQueue queue;
  // Typed keys stand before and between the pasted ones, so Drop(true) has to pick them out and
  // keep p and q in order.
  queue.Add({{Plain('y'), 0}, {Plain('p'), 2}, {kDown, 0}, {Plain('q'), 2}});
  queue.Drop(true);
  EXPECT_EQ(Taken(queue), (std::vector<InputEvent>{{Plain('p'), 2}, {Plain('q'), 2}}));
  queue.Add({{Plain('y'), 0}, {Plain('p'), 2}});
  queue.Drop(false);
  EXPECT_TRUE(queue.empty());
  // What was already taken never comes back, and what is added later follows what is left.
  queue.Add({{Plain('p'), 2}, {Plain('q'), 2}, {Plain('y'), 0}});
  EXPECT_EQ(queue.Next(), (InputEvent{Plain('p'), 2}));
  // p is already taken, so only q is left to keep, and r must come after it.
  queue.Drop(true);
  queue.Add({{Plain('r'), 2}});
  EXPECT_EQ(Taken(queue), (std::vector<InputEvent>{{Plain('q'), 2}, {Plain('r'), 2}}));
}

}  // namespace
}  // namespace tarvo
