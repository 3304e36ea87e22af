/*
 * Pins down a scripted console that lets programs be tested without a terminal. Calls such as
 * Type, TypeAhead, Burst, Pause and Then queue steps, WaitForInput moves on through them, and
 * PollKey or PollInput takes what has arrived. The clock is virtual and follows pauses and ticks,
 * ending the program is an exception, and commands go to a handler the test supplies.
 */
#include "support/headless_console.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

// Zero-padded to milliseconds, so a whole clock reading can be compared as one string.
std::string Clock(HeadlessConsole& c) {
  LocalTime t = c.Now();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.millisecond);
  return buffer;
}

TEST(HeadlessConsole, ExitAndExecThrowProgramEnded) {
  HeadlessConsole c;
  try {
    c.Exit(3, "bye");
    // FAIL also returns from the test, so the Exec half does not run if Exit comes back.
    FAIL() << "Exit returned";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.status, 3);
    EXPECT_EQ(e.exec_path, "");
    EXPECT_EQ(e.message, "bye");
  }
  try {
    c.Exec("/x/TARVO.EXE");
    FAIL() << "Exec returned";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.exec_path, "/x/TARVO.EXE");
  }
}

TEST(HeadlessConsole, TypedKeysArriveOneAtATime) {
  HeadlessConsole c;
  c.Type("ab");
  EXPECT_EQ(c.PollKey(), std::nullopt) << "nothing arrives before the program waits";
  c.WaitForInput();
  EXPECT_EQ(c.PollKey(), Plain('a'));
  EXPECT_EQ(c.PollKey(), std::nullopt);
  c.WaitForInput();
  EXPECT_EQ(c.PollKey(), Plain('b'));
  EXPECT_TRUE(c.ScriptDone());
  // With the script used up, a wait throws instead of blocking the test forever.
  EXPECT_THROW(c.WaitForInput(), ScriptExhausted);
}

TEST(HeadlessConsole, TypeAheadArrivesTogetherAndCanBeDropped) {
  HeadlessConsole c;
  c.TypeAhead({Plain('1'), Extended(scan::kF3)});
  c.Type("z");
  c.WaitForInput();
  EXPECT_EQ(c.PollKey(), Plain('1'));
  EXPECT_EQ(c.PollKey(), Extended(scan::kF3));
  c.TypeAhead({Plain('1'), Plain('2')});
  c.WaitForInput();  // z
  c.WaitForInput();  // nothing new while z waits
  EXPECT_EQ(c.PollKey(), Plain('z'));
  // With z read, this wait brings the second burst, and the drop then discards both of its unread
  // keys.
  c.WaitForInput();
  c.DropTypeAhead();
  EXPECT_EQ(c.PollKey(), std::nullopt);
}

TEST(HeadlessConsole, PauseWakesAtEveryClockSecond) {
  HeadlessConsole c({1990, 1, 5, 9, 5, 30, 400});
  c.Pause(2.0);
  c.Type("k");
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    c.WaitForInput();
    seen.push_back(Clock(c));
  }
  // The pause runs from 30.400 to 32.400: two waits end on the full seconds 31 and 32, the third
  // at the pause's own end. The key k comes only with a fourth.
  EXPECT_EQ(seen, (std::vector<std::string>{"09:05:31.000", "09:05:32.000", "09:05:32.400"}));
  c.WaitForInput();
  EXPECT_EQ(c.PollKey(), Plain('k'));
}

TEST(HeadlessConsole, ForAScreenReaderAPauseIsSleptThrough) {
  // The 7 is the adapter kind, given here to reach the options after it.
  HeadlessConsole c({1990, 1, 5, 9, 5, 30, 400}, 7, ConsoleOptions{true, true});
  c.Pause(2.0);
  c.Type("k");
  c.WaitForInput();
  EXPECT_EQ(Clock(c), "09:05:32.400") << "no wake at each clock second";
  c.WaitForInput();
  EXPECT_EQ(c.PollKey(), Plain('k'));
}

TEST(HeadlessConsole, MouseEventsArriveInTheirBurstAndAreNoKeys) {
  HeadlessConsole c;
  c.Click(3, 4);
  c.Burst({InputEvent{Plain('a')}, InputEvent{Key{}, 0, MouseEvent{MouseAction::kWheelDown, 5, 6}}, InputEvent{Plain('b')}});
  c.WaitForInput();
  EXPECT_EQ(c.PollInput(), (InputEvent{Key{}, 0, MouseEvent{MouseAction::kClick, 3, 4}}));
  // The click was queued on its own, so the burst behind it needs another wait.
  EXPECT_EQ(c.PollInput(), std::nullopt);
  c.WaitForInput();
  EXPECT_EQ(c.PollKey(), Plain('a'));
  EXPECT_EQ(c.PollKey(), Plain('b')) << "a reader of keys passes the wheel over";
}

TEST(HeadlessConsole, ThenRunsWhenTheScriptGetsThere) {
  HeadlessConsole c;
  int ran = 0;
  c.Type("a");
  // Runs during the second wait, ahead of b, without using up a wait of its own.
  c.Then([&] { ++ran; });
  c.Type("b");
  c.WaitForInput();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(c.PollKey(), Plain('a'));
  c.WaitForInput();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(c.PollKey(), Plain('b'));
}

TEST(HeadlessConsole, VirtualTime) {
  HeadlessConsole c({1999, 12, 31, 23, 59, 59, 0});
  c.WaitTicks(0);
  c.WaitTicks(-4);
  EXPECT_EQ(Clock(c), "23:59:59.000");
  // At 18.2 ticks a second, 23:59:59 passes midnight to 00:00:09; a rate of 18.2065 would stop
  // just short, at second 8.
  c.WaitTicks(182);  // ten seconds
  LocalTime t = c.Now();
  EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
            (std::vector<int>{2000, 1, 1, 0, 0, 9}));
  c.SetTime({2024, 2, 29, 12, 0, 0, 0});
  t = c.Now();
  EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour}), (std::vector<int>{2024, 2, 29, 12}));
}

TEST(HeadlessConsole, AdapterKindAndCommands) {
  HeadlessConsole c({1990, 1, 5, 9, 0, 0, 0}, 1);
  EXPECT_EQ(c.DetectAdapter(), 1);
  c.SetAdapterKind(7);
  EXPECT_EQ(c.DetectAdapter(), 7);
  c.command_handler = [](const HeadlessConsole::Command& cmd) { return cmd.command == "fail" ? 2 : 0; };
  const auto line = [](int status) { return "ended with " + std::to_string(status); };
  EXPECT_EQ(c.RunCommand({"fail", "/d", line, {}}), 2);
  EXPECT_EQ(c.RunCommand({"ok", "/d", line, {}}), 0);
  // ASSERT ends the test here on a wrong count, before the indexing below.
  ASSERT_EQ(c.commands.size(), 2u);
  EXPECT_EQ(c.commands[0].directory, "/d");
  // The handler's status 2 went through the line function; status 0 leaves the text empty.
  EXPECT_EQ(c.commands[0].failure_line, "ended with 2");
  EXPECT_EQ(c.commands[1].failure_line, "") << "no line after a success";
}

}  // namespace
}  // namespace tarvo
