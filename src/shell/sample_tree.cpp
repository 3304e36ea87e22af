/*
 * Builds a small set of menus, a script and a setup in memory and writes them as files below a
 * given directory. Three helpers fill in the choices, the sample functions assemble them, and
 * WriteSampleTree names and saves the results. The menus hold no file names: a sub-menu or script
 * is found by its choice number, so the order of the choices and the numbers used when saving must
 * agree.
 */
#include "shell/sample_tree.h"

#include "formats/script_file.h"
#include "formats/text.h"
#include "platform/files/posix_file_system.h"
#include "platform/program_paths.h"

namespace tarvo {
namespace {

MenuChoice SubMenu(std::string title) {
  MenuChoice c;
  c.title = std::move(title);
  SetKind(c, ChoiceKind::kMenu);
  return c;
}

// The shell asks for a line of parameters only when the parameter field is "Y".
MenuChoice Program(std::string title, std::string directory, std::string command, bool parameters,
                   bool return_to_main) {
  MenuChoice c;
  c.title = std::move(title);
  SetKind(c, ChoiceKind::kProgram);
  c.return_flag = return_to_main ? "Y" : "N";
  c.drive = ".";
  c.directory = std::move(directory);
  c.command = std::move(command);
  c.parameter = parameters ? "Y" : "N";
  return c;
}

MenuChoice Script(std::string title) {
  MenuChoice c;
  c.title = std::move(title);
  SetKind(c, ChoiceKind::kScript);
  c.return_flag = "N";
  c.parameter = "N";
  return c;
}

}  // namespace

// The index plus one is the choice number: m[0] is choice 1 and m[2], the script, is choice 3.
// Moving either means changing the numbers in WriteSampleTree too.
MenuChoices SampleMainMenu() {
  MenuChoices m;
  m[0] = SubMenu("Tools");
  m[1] = Program("List the files", ".", "ls -l|less", false, false);
  m[2] = Script("Date and files (script)");
  m[3] = Program("Guarded: note the date", "\\WORK", "date>>KEPT", false, false);
  m[3].password = std::string(kSamplePassword);
  return m;
}

MenuChoices SampleToolsMenu() {
  MenuChoices m;
  m[0] = Program("Write the date to a file", "\\WORK", "date>>DATES", false, false);
  m[1] = Program("Add a note (asks for it)", "\\WORK", "echo>>NOTES", true, false);
  m[2] = SubMenu("More tools");
  return m;
}

MenuChoices SampleMoreToolsMenu() {
  MenuChoices m;
  m[0] = Program("Note the time, go to main", "\\WORK", "date>>DATES", false, true);
  m[1] = Program("List the work files", "\\WORK", "ls -l|less", false, false);
  return m;
}

// The shell runs each command line by itself and stops at the first nonzero status, while a cd
// carries over to the lines after it. The doubled backslash before n leaves \n in the file for
// printf to turn into a line break; the final read keeps the output in view until Enter.
std::string SampleScript() {
  return "C:\r\n"
         "cd \\WORK\r\n"
         "date\r\n"
         "ls -l\r\n"
         "printf '\\nPress Enter to return to the menu. '\r\n"
         "read answer\r\n";
}

SetupRecord SampleSetup() {
  SetupRecord setup = SetupProgramDefaults();
  setup.banner_title = std::string(kSampleBanner);
  return setup;
}

SampleTreeOutcome WriteSampleTree(const std::string& directory) {
  // Runs before the check for a main menu, so a tree already there also gets its work directory if
  // that is missing.
  if (!MakeDirectories(directory + "/" + std::string(kSampleWorkDirectory))) return SampleTreeOutcome::kFailed;
  PosixFileSystem files(directory);
  if (files.Exists(MenuFileName(kMainMenuName))) return SampleTreeOutcome::kAlreadyThere;
  // The main menu goes last: a tree cut short by a failure is written again next time.
  // Tools is the main menu's choice 1, its More tools choice 3; the script is the main menu's choice 3.
  const std::string tools = SubMenuName(0, kMainMenuName, 1);
  // The chain stops at the first failed write; files written before it stay in place.
  const bool written = SaveMenuFile(files, tools, SampleToolsMenu()) &&
                       SaveMenuFile(files, SubMenuName(1, tools, 3), SampleMoreToolsMenu()) &&
                       files.WriteAtomic(ScriptFileName(0, kMainMenuName, 3), SampleScript()) == FileError::kNone &&
                       files.WriteAtomic(kSetupFileName, PackSetupRecord(SampleSetup(), DefaultColors(7))) ==
                           FileError::kNone &&
                       SaveMenuFile(files, kMainMenuName, SampleMainMenu());
  return written ? SampleTreeOutcome::kWritten : SampleTreeOutcome::kFailed;
}

}  // namespace tarvo
