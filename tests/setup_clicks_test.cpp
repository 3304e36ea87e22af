// Where a click on tarvo2's screen leads, on the cells the screen tests show.
#include "setup/setup_clicks.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

TEST(SetupClicks, LabelsAndBoxesLeadToTheirFields) {
  using F = SetupField;
  struct Case {
    int row, column;
    std::optional<SetupField> field;
  };
  const Case cases[] = {
      {15, 14, F::kBannerForeground},  {15, 47, F::kBannerForeground},  {15, 52, F::kBannerBackground},
      {20, 40, F::kPasswordForeground}, {20, 55, F::kPasswordBackground}, {15, 13, std::nullopt},
      {15, 49, std::nullopt},          {21, 20, std::nullopt},          {1, 40, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetupFieldAt(c.row, c.column), c.field) << c.row << "," << c.column;
  }
  // Every field is reached by a click on the first cell of its label.
  for (const SetupFieldRow& entry : SetupFieldTable())
    EXPECT_EQ(SetupFieldAt(entry.row, entry.label_column), entry.field) << entry.label;
}

}  // namespace
}  // namespace tarvo
