// tarvo.cfg as the program setup writes it, and what a failed write leaves.
#include "shared/setup_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "formats/file_snapshot.h"
#include "formats/setup_file.h"
#include "shared/key_wait.h"
#include "support/headless.h"
#include "support/screen_picture.h"

namespace tarvo {
namespace {

// The directory's files, but every whole-file write fails (a full disk, a failed rename).
class FailingWrites : public PosixFileSystem {
 public:
  using PosixFileSystem::PosixFileSystem;
  // Fails before anything reaches the directory, so the old bytes stay; reads still go to the real
  // files.
  FileError ReplaceFile(std::string_view, std::string_view, WriteDurability, const SyncFirst&) override { return FileError::kNoSpace; }
};

struct Writer {
  // app is built on world.platform and keys on app, so the members must stay declared in the order
  // world, app, keys.
  Writer() : app(world.platform, Program::kSetup), keys(app, KeyFilter::kSetup) {
    app.setup = SetupProgramDefaults();
    app.colors = DefaultColors(7);
    app.setup.time_format = "0";
    app.setup.date_format = "0";
    // The callback holds this, so a Writer must stay where it was built for as long as popup is
    // used.
    popup.wait_for_key = [this] { keys.WaitPlain(); };
  }
  test::World world;
  AppContext app;
  KeyWait keys;
  PopupState popup;
};

// The record's layout is PackSetupRecord's (setup_file_test.cpp); the writer
// puts exactly that on the disk, whatever the values, and notes what it wrote.
TEST(WriteSetupFile, WritesThePackedRecordAndNotesIt) {
  SetupRecord cut = SetupProgramDefaults();
  cut.banner_title = std::string(40, 'B');
  cut.exit_command = "C123456789ABCDEF";
  for (const SetupRecord& setup : {SetupProgramDefaults(), cut}) {
    Writer w;
    w.app.setup = setup;
    FileSnapshot seen;
    ASSERT_TRUE(WriteSetupFile(w.app, w.popup, &seen));
    // The expected bytes come from PackSetupRecord itself, so the check holds for the long values
    // of cut too, however the packer stores them.
    EXPECT_EQ(w.world.dir.Read("tarvo.cfg"), PackSetupRecord(setup, w.app.colors));
    EXPECT_FALSE(ChangedOnDisk(w.world.files, "tarvo.cfg", seen)) << "its own write is no change on disk";
    // 93 bytes is the length of a written record, so the change has to be noticed although the
    // size is the same.
    w.world.dir.Write("tarvo.cfg", std::string(93, 'x'));
    EXPECT_TRUE(ChangedOnDisk(w.world.files, "tarvo.cfg", seen)) << "another program's is";
  }
}

TEST(WriteSetupFile, ALongerFileBecomesExactly93Bytes) {
  Writer w;
  // One byte more than a record: writing over the old file without shortening it would leave 94.
  w.world.dir.Write("tarvo.cfg", std::string(94, 'x'));
  ASSERT_TRUE(WriteSetupFile(w.app, w.popup));
  EXPECT_EQ(w.world.dir.Read("tarvo.cfg").size(), 93u);
  EXPECT_EQ(w.world.dir.Files(), std::vector<std::string>{"tarvo.cfg"});
}

// A context is tied to its platform, so a second one is built here from the given files and w's
// console. The caller must already have put old_bytes into tarvo.cfg.
void ExpectErrorWindowAndOldFile(Writer& w, FileSystem& files, const std::string& old_bytes) {
  Platform platform(w.world.console, files);
  AppContext app(platform, Program::kSetup);
  app.setup = w.app.setup;
  app.colors = w.app.colors;
  app.setup.date_format = "0";
  app.setup.time_format = "0";
  KeyWait keys(app, KeyFilter::kSetup);
  PopupState popup;
  popup.wait_for_key = [&] { keys.WaitPlain(); };
  std::string shown;
  // Read while the window is open; by the time WriteSetupFile returns, the x has closed it.
  w.world.console.Then([&] { shown = w.world.ScreenText(); });
  w.world.console.Type("x");
  EXPECT_FALSE(WriteSetupFile(app, popup));
  for (const char* line : {"Unable to write the setup information to disk.",
                           "Please make sure that your disk is not write protected.",
                           "Press any key to return to the Menu..."})
    EXPECT_NE(shown.find(line), std::string::npos) << line;
  EXPECT_NE(shown.find(" Error Window "), std::string::npos);
  // A used-up script shows that the window waited for the x and took it.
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
  // Reading and entering stay allowed, but no file can be created in the directory or renamed into
  // it.
  fs::permissions(w.world.dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  ExpectErrorWindowAndOldFile(w, w.world.files, old_bytes);
  // Write permission returns before w is destroyed, since files cannot be removed from a directory
  // without it.
  fs::permissions(w.world.dir.path(), fs::perms::owner_all);
}

}  // namespace
}  // namespace tarvo
