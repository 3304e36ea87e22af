// For a screen reader nothing on the screen changes that the user did not
// change, but the minute: with a key every 7 seconds for 70 seconds, the top
// line of each program is new only when the minute is. Without a screen
// reader the same run sees the colon blink and the seconds count.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "formats/key_file.h"
#include "formats/setup_file.h"
#include "menuedit/menu_editor.h"
#include "platform/system_log.h"
#include "setup/setup_program.h"
#include "shell/sample_tree.h"
#include "shell/shell.h"
#include "support/headless.h"

namespace tarvo {
namespace {

struct ProgramRun {
  const char* name;
  std::function<void(test::World&)> run;  // starts the program as the shell would and runs its script
};

const ProgramRun kPrograms[] = {
    {"tarvo3",
     [](test::World& w) {
       w.platform.keyboard.StuffKeys(DecodeKeyBytes("3\xAF"));
       test::RunUntilEnded([&] { RunMenuEditor(w.platform); });
     }},
    {"tarvo2",
     [](test::World& w) {
       w.platform.keyboard.StuffKeys(DecodeKeyBytes("2"));
       test::RunUntilEnded([&] { RunSetupProgram(w.platform); });
     }},
    {"tarvo",
     [](test::World& w) {
       RecordingSystemLog log;
       ShellOptions options;
       options.user_may_write = [](const std::string&) { return false; };
       test::RunUntilEnded([&] { RunShell(w.platform, log, options); });
     }},
};

// The top line at each key of the walk, and the minute it was shown in.
struct TopLines {
  std::vector<std::pair<int, std::string>> seen;
  // The keys after which the top line differs from the one before; the keys after which the minute does.
  std::pair<std::vector<size_t>, std::vector<size_t>> Changes() const {
    std::vector<size_t> line, minute;
    for (size_t i = 1; i < seen.size(); ++i) {
      if (seen[i].second != seen[i - 1].second) line.push_back(i);
      if (seen[i].first != seen[i - 1].first) minute.push_back(i);
    }
    return {line, minute};
  }
};

TopLines WalkFor70Seconds(const ProgramRun& program, const std::string& time_format, bool screen_reader) {
  test::World w({1990, 1, 5, 9, 5, 30, 0}, 7, ConsoleOptions{true, screen_reader});
  EXPECT_EQ(WriteSampleTree(w.dir.path()), SampleTreeOutcome::kWritten);
  SetupRecord setup = SampleSetup();
  setup.time_format = time_format;
  w.dir.Write("tarvo.cfg", PackSetupRecord(setup, DefaultColors(7)));
  TopLines lines;
  auto note = [&] { w.console.Then([&] { lines.seen.emplace_back(w.console.Now().minute, w.Row(1)); }); };
  note();
  for (int key = 0; key < 10; ++key) {
    w.console.Pause(7);
    w.console.PressExtended(key % 2 == 0 ? scan::kDown : scan::kUp);
    note();
  }
  program.run(w);
  EXPECT_EQ(lines.seen.size(), 11u) << "every key reached the program";
  return lines;
}

TEST(ScreenReader, TheTopLineChangesOnlyWithTheMinute) {
  for (const ProgramRun& program : kPrograms) {
    for (const char* format : {"1", "2", "3", "4"}) {
      SCOPED_TRACE(std::string(program.name) + ", time format " + format);
      const auto [line, minute] = WalkFor70Seconds(program, format, true).Changes();
      EXPECT_EQ(minute, (std::vector<size_t>{5})) << "9:05:30 + 35 s is the first key of 9:06";
      EXPECT_EQ(line, minute);
    }
  }
}

TEST(ScreenReader, WithoutItTheColonBlinksAndTheSecondsCount) {
  for (const ProgramRun& program : kPrograms) {
    for (const char* format : {"1", "2"}) {
      SCOPED_TRACE(std::string(program.name) + ", time format " + format);
      const auto [line, minute] = WalkFor70Seconds(program, format, false).Changes();
      EXPECT_EQ(line.size(), 10u) << "7 s apart: an odd and an even second in turn, or other seconds";
    }
  }
}

}  // namespace
}  // namespace tarvo
