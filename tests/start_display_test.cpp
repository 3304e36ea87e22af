// The display start every program shares: which adapters count as monochrome,
// the default colours for them, and when the screen itself starts.
#include "shared/start_display.h"

#include <gtest/gtest.h>

#include "support/headless.h"

namespace tarvo::test {
namespace {

constexpr Program kPrograms[] = {Program::kMenuEditor, Program::kSetup, Program::kShell};

TEST(StartDisplay, OnlyTheTwoMonochromeAdaptersAreMonochromeInEveryProgram) {
  // The EGA and VGA on a monochrome display (4 and 6) count as colour.
  const struct {
    int kind;
    bool mono;
  } kCases[] = {{1, true}, {2, true}, {3, false}, {4, false}, {5, false}, {6, false}, {7, false}};
  for (Program program : kPrograms)
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(ExecutableName(program)) + ", adapter " + std::to_string(c.kind));
      World w({1990, 1, 5, 9, 5, 30, 0}, c.kind);
      AppContext app(w.platform, program);
      StartDisplay(app);
      EXPECT_EQ(app.adapter_kind, c.kind);
      EXPECT_EQ(app.mono_screen, c.mono);
      // The colour defaults give the Banner 15 on 5; the monochrome ones do not.
      const bool colour_banner = app.colors.Foreground(ScreenElement::kBanner) == 15 &&
                                 app.colors.Background(ScreenElement::kBanner) == 5;
      EXPECT_EQ(colour_banner, !c.mono);
    }
}

TEST(StartDisplay, TheEditorsStartABlackScreenTheShellLeavesItForLater) {
  for (Program program : kPrograms) {
    SCOPED_TRACE(std::string(ExecutableName(program)));
    World w;
    w.screen().Set(12, 40, Cell{'x', 0x1F});
    AppContext app(w.platform, program);
    StartDisplay(app);
    const bool shell = program == Program::kShell;
    EXPECT_EQ(w.console.screen_started, !shell);
    const Cell expected = shell ? Cell{'x', 0x1F} : Cell{' ', 0x00};
    EXPECT_EQ(w.screen().At(12, 40), expected);
  }
}

}  // namespace
}  // namespace tarvo::test
