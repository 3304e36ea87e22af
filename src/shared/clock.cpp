#include "shared/clock.h"

#include <array>
#include <cstdio>

#include "formats/text.h"

namespace tarvo {
namespace {

constexpr std::array<std::string_view, 8> kWeekdays = {
    "", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 13> kMonths = {
    "", "January", "February", "March", "April", "May", "June", "July",
    "August", "September", "October", "November", "December"};
constexpr std::array<int, 12> kDaysBeforeMonth = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

std::string TwoDigits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n % 100);
  return buffer;
}

std::string SystemDate(const LocalTime& t) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return buffer;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether text is ClockTimeText(t), compared in place: asked on every pass of
// the key wait, where the second has nearly always not changed.
bool ShowsTime(const std::string& text, const LocalTime& t) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  const auto same = [&text](size_t at, int n) {
    n %= 100;
    return text[at] == '0' + n / 10 && text[at + 1] == '0' + n % 10;
  };
  return same(0, t.hour) && same(3, t.minute) && same(6, t.second);
}

void PutFieldCursorBack(AppContext& app) {
  if (!app.field_cursor.active) return;
  TextScreen& screen = app.screen();
  screen.cursor.row = app.field_cursor.row;
  screen.cursor.column = app.field_cursor.column;
  screen.cursor.visible = true;
}

}  // namespace

// Asked on every pass of the key wait, so built in place: eight characters, no
// formatting call and no allocation.
std::string ClockTimeText(const LocalTime& t) {
  std::string text = "00:00:00";
  const auto put = [&text](size_t at, int n) {
    n %= 100;
    text[at] = static_cast<char>('0' + n / 10);
    text[at + 1] = static_cast<char>('0' + n % 10);
  };
  put(0, t.hour);
  put(3, t.minute);
  put(6, t.second);
  return text;
}

std::string FormatTime(int format, int hour, int minute, int second) {
  if (format < 1 || format > 4) return {};
  std::string hour_text, suffix;
  if (format <= 2) {
    suffix = hour < 12 ? " am" : " pm";
    int h12 = hour % 12 == 0 ? 12 : hour % 12;
    hour_text = std::to_string(h12);
  } else {
    hour_text = TwoDigits(hour);
  }
  std::string text = " " + hour_text + ":" + TwoDigits(minute);
  if (format == 2 || format == 4) text += ":" + TwoDigits(second);
  return text + suffix + " ";
}

std::string FormatDate(int format, const LocalTime& t) {
  if (format < 1 || format > 8) return {};
  const std::string mm = TwoDigits(t.month), dd = TwoDigits(t.day), yyyy = std::to_string(t.year);
  const std::string month_name(t.month >= 1 && t.month <= 12 ? kMonths[static_cast<size_t>(t.month)] : "");
  std::string text;
  switch ((format + 1) / 2) {
    case 1: text = mm + "-" + dd + "-" + yyyy; break;
    case 2: text = dd + "." + mm + "." + yyyy; break;
    case 3: text = month_name + " " + dd + ", " + yyyy; break;
    default: text = dd + " " + month_name + ", " + yyyy; break;
  }
  if (format % 2 == 0) {
    int weekday = WeekdayOf(DateToDayNumber(SystemDate(t)));
    text = std::string(kWeekdays[static_cast<size_t>(weekday)]) + ", " + text;
  }
  return text;
}

long DateToDayNumber(std::string_view text) {
  size_t i = 0;
  auto skip_separator = [&] {
    if (i < text.size() && (text[i] == '-' || text[i] == '/') && i + 1 < text.size() && IsDigit(text[i + 1])) ++i;
  };
  auto read_digits = [&](size_t max) {
    std::string digits;
    while (digits.size() < max && i < text.size() && IsDigit(text[i])) digits.push_back(text[i++]);
    return digits;
  };
  std::string month = read_digits(2);
  skip_separator();
  std::string day = read_digits(2);
  skip_separator();
  std::string year = read_digits(4);
  if (month.size() != 2 || day.size() != 2 || (year.size() != 2 && year.size() != 4)) return kUnreadableDate;
  long m = std::stol(month), d = std::stol(day), y = std::stol(year);
  if (m > 12 || d > 31 || (year.size() == 4 && y < 1900)) return kUnreadableDate;
  long Y = year.size() == 2 ? y : y - 1900;
  long days = (Y - 80) * 365;
  days += Y >= 80 ? (Y - 77) / 4 : (Y - 80) / 4;
  days += kDaysBeforeMonth[static_cast<size_t>(m < 1 ? 0 : m - 1)] + d;
  if (Y % 4 == 0 && m > 2) days += 1;
  return days;
}

int WeekdayOf(long day_number) {
  long r = (day_number + 1) % 7;
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

namespace {

// For a screen reader the top line changes only with the minute: a colon that
// blinks, or seconds, would be read out on every key, or change under review.
int ShownTimeFormat(const AppContext& app, std::string_view setting) {
  const long format = NumberOfText(setting);
  if (format < 1 || format > 4) return 0;
  if (!app.platform.console.Options().screen_reader) return static_cast<int>(format);
  return format == 2 || format == 4 ? static_cast<int>(format) - 1 : static_cast<int>(format);
}

// The setup's own date line shows the system date unless its format is "0".
int ShownDateFormat(const AppContext& app, std::string_view setting) {
  if (app.variant().clock_system_date) return setting != "0" ? 1 : 0;
  const long format = NumberOfText(setting);
  return format >= 1 && format <= 8 ? static_cast<int>(format) : 0;
}

// Compared by hand: the settings are a character or two, and this is asked on every key.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Kept out of the key's way (not inlined into UpdateClock): it copies strings.
[[gnu::noinline]] void ReadFormats(AppContext& app) {
  ClockFormats& f = app.clock_formats;
  const SetupRecord& setup = app.setup;
  f.read = true;
  f.time_text = setup.time_format;
  f.date_text = setup.date_format;
  f.time_format = ShownTimeFormat(app, setup.time_format);
  f.date_format = ShownDateFormat(app, setup.date_format);
  f.shown = f.time_format != 0 || f.date_format != 0;
}

// The formats, read again only when the setup's text of them has changed
// since: whatever changes the setup, the clock follows at its next look.
const ClockFormats& CurrentFormats(AppContext& app) {
  const ClockFormats& f = app.clock_formats;
  const SetupRecord& setup = app.setup;
  if (!f.read || !SameText(f.time_text, setup.time_format) || !SameText(f.date_text, setup.date_format)) ReadFormats(app);
  return f;
}

}  // namespace

namespace {

// Out of line from UpdateClock, which every key wait calls: with no clock
// shown, a key pays for none of the strings made here.
[[gnu::noinline]] Wake RedrawClockWhenDue(AppContext& app, const ClockFormats& formats) {
  const int format = formats.time_format;
  const bool steady = app.console().Options().screen_reader;
  const LocalTime now = app.console().Now();
  if (ShowsTime(app.last_clock_time, now)) return Wake::kKeyOrSecond;
  TextScreen& screen = app.screen();
  if (app.field_cursor.active) screen.cursor.visible = false;

  const ProgramVariant& variant = app.variant();
  const int attr = app.colors.Attr(variant.clock);
  const std::string shown = FormatTime(format, now.hour, now.minute, now.second);
  if (!shown.empty()) {
    screen.PutText(1, 5, shown, attr);
    if ((format == 1 || format == 3) && now.second % 2 == 0 && !steady) {
      const bool one_digit_hour = shown[2] == ':';
      screen.PutText(1, one_digit_hour ? 7 : 8, " ", kKeepColors);
    }
  }

  if (variant.clock_system_date) {
    if (formats.date_format != 0) screen.PutText(1, 64, " " + SystemDate(now) + " ", kKeepColors);
  } else {
    const std::string date = FormatDate(formats.date_format, now);
    if (!date.empty()) {
      const int column = 63 - static_cast<int>(date.size());
      screen.PutText(1, column, Repeat(static_cast<char>(205), 11) + " " + date + " ", kKeepColors);
    }
  }

  app.last_clock_time = ClockTimeText(now);
  PutFieldCursorBack(app);
  return Wake::kKeyOrSecond;
}

}  // namespace

Wake UpdateClock(AppContext& app) {
  const ClockFormats& formats = CurrentFormats(app);
  if (formats.shown) return RedrawClockWhenDue(app, formats);
  // Nothing to show: the time is not even read.
  PutFieldCursorBack(app);
  return Wake::kKeyOnly;
}

}  // namespace tarvo
