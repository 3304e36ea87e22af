// The clock and date on the top line, and the date arithmetic behind the weekday.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"
#include "shared/app_context.h"

namespace tarvo {

constexpr long kUnreadableDate = -32768;  // 0x8000

// "hh:mm:ss", 24-hour, two digits each: what the clock compares.
std::string ClockTimeText(const LocalTime& t);
// The time as shown for a format code 1-4, between a leading and a trailing
// blank (" 9:05 am "); empty for 0 and unknown codes.
std::string FormatTime(int format, int hour, int minute, int second);
// The date of the setup program's clock line for a format code 1-8; empty for 0 and unknown codes.
std::string FormatDate(int format, const LocalTime& t);

// Day number of a date written month, day, year ("mm-dd-yyyy", "mm/dd/yy"):
// 1 January 1980 is day 1; kUnreadableDate for a text that is not a date.
long DateToDayNumber(std::string_view text);
// 1 (Sunday) to 7 (Saturday).
int WeekdayOf(long day_number);

// Redraws the time and date on row 1 when the second has changed, and puts the
// field editor's cursor back where it was. Returns what the next wait for a key
// must also wake for: the next second while the top line shows a time or a
// date, nothing else while it shows neither.
Wake UpdateClock(AppContext& app);
// Makes the next UpdateClock redraw.
inline void InvalidateClock(AppContext& app) { app.last_clock_time = "X"; }

}  // namespace tarvo
