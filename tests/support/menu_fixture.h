// Runs the menu changes editor on a headless world, as the shell would start it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "formats/menu_file.h"
#include "support/headless.h"
#include "support/screen_picture.h"

namespace tarvo::test {

// A choice record of 66 bytes written field by field from the record layout,
// independent of the code that packs records.
std::string ChoiceRecord(const std::string& title, char kind = ' ', char ret = ' ', char drive = ' ',
                         const std::string& directory = "", const std::string& command = "", char parameter = ' ',
                         const std::string& password = "");
std::string BlankRecord();

// Attributes of the menu screen in the default colours of a colour display.
constexpr int kMenuAttr = 0x1F;   // bright white on blue: the Menu Windows colours
constexpr int kFieldAttr = 0x71;  // blue on white: the field being edited
constexpr int kBright = 0x4F, kDim = 0x47;  // the key line's hints that apply, and those that do not

// Starts the editor on a menu ("" for the main menu) as the shell does and runs
// it until it hands back (returned) or waits for a key the script lacks (nullopt).
std::optional<ProgramEnded> RunMenuEditorIn(World& world, const std::string& menu_name = "");
// The same on a platform of the test's own (a fault-injecting file system, say).
std::optional<ProgramEnded> RunMenuEditorOn(World& world, Platform& platform, const std::string& menu_name = "");

class MenuEditorTest : public ::testing::Test {
 protected:
  World world;

  std::optional<ProgramEnded> Run(const std::string& menu_name = "") { return RunMenuEditorIn(world, menu_name); }
  // tarvo.kbd as the shell found it after the editor ended.
  std::string HandedBack() { return world.dir.Read("tarvo.kbd"); }
  void Keys(std::string_view keys) { world.console.Type(keys); }
  void Press(uint8_t scan_code) { world.console.PressExtended(scan_code); }
  void Down(int times = 1) { for (int i = 0; i < times; ++i) Press(scan::kDown); }
  void Tab(int times = 1) { for (int i = 0; i < times; ++i) Keys("\t"); }
  int Attr(int row, int column) { return world.screen().At(row, column).attr; }
  // The grid holds this text somewhere.
  bool ScreenHolds(const std::string& cp437) { return test::ScreenHolds(world.screen(), cp437); }
};

// A main menu of one sub-menu choice, Apps, for tests that type into the free rows below it.
class AppsMenuTest : public MenuEditorTest {
 protected:
  void SetUp() override { world.dir.Write("MAINMENU.VAR", kApps); }
  std::string Menu() { return world.dir.Read("MAINMENU.VAR"); }
  // Leaves the level saving the changes ("y" to "Save changes"); the menu on disk afterwards.
  std::string SavedMenu() {
    Keys("\x1b");
    Keys("y");
    EXPECT_TRUE(Run());
    return Menu();
  }
  const std::string kApps = ChoiceRecord("Apps", 'M');
};

}  // namespace tarvo::test
