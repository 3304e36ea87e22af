// Whole-file writes survive a SIGKILL at any moment: a writer killed part-way
// leaves every menu and script exactly as it was before or after the write,
// never empty, truncated or mixed; at most a temporary file stays behind.
// Moves and deletes of a large sub-tree killed at any moment are repaired by
// the next start to exactly the old tree or exactly the new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <map>

#include "formats/menu_file.h"
#include "changes/tree_change.h"
#include "menuedit/subtree.h"
#include "platform/files/posix_file_system.h"
#include "support/headless.h"

namespace tarvo {
namespace {

// Two versions of a full menu, of the same size, so that a torn write would show as a mix.
MenuChoices FullMenu(char variant) {
  MenuChoices choices;
  for (int n = 1; n <= kChoicesPerMenu; ++n) {
    MenuChoice& c = choices[n - 1];
    c.title = std::string("Choice ") + ChoiceLetter(n) + " version " + variant;
    c.kind = "P";
    c.return_flag = "1";
    c.drive = "C";
    c.directory = std::string("\\DIR") + variant;
    c.command = std::string("RUN") + ChoiceLetter(n) + variant;
    c.parameter = "N";
    c.password = std::string("PW") + variant;
  }
  return choices;
}

// Twenty lines of seventy characters, ended CR LF.
std::string LongScript(char variant) {
  std::string text;
  for (int line = 1; line <= 20; ++line) {
    std::string body = "echo line " + std::to_string(line) + " of version " + variant + " ";
    body.resize(70, variant);
    text += body + "\r\n";
  }
  return text;
}

struct Versions {
  std::string menu[2], script[2];
};

// Never returns: writes the menus and scripts over and over, alternating versions.
[[noreturn]] void WriteForever(const std::string& dir) {
  PosixFileSystem files(dir);
  const MenuChoices menus[2] = {FullMenu('1'), FullMenu('2')};
  const std::string scripts[2] = {LongScript('1'), LongScript('2')};
  for (unsigned n = 1;; ++n) {
    SaveMenuFile(files, "MAINMENU", menus[n % 2]);
    SaveMenuFile(files, "D", menus[(n + 1) % 2]);
    files.WriteAtomic("DC.SCR", scripts[n % 2]);
    files.WriteAtomic("DCA.SCR", scripts[(n + 1) % 2]);
  }
}

bool IsTemporaryName(const std::string& name) {
  if (name.size() != 13 || name.rfind(".tarvo-", 0) != 0) return false;
  for (char c : name.substr(7))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

TEST(CrashSafety, KilledWriterLeavesEveryFileWholeOldOrNew) {
  test::TempDir dir;
  const std::vector<std::string> menus = {"MAINMENU.VAR", "D.VAR"}, scripts = {"DC.SCR", "DCA.SCR"};
  Versions v;
  for (int i = 0; i < 2; ++i) {
    v.menu[i] = PackMenuFile(FullMenu(static_cast<char>('1' + i)));
    v.script[i] = LongScript(static_cast<char>('1' + i));
  }
  ASSERT_EQ(v.menu[0].size(), 20 * kChoiceRecordSize);
  ASSERT_EQ(v.menu[0].size(), v.menu[1].size());
  ASSERT_EQ(v.script[0].size(), 20u * 72u);
  for (const std::string& name : menus) dir.Write(name, v.menu[0]);
  for (const std::string& name : scripts) dir.Write(name, v.script[0]);

  std::mt19937 random(20261231);
  std::uniform_int_distribution<int> delay_us(300, 4000);
  int kills = 0, changed = 0, leftovers = 0;
  std::vector<std::string> seen;
  for (int round = 0; round < 150; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) WriteForever(dir.path());
    usleep(static_cast<useconds_t>(delay_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself";
    ++kills;

    for (const std::string& name : menus) {
      const std::string bytes = dir.Read(name);
      ASSERT_TRUE(bytes == v.menu[0] || bytes == v.menu[1])
          << name << " after kill " << kills << ": " << bytes.size() << " bytes, neither version";
      if (bytes == v.menu[1]) ++changed;
    }
    for (const std::string& name : scripts) {
      const std::string bytes = dir.Read(name);
      ASSERT_TRUE(bytes == v.script[0] || bytes == v.script[1])
          << name << " after kill " << kills << ": " << bytes.size() << " bytes, neither version";
      if (bytes == v.script[1]) ++changed;
    }
    for (const std::string& name : dir.Files()) {
      const bool known = name == "MAINMENU.VAR" || name == "D.VAR" || name == "DC.SCR" || name == "DCA.SCR";
      if (known) continue;
      // What a kill leaves is a temporary of the atomic write, never a file a menu or script could be read from.
      ASSERT_TRUE(IsTemporaryName(name)) << "unexpected file " << name << " after kill " << kills;
      ++leftovers;
      ASSERT_EQ(::unlink((dir.path() + "/" + name).c_str()), 0);
    }
  }
  // The kills must have landed while writing, not only before the first write.
  EXPECT_GT(changed, 0) << "no write finished before any kill: the test proved nothing";
  RecordProperty("kills", kills);
  RecordProperty("leftover_temporaries", leftovers);
  std::printf("[ crash    ] %d kills, %d files found at their other version, %d temporary files left behind\n",
              kills, changed, leftovers);
}

// --- Moves and deletes of a sub-tree of 21 menus and 400 scripts, killed part-way.

constexpr int kTreeChoice = 3, kOtherChoice = 6;  // C, and F where it moves to

MenuChoices TreeMainMenu(int at) {
  MenuChoices choices;
  choices[0].title = "Apps";
  choices[static_cast<size_t>(at - 1)].title = "Office";
  choices[static_cast<size_t>(at - 1)].kind = "M";
  return choices;
}

// C with its sub-menus CA..CT and their scripts CAA..CTT, beside files of nobody's sub-tree.
void WriteBigTree(const std::string& dir) {
  PosixFileSystem files(dir);
  auto write = [&](const std::string& name, const std::string& bytes) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  write("MAINMENU.VAR", PackMenuFile(TreeMainMenu(kTreeChoice)));
  write("C.VAR", PackMenuFile(FullMenu('c')));
  for (int a = 1; a <= kChoicesPerMenu; ++a) {
    const std::string menu = std::string("C") + ChoiceLetter(a);
    write(menu + ".VAR", PackMenuFile(FullMenu(ChoiceLetter(a))));
    for (int b = 1; b <= kChoicesPerMenu; ++b) write(menu + ChoiceLetter(b) + ".SCR", "echo " + menu + ChoiceLetter(b));
  }
  write("DATA.VAR", "not in any sub-tree");
}

std::map<std::string, std::string> TreeFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  PosixFileSystem fs(dir);
  for (const std::string& name : fs.List("*.*")) files[name] = fs.Read(name).value_or("?");
  for (const std::string& name : fs.ListHidden("."))
    if (!test::IsBesideTheTree(name)) files[name] = "hidden";
  return files;
}

// Moves or deletes the choice as the editor does, from what the menu on disk says.
void ChangeOnce(PosixFileSystem& files, bool move) {
  MenuChoices menu = ParseMenuFile(files.Read("MAINMENU.VAR").value_or(""));
  const int from = menu[kTreeChoice - 1].title.empty() ? kOtherChoice : kTreeChoice;
  const int to = from == kTreeChoice ? kOtherChoice : kTreeChoice;
  MenuChoices after = menu;
  if (move) after[static_cast<size_t>(to - 1)] = menu[static_cast<size_t>(from - 1)];
  after[static_cast<size_t>(from - 1)] = MenuChoice{};
  const std::string base(1, ChoiceLetter(from));
  const SubtreePlan plan = move ? PlanMove(files, base, 0, ChoiceLetter(to)) : PlanDeletion(files, base);
  // Named as the editor names it: the repair obeys no journal another program could have written.
  const std::string what = move ? std::string("move of choice ") + ChoiceLetter(from) + " to " + ChoiceLetter(to)
                                : std::string("deletion of choice ") + ChoiceLetter(from);
  TreeChange change = MakeTreeChange(files, plan, what + " in MAINMENU.VAR", "MAINMENU.VAR", PackMenuFile(after));
  if (change.Commit([&] { return SaveMenuFile(files, kMainMenuName, after); })) change.Finish();
}

TEST(CrashSafety, KilledMoveOrDeleteIsRepairedToTheOldOrTheNewTree) {
  struct Case {
    const char* name;
    bool move;
    int rounds;
  };
  std::mt19937 random(20261231);
  for (Case c : {Case{"move", true, 40}, Case{"delete", false, 30}}) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    WriteBigTree(dir.path());
    const auto old_tree = TreeFiles(dir.path());
    ASSERT_EQ(old_tree.size(), 1u + 21u + 400u + 1u);
    // The other state, from a change nothing stopped.
    std::map<std::string, std::string> new_tree;
    double took_us = 0;
    {
      PosixFileSystem files(dir.path());
      const auto start = std::chrono::steady_clock::now();
      ChangeOnce(files, c.move);
      took_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      new_tree = TreeFiles(dir.path());
      ASSERT_NE(new_tree, old_tree);
    }
    // From before the first step to well after a whole change (the child also has to start).
    std::uniform_int_distribution<int> delay_us(100, 100 + static_cast<int>(2.5 * took_us));
    int repaired = 0, at_old = 0, at_new = 0;
    // Under a loaded machine every kill may miss the change's window: more
    // rounds, up to a bound, until one lands inside it.
    int round = 0;
    for (; round < c.rounds || (repaired == 0 && round < 4 * c.rounds); ++round) {
      if (!c.move) {  // every delete starts from the whole tree
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
        WriteBigTree(dir.path());
      }
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        PosixFileSystem files(dir.path());
        for (;;) {
          ChangeOnce(files, c.move);
          if (!c.move) pause();
        }
      }
      usleep(static_cast<useconds_t>(delay_us(random)));
      kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);

      PosixFileSystem files(dir.path());
      if (RepairUnfinishedChange(files)) ++repaired;
      const auto tree = TreeFiles(dir.path());
      ASSERT_TRUE(tree == old_tree || tree == new_tree)
          << "after kill " << round + 1 << ": " << tree.size() << " files, neither the old nor the new tree";
      ++(tree == old_tree ? at_old : at_new);
      ASSERT_FALSE(FindUnfinishedChange(files).has_value());
    }
    // The kills must have landed inside changes, not only between them.
    EXPECT_GT(repaired, 0) << "no kill interrupted a change: the test proved nothing";
    std::printf("[ crash    ] %s (%.1f ms whole): %d kills, %d repaired, %d old trees, %d new trees\n", c.name,
                took_us / 1000, round, repaired, at_old, at_new);
  }
}

}  // namespace
}  // namespace tarvo

namespace tarvo {
namespace {

// A second program starting at any moment of another's move (the shell's and
// tarvo3's start both run the repair) must leave the live change alone: the
// tree is whole after every move, never split between the two letters.
TEST(CrashSafety, AProgramStartingDuringAnotherProgramsMoveLeavesItAlone) {
  test::TempDir dir;
  WriteBigTree(dir.path());
  const auto old_tree = TreeFiles(dir.path());
  std::map<std::string, std::string> new_tree;
  double took_us = 0;
  {
    PosixFileSystem files(dir.path());
    const auto start = std::chrono::steady_clock::now();
    ChangeOnce(files, true);
    took_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    new_tree = TreeFiles(dir.path());
    ChangeOnce(files, true);  // and back
    ASSERT_EQ(TreeFiles(dir.path()), old_tree);
  }
  std::mt19937 random(20261231);
  std::uniform_int_distribution<int> delay_us(0, static_cast<int>(took_us));
  constexpr int kMoves = 20;
  int busy = 0, starts = 0;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixFileSystem files(dir.path());
    for (int n = 0; n < kMoves; ++n) ChangeOnce(files, true);
    _exit(0);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int status = 0; waitpid(child, &status, WNOHANG) == 0;) {
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the moves did not end";
    usleep(static_cast<useconds_t>(delay_us(random)));
    PosixFileSystem files(dir.path());
    ++starts;
    if (SettleTreeChange(files).busy) ++busy;
  }
  const auto tree = TreeFiles(dir.path());
  EXPECT_TRUE(tree == old_tree || tree == new_tree) << tree.size() << " files: the tree was split";
  EXPECT_EQ(tree, kMoves % 2 == 0 ? old_tree : new_tree) << "a start undid a move that was going on";
  PosixFileSystem files(dir.path());
  EXPECT_FALSE(FindUnfinishedChange(files).has_value());
  EXPECT_GT(busy, 0) << "no start fell inside a move: the test proved nothing";
  std::printf("[ crash    ] %d starts during %d moves of 421 files, %d found a move going on and left it alone\n",
              starts, kMoves, busy);
}

}  // namespace
}  // namespace tarvo
