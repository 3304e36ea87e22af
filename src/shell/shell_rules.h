// What the menu shell decides, as pure rules: where a choice's Directory
// leads, what a script line does, the keys and tarvo.tmp lines that start an
// editor, and where the shell goes after a program.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/dos_paths.h"
#include "formats/menu_file.h"
#include "formats/setup_file.h"
#include "platform/console.h"
#include "shell/shell_state.h"

namespace tarvo {

// One line of a script, as the shell carries it out.
struct ScriptStep {
  enum Kind { kSkip, kChangeDirectory, kRun } kind = kSkip;
  std::string text;  // kChangeDirectory: the directory named; kRun: the line
};
// "X:" alone changes the drive: nothing to do here. "cd <dir>" (also "cd\dir",
// "cd..", "chdir") changes the directory of the lines after it; "cd" alone
// only shows it. Blank lines are skipped; anything else is run.
ScriptStep ClassifyScriptLine(std::string_view line);
// The lines of a script file (CR LF or LF), blanks removed at both ends; at
// most the 20 lines a script holds.
std::vector<std::string> ScriptFileLines(std::string_view bytes);

enum class ChoiceAction { kNone, kOpenMenu, kRunProgram, kRunScript };
// What selecting a titled choice does. A menu choice on a level-2 menu has no
// menu to open (the tree is three levels deep).
ChoiceAction ActionOf(const MenuChoice& choice, int menu_level);

// Text quoted for /bin/sh so that it reaches a command as one literal word,
// whatever it holds ("it's" becomes 'it'\''s').
std::string ShellQuote(std::string_view text);
// The command run for a program choice: its Command as the menu's author wrote
// it (shell code of their own), then each blank-separated word the user typed
// as a literal argument. The typed text is never shell code: "$(id)", ";",
// "|", "*" and the like reach the command as they were typed.
std::string ProgramCommandLine(const MenuChoice& choice, std::string_view parameters);
// After a program or script: back to the main menu, or stay in the menu the
// choice was made in. "Y" and "N" decide; a blank Return follows the setup's default.
bool ReturnsToMain(const MenuChoice& choice, const SetupRecord& setup);
// A typed password against a stored one; letters compare regardless of case,
// since the editors store them upper-cased.
bool PasswordMatches(std::string_view typed, std::string_view stored);

// What the shell leaves for an editor before starting it.
struct EditorStart {
  std::string key_bytes;                   // tarvo.kbd
  std::optional<std::string> hand_over;    // tarvo.tmp, when one is written
};
// TARVO3 on the menu shown: its start key, the menu name and "»"; tarvo.tmp
// with the titles of the level-1 and level-2 menus on the path (CR LF lines;
// a CR or LF inside a title becomes a blank, so that a title is one line).
EditorStart MenuEditorStart(const ShellState& state);
// TARVO2: its start key alone.
EditorStart SetupStart();

// What the system log says of a command the shell starts: who, from which
// menu and choice, what it is, and the command as run.
struct RunRecord {
  std::string user;
  std::string menu;    // MAINMENU, D, DE
  std::string letter;  // the choice's letter; empty for an editor or the exit command
  std::string what;    // "program", "script", "menu editor", "setup", "exit command"
  int line = 0;        // a script's line run; 0 for the others
  std::string title;   // the choice's title (code page 437)
  std::string command; // as run (code page 437)
};
// `alice started program B of MAINMENU "List the files": ls -l|less`. Titles
// and commands come as UTF-8 with their control bytes as pictures, so that a
// record is one line of text whatever a menu holds.
std::string StartRecord(const RunRecord& run);
// `alice: program B of MAINMENU ended with exit status 0 after 1.2 s`; a
// script line is "script C of MAINMENU, line 3".
std::string EndRecord(const RunRecord& run, int status, long long milliseconds);

// The setup's blanking minutes as milliseconds without a key; 0: no blanking.
long long BlankingDelay(const SetupRecord& setup);

// The line under the output of a command that failed: what ended and how,
// and the key that brings the menu back, in one acknowledgement.
std::string FailureLine(std::string_view what, int status);

// The one-key message an editor left in tarvo.kbd.
enum class EditorMessage { kNone, kNormalEnd, kRefusedStart };
EditorMessage ReadEditorMessage(const std::deque<Key>& queue);

}  // namespace tarvo
