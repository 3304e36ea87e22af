/*
 * Parses key scripts in one pass from left to right and hands the resulting keys to a headless
 * console.
 */
#include "support/keys.h"

#include <map>
#include <stdexcept>
#include <string>

namespace tarvo::test {

std::vector<Key> ParseKeys(std::string_view text) {
  // Built once, at the first call; std::less<> lets find take a string_view without making a
  // string of it.
  static const std::map<std::string, Key, std::less<>> kNamed = {
      {"Home", Extended(scan::kHome)},   {"End", Extended(scan::kEnd)},     {"Left", Extended(scan::kLeft)},
      {"Right", Extended(scan::kRight)}, {"Up", Extended(scan::kUp)},       {"Down", Extended(scan::kDown)},
      {"Ins", Extended(scan::kIns)},     {"Del", Extended(scan::kDel)},     {"STab", Extended(scan::kShiftTab)},
      {"F1", Extended(scan::kF1)},       {"F2", Extended(scan::kF2)},       {"F3", Extended(scan::kF3)},
      {"F5", Extended(scan::kF5)},       {"F7", Extended(scan::kF7)},       {"F9", Extended(scan::kF9)},
      {"F10", Extended(scan::kF10)},     {"BS", Plain(8)},                  {"Tab", Plain(9)},
      {"Enter", Plain(13)},              {"Esc", Plain(27)},                {"^D", Plain(4)},
      {"^R", Plain(18)},                 {"Big", Extended(200)},
  };
  std::vector<Key> keys;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      const size_t end = text.find('>', i);
      // A '<' opens a name wherever it stands, so a script cannot type one as an ordinary key.
      if (end == std::string_view::npos) throw std::invalid_argument("unclosed key name in " + std::string(text));
      const auto named = kNamed.find(text.substr(i + 1, end - i - 1));
      if (named == kNamed.end()) throw std::invalid_argument("no key named " + std::string(text.substr(i, end - i + 1)));
      keys.push_back(named->second);
      // Stops on the '>' for the loop to step past: in "<Up>a" end is 3 and the next key is read
      // at 4.
      i = end;
    } else {
      keys.push_back(Plain(static_cast<uint8_t>(text[i])));
    }
  }
  return keys;
}

// The whole text is parsed before the first press, so a script that throws queues nothing.
void PressKeys(HeadlessConsole& console, std::string_view text) {
  for (const Key& key : ParseKeys(text)) console.Press(key);
}

}  // namespace tarvo::test
