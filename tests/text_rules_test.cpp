// Numbers read from setup texts: what the settings hold, typed by a person;
// the blanks trimmed from what a field was given.
#include "formats/text.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvo {
namespace {

TEST(NumberOfText, ReadsTheLeadingNumberRoundingHalvesToEven) {
  struct Case {
    const char* text;
    long number;
  };
  const Case cases[] = {
      {"", 0},           {"   ", 0},         {"x1", 0},       {"-", 0},          {".", 0},
      {"0", 0},          {"7", 7},           {" 12 ", 12},    {"08", 8},         {"3x", 3},
      {"-4", -4},        {"+5", 5},          {"2.4", 2},      {"2.5", 2},        {"3.5", 4},
      {"-2.5", -2},      {".5", 0},          {"1.", 1},       {"99.99", 100},    {"1 2", 1},
      {"12345678901234567890", 1'234'567'890},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberOfText(c.text), c.number) << '"' << c.text << '"';
}

// Blanks are taken from both ends eight at a time and then one by one: runs
// of every length around eight, on either side or none, and only blanks.
TEST(Trim, TakesTheBlanksAtBothEndsOnly) {
  for (const std::string inner : {"", "a", "a b", "word  with   blanks", "x       y"}) {
    for (size_t before = 0; before <= 17; ++before) {
      for (size_t after = 0; after <= 17; ++after) {
        const std::string text = std::string(before, ' ') + inner + std::string(after, ' ');
        EXPECT_EQ(Trim(text), inner) << '"' << text << '"';
      }
    }
  }
}

}  // namespace
}  // namespace tarvo
