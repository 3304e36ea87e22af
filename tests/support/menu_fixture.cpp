/*
 * Builds menu records by hand and runs the editor with its start keys already stuffed into the
 * keyboard.
 */
#include "support/menu_fixture.h"

#include "formats/key_file.h"
#include "menuedit/menu_editor.h"
#include "support/screen_picture.h"

namespace tarvo::test {

std::string ChoiceRecord(const std::string& title, char kind, char ret, char drive, const std::string& directory,
                         const std::string& command, char parameter, const std::string& password) {
  // The widths 25 + 1 + 1 + 1 + 18 + 11 + 1 + 8 make 66, the length BlankRecord has too.
  std::string r = Pad(title, 25);
  r += kind;
  r += ret;
  r += drive;
  r += Pad(directory, 18);
  r += Pad(command, 11);
  r += parameter;
  r += Pad(password, 8);
  return r;
}

std::string BlankRecord() { return std::string(66, ' '); }

std::optional<ProgramEnded> RunMenuEditorIn(World& world, const std::string& menu_name) {
  return RunMenuEditorOn(world, world.platform, menu_name);
}

std::optional<ProgramEnded> RunMenuEditorOn(World& world, Platform& platform, const std::string& menu_name) {
  // Written just when absent, so a test's own TARVO.EXE stays.
  if (!world.dir.Has("TARVO.EXE")) world.dir.Write("TARVO.EXE", "#!/bin/sh\n");
  // For the main menu the name is empty and "3" stands directly before the byte 0xAF.
  std::string start = "3" + menu_name + "\xAF";
  platform.keyboard.StuffKeys(DecodeKeyBytes(start));
  return RunUntilEnded([&] { RunMenuEditor(platform); });
}

}  // namespace tarvo::test
