#include "shell/shell_rules.h"

#include <cstdio>

#include "formats/dos_paths.h"
#include "formats/hand_over.h"
#include "formats/script_file.h"
#include "formats/text.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"

namespace tarvo {
namespace {

bool IsDriveOnly(std::string_view text) { return text.size() == 2 && IsDriveLetter(text[0]) && text[1] == ':'; }

// The command word of a line ("cd", "chdir") and where its argument starts:
// DOS takes "cd\x" and "cd.." as well as "cd x".
std::optional<std::string> ChangeDirectoryArgument(std::string_view line) {
  for (std::string_view word : {"chdir", "cd"}) {
    if (line.size() < word.size() || UpperAscii(line.substr(0, word.size())) != UpperAscii(word)) continue;
    std::string_view rest = line.substr(word.size());
    if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t' && rest[0] != '.' && !IsDosSeparator(rest[0])) continue;
    std::string argument = Trim(rest);
    while (!argument.empty() && argument.back() == '\t') argument.pop_back();
    while (!argument.empty() && argument.front() == '\t') argument.erase(0, 1);
    return argument;
  }
  return std::nullopt;
}

}  // namespace

ScriptStep ClassifyScriptLine(std::string_view line) {
  const std::string text = Trim(line);
  if (text.empty() || IsDriveOnly(text)) return {ScriptStep::kSkip, {}};
  if (auto argument = ChangeDirectoryArgument(text)) {
    if (argument->empty() || IsDriveOnly(*argument)) return {ScriptStep::kSkip, {}};
    return {ScriptStep::kChangeDirectory, *argument};
  }
  return {ScriptStep::kRun, text};
}

std::vector<std::string> ScriptFileLines(std::string_view bytes) {
  std::vector<std::string> lines = SplitTextLines(bytes);
  if (lines.size() > static_cast<size_t>(kScriptLines)) lines.resize(static_cast<size_t>(kScriptLines));
  for (std::string& line : lines) line = Trim(line);
  return lines;
}

ChoiceAction ActionOf(const MenuChoice& choice, int menu_level) {
  if (choice.title.empty()) return ChoiceAction::kNone;
  switch (KindOf(choice)) {
    case ChoiceKind::kMenu: return menu_level < 2 ? ChoiceAction::kOpenMenu : ChoiceAction::kNone;
    case ChoiceKind::kScript: return ChoiceAction::kRunScript;
    case ChoiceKind::kProgram:
    case ChoiceKind::kUndecided: break;
  }
  return choice.command.empty() ? ChoiceAction::kNone : ChoiceAction::kRunProgram;
}

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

std::string ProgramCommandLine(const MenuChoice& choice, std::string_view parameters) {
  std::string line = choice.command;
  size_t pos = 0;
  while (pos < parameters.size()) {
    if (parameters[pos] == ' ' || parameters[pos] == '\t') {
      ++pos;
      continue;
    }
    size_t end = parameters.find_first_of(" \t", pos);
    if (end == std::string_view::npos) end = parameters.size();
    line += " " + ShellQuote(parameters.substr(pos, end - pos));
    pos = end;
  }
  return line;
}

bool ReturnsToMain(const MenuChoice& choice, const SetupRecord& setup) {
  if (choice.return_flag == "Y") return true;
  if (choice.return_flag == "N") return false;
  return NumberOfText(setup.return_to_main) == 1;
}

bool PasswordMatches(std::string_view typed, std::string_view stored) {
  return UpperAscii(typed) == UpperAscii(stored);
}

EditorStart MenuEditorStart(const ShellState& state) {
  EditorStart start;
  start.key_bytes.push_back(kMenuEditorStartKey);
  if (state.menu_level > 0) start.key_bytes += state.menu_name;
  start.key_bytes.push_back(static_cast<char>(kNameTerminator));
  if (state.menu_level > 0) {
    start.hand_over = PackPathTitles(&state.path_titles[1], static_cast<size_t>(state.menu_level));
  }
  return start;
}

EditorStart SetupStart() { return {std::string(1, kSetupStartKey), std::nullopt}; }

namespace {

// "program B of MAINMENU", "script C of D, line 3", "menu editor on D".
std::string RunName(const RunRecord& run) {
  if (run.letter.empty()) return run.what + " on " + run.menu;
  const std::string name = run.what + " " + run.letter + " of " + run.menu;
  return run.line > 0 ? name + ", line " + std::to_string(run.line) : name;
}

}  // namespace

std::string StartRecord(const RunRecord& run) {
  std::string text = run.user + " started " + RunName(run);
  if (!run.title.empty()) text += " \"" + Cp437ToUtf8(run.title) + "\"";
  return text + ": " + Cp437ToUtf8(run.command);
}

std::string EndRecord(const RunRecord& run, int status, long long milliseconds) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(milliseconds < 0 ? 0 : milliseconds) / 1000.0);
  return run.user + ": " + RunName(run) + " ended with exit status " + std::to_string(status) + " after " + seconds +
         " s";
}

long long BlankingDelay(const SetupRecord& setup) {
  const long minutes = NumberOfText(setup.blanking_minutes);
  return minutes > 0 ? minutes * 60'000LL : 0;
}

std::string FailureLine(std::string_view what, int status) {
  return std::string(what) + " ended with exit status " + std::to_string(status) +
         ". Press any key to return to the menu.";
}

EditorMessage ReadEditorMessage(const std::deque<Key>& queue) {
  if (queue.empty() || queue.front().extended()) return EditorMessage::kNone;
  if (queue.front().code == static_cast<uint8_t>(kNormalEndKey)) return EditorMessage::kNormalEnd;
  if (queue.front().code == static_cast<uint8_t>(kRefusedStartKey)) return EditorMessage::kRefusedStart;
  return EditorMessage::kNone;
}

}  // namespace tarvo
