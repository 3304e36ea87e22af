#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvo {
namespace {

using K = TerminalKey;

std::vector<Key> Decode(std::vector<TerminalInput> burst) { return DecodeTerminalInput(burst); }

std::vector<TerminalInput> Chars(std::u32string text) {
  std::vector<TerminalInput> burst;
  for (char32_t c : text) burst.push_back(Character(c));
  return burst;
}

TEST(KeyDecoder, NamedKeysBecomeTheirPcKeys) {
  struct Case { TerminalKey key; Key pc; };
  const Case cases[] = {
      {K::kF1, Extended(59)},   {K::kF2, Extended(60)},   {K::kF3, Extended(61)},
      {K::kF4, Extended(62)},   {K::kF5, Extended(63)},   {K::kF6, Extended(64)},
      {K::kF7, Extended(65)},   {K::kF8, Extended(66)},   {K::kF9, Extended(67)},
      {K::kF10, Extended(68)},  {K::kHome, Extended(71)}, {K::kUp, Extended(72)},
      {K::kLeft, Extended(75)}, {K::kRight, Extended(77)}, {K::kEnd, Extended(79)},
      {K::kDown, Extended(80)}, {K::kInsert, Extended(82)}, {K::kDelete, Extended(83)},
      {K::kBackTab, Extended(15)}, {K::kEnter, Plain(13)}, {K::kBackspace, Plain(8)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode({NamedKey(c.key)}), std::vector<Key>{c.pc}) << int(c.key);
  }
  EXPECT_TRUE(Decode({NamedKey(K::kOther)}).empty());
}

TEST(KeyDecoder, CharactersBecomeTheirCodes) {
  struct Case { char32_t c; std::vector<Key> keys; };
  const Case cases[] = {
      {U'\r', {Plain(13)}},   {U'\n', {Plain(13)}},   {127, {Plain(8)}},     {8, {Plain(8)}},
      {U'\t', {Plain(9)}},    {1, {Plain(1)}},        {20, {Plain(20)}},     {26, {Plain(26)}},
      {U'a', {Plain('a')}},   {U'Z', {Plain('Z')}},   {U' ', {Plain(' ')}},  {U'~', {Plain('~')}},
      {U'"', {Plain('"')}},
      {U'é', {Plain(130)}},   {U'Ä', {Plain(142)}},   {U'»', {Plain(175)}},  {U'═', {Plain(205)}},
      {U'ß', {Plain(225)}},   {U'\u00A0', {Plain(255)}},
      {0, {}},                // would read as half an extended key
      {U'€', {}},             // not in the code page
      {U'☺', {}},             // a control picture: not Ctrl+A
      {U'♪', {}},
      {0x85, {}},             // a C1 control character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode({Character(c.c)}), c.keys) << "U+" << std::hex << uint32_t(c.c);
  }
}

TEST(KeyDecoder, EscapeAloneOrTwiceIsEscape) {
  EXPECT_EQ(Decode(Chars(U"\x1b")), std::vector<Key>{Plain(27)});
  EXPECT_EQ(Decode(Chars(U"\x1b\x1b")), (std::vector<Key>{Plain(27), Plain(27)}));
  EXPECT_EQ(Decode({Character(27), NamedKey(K::kUp)}), (std::vector<Key>{Plain(27), Extended(72)}));
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWholly) {
  struct Case { std::u32string burst; std::vector<Key> keys; };
  const Case cases[] = {
      {U"\x1b[6~", {}},                          // Page Down unknown to the description
      {U"\x1b[1;5P", {}},                        // Ctrl+F1 with parameters
      {U"\x1b[200~x", {Plain('x')}},             // what follows the sequence stays
      {U"\x1bOq", {}},                           // keypad in application mode
      {U"\x1bO", {}},                            // cut short at the end of the burst
      {U"\x1b[12", {}},
      {U"\x1bx", {}},                            // Alt+x has no PC key here
      {U"a\x1b[Zb", {Plain('a'), Plain('b')}},
      {U"\x1b\x1b[A", {Plain(27)}},              // Escape, then an unknown sequence
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(Chars(c.burst)), c.keys) << c.burst.size() << " inputs";
  }
}

TEST(KeyDecoder, BurstKeepsOrderOfOrdinaryKeys) {
  std::vector<TerminalInput> burst = Chars(U"ab");
  burst.push_back(NamedKey(K::kF3));
  burst.push_back(Character(U'\r'));
  EXPECT_EQ(Decode(burst), (std::vector<Key>{Plain('a'), Plain('b'), Extended(61), Plain(13)}));
}

TEST(KeyDecoder, NamedKeyInsideASequenceEndsIt) {
  EXPECT_EQ(Decode({Character(27), Character('['), Character('1'), NamedKey(K::kF2)}),
            std::vector<Key>{Extended(60)});
}

}  // namespace
}  // namespace tarvo
