// The key wait under each program's filter: what it lets through, drops, and hands to help or to the screen.
#include "shared/key_wait.h"

#include <gtest/gtest.h>

#include "formats/key_file.h"
#include "formats/setup_file.h"
#include "shared/field_editor.h"
#include "support/headless.h"

namespace tarvo {
namespace {

// One world serves both programs' contexts and waits, so scripted keys and clicks reach whichever
// wait a test calls. The waits are declared last because members are built in declaration order,
// and they need the contexts and the hooks that point at the counters. Those hooks also hold this
// object's address, so a Waits has to stay where it was constructed.
struct Waits {
  Waits()
      : menu_app(world.platform, Program::kMenuEditor),
        setup_app(world.platform, Program::kSetup),
        menu(menu_app, KeyFilter::kMenuEditor, Hooks(menu_help)),
        setup(setup_app, KeyFilter::kSetup, Hooks(setup_help)) {
    // Time format 2 draws a clock like 9:05:33 am, and date format 0 shows no date, so by default
    // only the time makes the top line change.
    for (AppContext* app : {&menu_app, &setup_app}) {
      app->colors = DefaultColors(7);
      app->setup.time_format = "2";
      app->setup.date_format = "0";
    }
  }
  // Help counts its openings; a click on row 25 is F3; the idle step is the test's own.
  KeyWaitHooks Hooks(int& help) {
    // The counter is captured through the reference parameter, so it is the member itself that
    // goes up, long after this call has returned. The idle hook looks at idle_step each time it is
    // called, so a test may set it later; while it is unset the hook answers false, because
    // calling an empty std::function would throw.
    return {.help = [&help] { ++help; },
            .label_key = [](const MouseEvent& click) -> std::optional<Key> {
              if (click.row == 25) return Extended(scan::kF3);
              return std::nullopt;
            },
            .idle_step = [this] { return idle_step && idle_step(); }};
  }
  test::World world;
  AppContext menu_app, setup_app;
  int menu_help = 0, setup_help = 0;
  std::function<bool()> idle_step;
  KeyWait menu;
  KeyWait setup;
};

// Nine keys are scripted and a single wait is made. The first eight have to be swallowed inside
// that one call for q to come out, and ScriptDone shows that they were really read.
TEST(MenuKeyFilter, DropsQuotesEvenFunctionKeysAndHighScans) {
  Waits w;
  for (Key k : {Plain('"'), Extended(scan::kF2), Extended(scan::kF4), Extended(scan::kF6), Extended(scan::kF8),
                Extended(scan::kF10), Extended(128), Extended(200), Plain('q')})
    w.world.console.Press(k);
  const KeyPress press = w.menu.WaitForKey();
  EXPECT_TRUE(press.Is('q'));
  EXPECT_EQ(press.upper, 'Q');
  EXPECT_TRUE(w.world.console.ScriptDone());
}

TEST(MenuKeyFilter, OddFunctionKeysAndArrowsComeOutAsRead) {
  Waits w;
  for (uint8_t s : {scan::kF3, scan::kF5, scan::kF7, scan::kF9, scan::kUp}) w.world.console.PressExtended(s);
  for (uint8_t s : {scan::kF3, scan::kF5, scan::kF7, scan::kF9, scan::kUp}) {
    const KeyPress press = w.menu.WaitForKey();
    EXPECT_TRUE(press.IsExtended(s)) << int{s};
    // An extended key has no character, so there is no upper case form to give.
    EXPECT_EQ(press.upper, 0);
  }
}

TEST(FunctionKeys, TakesOnlyTheExtendedKeysItNames) {
  const FunctionKeys f7_only{.f7 = true};
  EXPECT_TRUE(f7_only.Takes(KeyPress{Extended(scan::kF7)}));
  // The last key is a plain character whose code equals F7's scan number. It must not match, since
  // the number alone does not make a function key.
  for (Key k : {Extended(scan::kF3), Extended(scan::kF9), Extended(scan::kF5), Plain(scan::kF7)})
    EXPECT_FALSE(f7_only.Takes(KeyPress{k})) << int{k.code} << "/" << int{k.scan};
  const FunctionKeys all{.f3 = true, .f7 = true, .f9 = true};
  for (uint8_t s : {scan::kF3, scan::kF7, scan::kF9}) EXPECT_TRUE(all.Takes(s));
  EXPECT_FALSE(all.Takes(scan::kF5));
}

// Under this filter one call covers both keys: F1 bumps the help counter and the same wait then
// returns x.
TEST(MenuKeyFilter, F1OpensHelpAndTheWaitGoesOn) {
  Waits w;
  w.world.console.PressExtended(scan::kF1);
  w.world.console.Type("x");
  const KeyPress press = w.menu.WaitForKey();
  EXPECT_EQ(w.menu_help, 1);
  EXPECT_TRUE(press.Is('x'));
}

// The label hook turns a click into the key it names, under either filter; a
// click it names no key for comes through as the mouse event it is.
TEST(KeyWait, AClickOnAKeysLabelIsThatKey) {
  for (bool menu : {true, false}) {
    SCOPED_TRACE(menu ? "menu editor" : "setup");
    Waits w;
    KeyWait& wait = menu ? w.menu : w.setup;
    w.world.console.Click(25, 10);
    w.world.console.Click(5, 10);
    EXPECT_TRUE(wait.WaitForKey().IsExtended(scan::kF3));
    const KeyPress off_label = wait.WaitForKey();
    EXPECT_TRUE(off_label.Clicked());
    // Empty here means that no key came, not that nothing happened: the click is still carried in
    // mouse, so callers have to look at both.
    EXPECT_TRUE(off_label.empty());
    EXPECT_EQ(off_label.mouse->row, 5);
  }
}

TEST(MenuKeyFilter, KeysTypedAheadComeInOrderAHeldKeysRepeatsAsOne) {
  Waits w;
  // Six keys go in and five waits take them out: a, b, one Down for the two adjacent ones, c, then
  // d.
  w.world.console.TypeAhead({Plain('a'), Plain('b'), Extended(scan::kDown), Extended(scan::kDown), Plain('c')});
  w.world.console.Type("d");
  for (char k : std::string("ab")) EXPECT_TRUE(w.menu.WaitForKey().Is(static_cast<uint8_t>(k)));
  EXPECT_TRUE(w.menu.WaitForKey().IsExtended(scan::kDown));
  for (char k : std::string("cd")) EXPECT_TRUE(w.menu.WaitForKey().Is(static_cast<uint8_t>(k)));
}

TEST(MenuKeyFilter, QueuedKeysComeFirstAndTheClockRunsWhileWaiting) {
  Waits w;
  w.world.platform.keyboard.StuffKeys(DecodeKeyBytes("k"));
  EXPECT_TRUE(w.menu.WaitForKey().Is('k'));
  w.world.console.Pause(3);
  w.world.console.Type("z");
  // The clock is redrawn by the wait itself, so the row read back shows the start time plus the
  // three seconds paused: 9:05:30 becomes 9:05:33.
  EXPECT_TRUE(w.menu.WaitForKey().Is('z'));
  // 09:05:30 at the start, three seconds of waiting later.
  EXPECT_EQ(w.world.screen().ReadScreenText(1, 5, 12), " 9:05:33 am ");
}

// The settings are changed after the wait was built, so this also relies on the wait reading them
// from its context when it runs.
TEST(MenuKeyFilter, SleepsThroughTheSecondsOnlyWhenTheTopLineShowsNoTimeAndNoDate) {
  struct Case {
    const char* time_format;
    const char* date_format;
    bool wakes_each_second;
  };
  for (const Case& c : {Case{"2", "0", true}, Case{"0", "1", true}, Case{"0", "0", false}}) {
    Waits w;
    w.menu_app.setup.time_format = c.time_format;
    w.menu_app.setup.date_format = c.date_format;
    w.world.console.Pause(3);
    w.world.console.Type("z");
    // The counter runs on from the world's start, so only the difference belongs to this wait.
    const int before = w.world.console.presents;
    EXPECT_TRUE(w.menu.WaitForKey().Is('z'));
    const int waits = w.world.console.presents - before;
    if (c.wakes_each_second) {
      // Three seconds of pause and the key make four wake-ups at the least; more would do no harm,
      // so this is a lower bound, while the case with nothing to show is exact.
      EXPECT_GE(waits, 4) << c.time_format << "/" << c.date_format << ": the clock needs each second";
    } else {
      EXPECT_EQ(waits, 2) << "nothing to show: one sleep through the pause, one for the key";
    }
  }
}

// Unlike the menu editor's filter, a dropped key ends the wait here with an empty KeyPress. Five
// keys therefore take five calls, and callers must expect an empty answer.
TEST(SetupKeyFilter, ReturnsEveryExtendedKeyBelow128AndTheQuote) {
  Waits w;
  for (Key k : {Extended(scan::kF2), Extended(scan::kF10), Plain('"'), Extended(130), Plain('a')})
    w.world.console.Press(k);
  EXPECT_TRUE(w.setup.WaitForKey().IsExtended(scan::kF2));
  EXPECT_TRUE(w.setup.WaitForKey().IsExtended(scan::kF10));
  EXPECT_TRUE(w.setup.WaitForKey().Is('"'));
  EXPECT_TRUE(w.setup.WaitForKey().empty()) << "a scan code of 128 or more is dropped";
  const KeyPress a = w.setup.WaitForKey();
  EXPECT_TRUE(a.Is('a'));
  EXPECT_EQ(a.upper, 'A');
}

TEST(SetupKeyFilter, F1OpensHelpAndReturnsNoKey) {
  Waits w;
  w.world.console.PressExtended(scan::kF1);
  EXPECT_TRUE(w.setup.WaitForKey().empty());
  EXPECT_EQ(w.setup_help, 1);
  w.world.console.PressExtended(scan::kF1);
  // WaitPlain passes F1 through without calling the help hook, so the counter stays at 1.
  EXPECT_TRUE(w.setup.WaitPlain().IsExtended(scan::kF1)) << "a window's own wait takes F1 as a key";
  EXPECT_EQ(w.setup_help, 1);
}

TEST(AnyKeyPressed, ReadsAndDropsAWaitingKey) {
  Waits w;
  EXPECT_FALSE(AnyKeyPressed(w.menu_app));
  w.world.platform.keyboard.StuffKeys(DecodeKeyBytes("ab"));
  EXPECT_TRUE(AnyKeyPressed(w.menu_app));
  // The look costs a key: of a and b only b is left, so the caller cannot read the key that was
  // noticed.
  EXPECT_EQ(w.world.platform.keyboard.queue().size(), 1u);
}

// Work left for idle moments goes on one step per look at the keyboard while
// no key waits, and stops at once when one does; the next wait takes it up again.
TEST(KeyWait, IdleWorkRunsInStepsUntilAKeyWaits) {
  for (bool menu : {true, false}) {
    SCOPED_TRACE(menu ? "menu editor" : "setup");
    Waits w;
    int steps = 0;
    w.idle_step = [&] {
      // The second step puts k in the queue, so the wait has to notice it before a third step. The
      // next wait runs steps 3, 4 and 5; the fifth answers false, which ends the work, and only
      // then does z come.
      if (++steps == 2) w.world.platform.keyboard.StuffKeys({Plain('k')});
      return steps < 5;
    };
    // A scripted key counts as waiting only once the console has been waited on, so z does not
    // hold back the idle steps.
    w.world.console.Press(Plain('z'));
    KeyWait& wait = menu ? w.menu : w.setup;
    EXPECT_TRUE(wait.WaitForKey().Is('k'));
    EXPECT_EQ(steps, 2) << "a step was run with a key waiting";
    EXPECT_TRUE(wait.WaitForKey().Is('z'));
    EXPECT_EQ(steps, 5) << "the work was not taken up again, or went on after it said it was done";
  }
}

}  // namespace
}  // namespace tarvo
