/*
 * Turns a calendar date and time into a millisecond count, so that differences hold across
 * midnight and month ends.
 */
#include "platform/console.h"

#include <chrono>

namespace tarvo {

long long MillisecondsOf(const LocalTime& t) {
  using namespace std::chrono;
  const sys_days day = year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                                      std::chrono::day{static_cast<unsigned>(t.day)}};
  // The local time is counted as if it were UTC.
  const auto moment = day + hours{t.hour} + minutes{t.minute} + seconds{t.second} + milliseconds{t.millisecond};
  return duration_cast<milliseconds>(moment.time_since_epoch()).count();
}

}  // namespace tarvo
