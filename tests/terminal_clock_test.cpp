// The real terminal console counts the key wait's milliseconds from the
// system's clock and the zone's offset, without the calendar: the count must
// be the one the calendar gives, in zones east and west of Greenwich.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/terminal/terminal_console.h"

namespace tarvo {
namespace {

// Sets TZ for one test and puts the caller's back.
class ZoneForTest {
 public:
  explicit ZoneForTest(const char* zone) {
    if (const char* was = std::getenv("TZ")) was_ = was;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneForTest() {
    if (was_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", was_.c_str(), 1);
    }
    tzset();
  }

 private:
  std::string was_;
};

TEST(TerminalClock, MillisecondsWithoutTheCalendarAreTheCalendarsInEveryZone) {
  const std::string locale = std::setlocale(LC_CTYPE, nullptr);
  for (const char* zone : {"UTC0", "XST-5:30", "YST+7", "ZST-13"}) {
    SCOPED_TRACE(zone);
    const ZoneForTest in_zone(zone);
    auto console = CreateTerminalConsole("clock-test");
    // Read between two counts: the calendar's count lies between them, a few
    // milliseconds apart, wherever the zone is.
    const long long before = console->NowMilliseconds();
    const long long calendar = MillisecondsOf(console->Now());
    const long long after = console->NowMilliseconds();
    EXPECT_LE(before, calendar);
    EXPECT_LE(calendar, after);
    EXPECT_LT(after - before, 1'000);
  }
  std::setlocale(LC_CTYPE, locale.c_str());
}

}  // namespace
}  // namespace tarvo
