// Random key runs of the three programs, recorded key by key: after every key
// the whole grid (characters and colours), the cursor, the screen reader's
// focus span, the beeps so far and the bytes of every file in the program's
// directory. A change of the code's shape that must not change what the user
// sees is proved by running this on the build before the change and on the
// build after it and comparing the records: tools/key-replay-compare does both. Set TARVO_KEY_REPLAY_OUT to a file name to
// write the record of the full runs; without it the test only checks that a
// short run records the same twice (nothing in a run depends on the clock of
// the machine or the directory's name), which is what makes the comparison sound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "menuedit/menu_editor.h"
#include "platform/system_log.h"
#include "setup/setup_program.h"
#include "shell/sample_tree.h"
#include "shell/shell.h"
#include "support/headless.h"
#include "support/menu_fixture.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

// The keys a run draws from, weighted so that runs get deep into the programs'
// questions and windows before an Escape ends them.
struct WeightedKey {
  Key key;
  int weight;
};

const std::vector<WeightedKey>& KeyTable() {
  static const std::vector<WeightedKey> table = [] {
    std::vector<WeightedKey> t;
    for (char c : std::string("abcXYZ019 .\\:*")) t.push_back({Plain(static_cast<uint8_t>(c)), 2});
    for (char c : std::string("YNyn")) t.push_back({Plain(static_cast<uint8_t>(c)), 6});
    for (uint8_t code : {uint8_t{4}, uint8_t{8}, uint8_t{9}, uint8_t{13}, uint8_t{18}})
      t.push_back({Plain(code), 5});
    t.push_back({Plain(27), 3});
    for (uint8_t s : {scan::kUp, scan::kDown, scan::kLeft, scan::kRight, scan::kHome, scan::kEnd, scan::kIns,
                      scan::kDel, scan::kShiftTab})
      t.push_back({Extended(s), 4});
    for (uint8_t s : {scan::kF3, scan::kF7, scan::kF9}) t.push_back({Extended(s), 5});
    for (uint8_t s : {scan::kF1, scan::kF2, scan::kF5, scan::kF10, uint8_t{200}}) t.push_back({Extended(s), 2});
    return t;
  }();
  return table;
}

std::vector<Key> RandomKeys(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::vector<int> weights;
  for (const WeightedKey& k : KeyTable()) weights.push_back(k.weight);
  std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
  std::vector<Key> keys;
  for (int i = 0; i < count; ++i) keys.push_back(KeyTable()[pick(random)].key);
  return keys;
}

// 64-bit FNV-1a, enough to tell two byte strings apart in a record.
uint64_t Hash(std::string_view bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class Recorder {
 public:
  explicit Recorder(World& world) : world_(world) {}

  // One line a key; the whole screen again only when it changed, so that a
  // difference can be read in place.
  void Snapshot(int step, Key key) {
    std::string cells;
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenColumns; ++c) {
        const Cell cell = world_.screen().At(r, c);
        cells += static_cast<char>(cell.ch);
        cells += static_cast<char>(cell.attr);
      }
    const CursorState& k = world_.screen().cursor;
    const FocusSpan& f = world_.screen().focus;
    out_ << "key " << step << ' ' << int{key.code} << '/' << int{key.scan} << " screen " << std::hex << Hash(cells) << std::dec << " cursor " << k.row << ','
         << k.column << ',' << k.visible << ',' << k.first_line << '-' << k.last_line << " focus " << f.row << ','
         << f.first << '-' << f.last << " beeps "
         << world_.console.beeps << " files " << Files() << '\n';
    if (cells != last_cells_) {
      out_ << world_.ScreenText() << Colors() << '\n';
      last_cells_ = cells;
    }
  }

  void Ended(const std::optional<ProgramEnded>& ended) {
    if (ended)
      out_ << "ended " << ended->status << " exec " << Local(ended->exec_path) << " message " << ended->message
           << '\n';
    else
      out_ << "waits for a key\n";
    for (const auto& command : world_.console.commands)
      out_ << "command " << Local(command.command) << " @" << Local(command.directory) << '\n';
    for (const auto& entry : fs::recursive_directory_iterator(world_.dir.path())) {
      if (!entry.is_regular_file() || InHistory(entry)) continue;
      out_ << "file " << Local(entry.path().string()) << '\n' << Local(Read(entry.path())) << "\n.\n";
    }
  }

  std::string Text() const { return out_.str(); }

  // The history's files are named by the time and the process: not the same in two runs.
  bool InHistory(const fs::directory_entry& entry) const {
    return IsBesideTheTreePath(fs::relative(entry.path(), world_.dir.path()).string());
  }

 private:
  // The directory's name and this process's id (which the tree's lock files
  // hold, padded to a fixed width) differ from run to run; nothing the programs
  // do depends on them. The padding goes with the id: its width follows the
  // id's number of digits.
  std::string Local(const std::string& text) const {
    char padded[32];
    std::snprintf(padded, sizeof padded, "%-20ld", static_cast<long>(::getpid()));
    const std::string pid = std::to_string(::getpid());
    return Replace(Replace(Replace(text, world_.dir.path(), "<dir>"), padded, "<pid>"), pid + " ", "<pid> ");
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The attributes, two hex digits a cell, a line a row.
  std::string Colors() const {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (int r = 1; r <= kScreenRows; ++r, text += '\n')
      for (int c = 1; c <= kScreenColumns; ++c) {
        const uint8_t attr = world_.screen().At(r, c).attr;
        text += kHex[attr >> 4];
        text += kHex[attr & 15];
      }
    return text;
  }

  std::string Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(world_.dir.path()))
      if (entry.is_regular_file() && !InHistory(entry)) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    std::ostringstream s;
    for (const std::string& name : names)
      s << Local(name).substr(6) << '=' << std::hex << Hash(Local(Read(name))) << std::dec << ' ';
    return s.str();
  }

  World& world_;
  std::ostringstream out_;
  std::string last_cells_;
};

enum class Subject { kMenuEditor, kSetup, kShell };

std::string RunOnce(Subject subject, unsigned seed, int key_count) {
  World world;
  EXPECT_EQ(WriteSampleTree(world.dir.path()), SampleTreeOutcome::kWritten);
  world.dir.Write("TARVO.EXE", "#!/bin/sh\n");
  Recorder recorder(world);
  recorder.Snapshot(0, Key{});
  int step = 0;
  for (const Key& key : RandomKeys(seed, key_count)) {
    world.console.Press(key);
    world.console.Then([&recorder, key, s = ++step] { recorder.Snapshot(s, key); });
  }
  std::optional<ProgramEnded> ended;
  switch (subject) {
    case Subject::kMenuEditor:
      ended = RunMenuEditorIn(world);
      break;
    case Subject::kSetup:
      world.platform.keyboard.StuffKeys({Plain('2')});
      ended = RunUntilEnded([&] { RunSetupProgram(world.platform); });
      break;
    case Subject::kShell: {
      ShellOptions options;
      options.menu_editor_path = "/opt/tarvo/bin/tarvo3";
      options.setup_path = "/opt/tarvo/bin/tarvo2";
      options.remember_menu = [](const std::string&) {};
      RecordingSystemLog log;
      ended = RunUntilEnded([&] { RunShell(world.platform, log, options); });
      break;
    }
  }
  recorder.Ended(ended);
  return recorder.Text();
}

constexpr Subject kSubjects[] = {Subject::kMenuEditor, Subject::kSetup, Subject::kShell};
constexpr const char* kSubjectNames[] = {"tarvo3", "tarvo2", "tarvo"};

TEST(KeyReplay, ARunRecordsTheSameTwice) {
  for (Subject subject : kSubjects)
    for (unsigned seed : {1u, 2u}) EXPECT_EQ(RunOnce(subject, seed, 60), RunOnce(subject, seed, 60));
}

TEST(KeyReplay, WritesTheRecordOfTheFullRuns) {
  const char* out_name = std::getenv("TARVO_KEY_REPLAY_OUT");
  if (!out_name) GTEST_SKIP() << "TARVO_KEY_REPLAY_OUT names the record to write";
  const char* runs_text = std::getenv("TARVO_KEY_REPLAY_RUNS");
  const int runs = runs_text ? std::atoi(runs_text) : 200;
  std::ofstream out(out_name, std::ios::binary | std::ios::trunc);
  for (size_t i = 0; i < std::size(kSubjects); ++i)
    for (int seed = 1; seed <= runs; ++seed)
      out << "=== " << kSubjectNames[i] << " seed " << seed << '\n'
          << RunOnce(kSubjects[i], static_cast<unsigned>(seed), 300);
  ASSERT_TRUE(out.good());
}

}  // namespace
}  // namespace tarvo::test
