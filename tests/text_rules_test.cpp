// Numbers read from setup texts: what the settings hold, typed by a person.
#include "formats/text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarvo
