/*
 * Plays a scripted user against a virtual clock. The input methods append events to script_, and
 * SleepUntilInput takes them from the front when the program waits: it runs actions, moves the
 * clock through a pause, or puts one burst into available_ for PollInput to read. The clock moves
 * only when told to, so no test really waits. Exit, Exec and a wait on an empty script leave the
 * program by throwing.
 */
#include "support/headless_console.h"

namespace tarvo {

using std::chrono::milliseconds;

HeadlessConsole::HeadlessConsole(LocalTime start, int adapter_kind, ConsoleOptions options)
    : Console(options), adapter_kind_(adapter_kind) {
  SetTime(start);
}

void HeadlessConsole::SetTime(LocalTime t) {
  using namespace std::chrono;
  sys_days day = year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                                std::chrono::day{static_cast<unsigned>(t.day)}};
  now_ = day + hours{t.hour} + minutes{t.minute} + seconds{t.second} + milliseconds{t.millisecond};
}

LocalTime HeadlessConsole::Now() {
  using namespace std::chrono;
  // floor rounds down before 1970 too, so the time of day is never negative.
  auto day = floor<days>(now_);
  year_month_day ymd{day};
  hh_mm_ss<milliseconds> tod{now_ - day};
  return LocalTime{int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())),
                   int(tod.hours().count()), int(tod.minutes().count()), int(tod.seconds().count()),
                   int(tod.subseconds().count())};
}

void HeadlessConsole::Type(std::string_view cp437_keys) {
  // Each key is an event of its own, so the program has to wait again for the next. The cast keeps
  // codes above 127 positive.
  for (char c : cp437_keys) Press(Plain(static_cast<uint8_t>(c)));
}

void HeadlessConsole::Press(Key key) { Burst({InputEvent{key}}); }

void HeadlessConsole::Mouse(MouseEvent event) { Burst({InputEvent{Key{}, 0, event}}); }

void HeadlessConsole::Burst(std::vector<InputEvent> events) {
  script_.push_back(Event{Event::kInput, std::move(events), {}, {}});
}

void HeadlessConsole::TypeAhead(std::vector<Key> keys) {
  std::vector<InputEvent> events;
  for (const Key& key : keys) events.push_back(InputEvent{key});
  Burst(std::move(events));
}

void HeadlessConsole::Paste(std::string_view cp437_text) {
  // Pastes are numbered from 1, which sets their characters apart from other input; a newline
  // arrives as key 13.
  const int paste = ++pastes_;
  std::vector<InputEvent> events;
  for (char c : cp437_text) events.push_back(InputEvent{Plain(c == '\n' ? 13 : static_cast<uint8_t>(c)), paste});
  Burst(std::move(events));
}

void HeadlessConsole::Pause(double seconds) {
  script_.push_back(Event{Event::kPause, {}, milliseconds(static_cast<long>(seconds * 1000)), {}});
}

void HeadlessConsole::Then(std::function<void()> action) {
  script_.push_back(Event{Event::kAction, {}, {}, std::move(action)});
}

void HeadlessConsole::SleepUntilInput(Wake wake, long limit_ms) {
  ++presents;
  // Input already delivered ends the wait without touching the script or the clock.
  if (!available_.empty()) return;
  while (!script_.empty() && script_.front().kind == Event::kAction) {
    // Taken off the script before it runs, so an action that throws is not run a second time.
    auto action = std::move(script_.front().action);
    script_.pop_front();
    action();
  }
  if (script_.empty()) throw ScriptExhausted{};
  Event& event = script_.front();
  if (event.kind == Event::kPause) {
    // Wake at the next clock second when asked to, as the terminal backend does.
    auto into_second = now_.time_since_epoch() % std::chrono::seconds(1);
    // With 2000 ms of pause left at 30.400 s, successive waits step 600, 1000 and 400 ms.
    milliseconds step = std::chrono::seconds(1) - into_second;
    if (step > event.pause || wake == Wake::kKeyOnly || Options().screen_reader) step = event.pause;
    // A time limit, as the terminal backend keeps it (not for a screen reader).
    if (wake == Wake::kKeyOnly && limit_ms >= 0 && !Options().screen_reader)
      step = std::min(step, milliseconds(std::max(limit_ms, 1L)));
    Advance(step);
    event.pause -= step;
    // An unfinished pause stays at the front, and the next wait goes on with it.
    if (event.pause <= milliseconds(0)) script_.pop_front();
    return;
  }
  Advance(milliseconds(50));  // a person's pace between two keys
  // event refers to the front of the script, so its input must be added before the pop.
  available_.Add(event.input);
  script_.pop_front();
}

void HeadlessConsole::WaitTicks(int count) {
  if (count <= 0) return;
  // The clock runs at 18.2 ticks a second, cut to whole milliseconds: 1 tick is 54 ms, 18 are 989.
  Advance(milliseconds(static_cast<long>(count * 1000.0 / 18.2)));
}

void HeadlessConsole::Exit(int status, std::string_view message) {
  throw ProgramEnded{status, "", std::string(message)};
}

void HeadlessConsole::Exec(const std::string& path) { throw ProgramEnded{0, path, ""}; }

int HeadlessConsole::RunCommand(const CommandRun& run) {
  // Stored before the handler runs, so the handler sees its own command as the last in commands.
  commands.push_back({run.command, run.directory, {}, run.own_shell});
  Command& command = commands.back();
  command.status = command_handler ? command_handler(command) : 0;
  if (command.status != 0 && run.failure_line) command.failure_line = run.failure_line(command.status);
  // Events still in the script have not arrived yet and are kept.
  DiscardTypedInput();
  return command.status;
}

}  // namespace tarvo
