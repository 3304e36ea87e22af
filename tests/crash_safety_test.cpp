// Whole-file writes survive a SIGKILL at any moment: a writer killed part-way
// leaves every menu and script exactly as it was before or after the write,
// never empty, truncated or mixed; at most a temporary file stays behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "menuedit/menu_file.h"
#include "platform/posix_file_system.h"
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

}  // namespace
}  // namespace tarvo
