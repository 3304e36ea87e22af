// tarvo.cfg as the program setup writes it, and what a failed write leaves.
#include "shared/setup_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "formats/setup_file.h"
#include "shared/key_wait.h"
#include "support/headless.h"
#include "support/screen_picture.h"

namespace tarvo {
namespace {

using test::Blanks;

// The directory's files, but every whole-file write fails (a full disk, a failed rename).
class FailingWrites : public PosixFileSystem {
 public:
  using PosixFileSystem::PosixFileSystem;
  FileError WriteAtomic(std::string_view, std::string_view) override { return FileError::kNoSpace; }
};

struct Writer {
  Writer() : app(world.platform, Program::kSetup), keys(app, [] {}) {
    app.setup = SetupProgramDefaults();
    app.colors = DefaultColors(7);
    app.setup.time_format = "0";
    app.setup.date_format = "0";
    popup.wait_for_key = [this] { keys.WaitPlain(); };
  }
  test::World world;
  AppContext app;
  SetupKeyWait keys;
  PopupState popup;
};

TEST(WriteSetupFile, DefaultsGiveTheExactRecord) {
  Writer w;
  w.app.setup = SetupProgramDefaults();
  ASSERT_TRUE(WriteSetupFile(w.app, w.popup));
  const std::string expected = "TARVO" + Blanks(30) + Blanks(13) + Blanks(8) + Blanks(8) + "2 " + "1" + "1" + " " +
                               "155 157 154 152 151 152 ";  // cells 15, 5, 15, 7, 15, 4, 15, 2, 15, 1, 15, 2
  ASSERT_EQ(expected.size(), 93u);
  EXPECT_EQ(w.world.dir.Read("tarvo.cfg"), expected);
}

TEST(WriteSetupFile, EveryFieldIsCutToItsWidth) {
  Writer w;
  w.app.setup.banner_title = std::string(40, 'B');
  w.app.setup.exit_command = "C123456789ABCDEF";
  w.app.setup.exit_password = "PASSWORD9";
  w.app.setup.modify_password = "MODIFYPW9";
  w.app.setup.blanking_minutes = "Off";
  w.app.setup.time_format = "4";
  w.app.setup.date_format = "8";
  w.app.setup.return_to_main = "1";
  for (int k = 1; k <= 12; ++k) w.app.colors[k] = k % 2 == 1 ? 7 : 0;
  ASSERT_TRUE(WriteSetupFile(w.app, w.popup));
  EXPECT_EQ(w.world.dir.Read("tarvo.cfg"), std::string(35, 'B') + "C123456789ABC" + "PASSWORD" + "MODIFYPW" + "Of" +
                                               "481" + "7 0 7 0 7 0 7 0 7 0 7 0 ");
}

TEST(WriteSetupFile, BannerStartingWithABlankOrControlIsWrittenAsBlanks) {
  for (const char* title : {"", " TARVO", "\x01TARVO"}) {
    Writer w;
    w.app.setup.banner_title = title;
    ASSERT_TRUE(WriteSetupFile(w.app, w.popup));
    EXPECT_EQ(w.world.dir.Read("tarvo.cfg").substr(0, 35), Blanks(35)) << title;
  }
}

TEST(WriteSetupFile, ALongerFileBecomesExactly93Bytes) {
  Writer w;
  w.world.dir.Write("tarvo.cfg", std::string(94, 'x'));
  ASSERT_TRUE(WriteSetupFile(w.app, w.popup));
  EXPECT_EQ(w.world.dir.Read("tarvo.cfg").size(), 93u);
  EXPECT_EQ(w.world.dir.Files(), std::vector<std::string>{"tarvo.cfg"});
}

void ExpectErrorWindowAndOldFile(Writer& w, FileSystem& files, const std::string& old_bytes) {
  Platform platform(w.world.console, files);
  AppContext app(platform, Program::kSetup);
  app.setup = w.app.setup;
  app.colors = w.app.colors;
  app.setup.date_format = "0";
  app.setup.time_format = "0";
  SetupKeyWait keys(app, [] {});
  PopupState popup;
  popup.wait_for_key = [&] { keys.WaitPlain(); };
  std::string shown;
  w.world.console.Then([&] { shown = w.world.ScreenText(); });
  w.world.console.Type("x");
  EXPECT_FALSE(WriteSetupFile(app, popup));
  for (const char* line : {"Unable to write the setup information to disk.",
                           "Please make sure that your disk is not write protected.",
                           "Press any key to return to the Menu..."})
    EXPECT_NE(shown.find(line), std::string::npos) << line;
  EXPECT_NE(shown.find(" Error Window "), std::string::npos);
  EXPECT_TRUE(w.world.console.ScriptDone());
  EXPECT_EQ(w.world.dir.Read("tarvo.cfg"), old_bytes);
}

TEST(WriteSetupFile, AFailedWriteShowsTheErrorWindowAndKeepsTheOldFile) {
  Writer w;
  const std::string old_bytes = "old setup record";
  w.world.dir.Write("tarvo.cfg", old_bytes);
  FailingWrites failing(w.world.dir.path());
  const TextScreen before = w.world.screen();
  ExpectErrorWindowAndOldFile(w, failing, old_bytes);
  EXPECT_EQ(w.world.screen().RowBytes(12), before.RowBytes(12)) << "the screen is put back";
}

TEST(WriteSetupFile, AReadOnlyDirectoryShowsTheErrorWindowAndKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permissions do not stop root";
  Writer w;
  const std::string old_bytes = std::string(93, 'o');
  w.world.dir.Write("tarvo.cfg", old_bytes);
  namespace fs = std::filesystem;
  fs::permissions(w.world.dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  ExpectErrorWindowAndOldFile(w, w.world.files, old_bytes);
  fs::permissions(w.world.dir.path(), fs::perms::owner_all);
}

}  // namespace
}  // namespace tarvo
