// The choices' own problems: a program whose command or Directory is not
// there, shell code a DOS-era tree would not hold, a password without a
// choice, two choices of one title.
#include <algorithm>
#include <map>

#include "formats/dos_paths.h"
#include "formats/menu_file.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/program_paths.h"
#include "tree/tree_check.h"
#include "tree/tree_model.h"

namespace tarvo {
namespace {

// Add puts this in front of a warning's text, so the printed line shows the difference that
// TreeProblem::warning carries for the program.
constexpr std::string_view kWarning = "warning: ";

// The commands /bin/sh runs itself: never looked for on PATH.
constexpr std::string_view kShellBuiltins[] = {
    ":", ".", "[", "alias", "bg", "break", "cd", "command", "continue", "echo", "eval", "exec", "exit",
    "export", "false", "fg", "getopts", "hash", "jobs", "kill", "printf", "pwd", "read", "readonly",
    "return", "set", "shift", "test", "times", "trap", "true", "type", "ulimit", "umask", "unalias",
    "unset", "wait"};

// Shell code DOS's COMMAND.COM had no such use for. Its pipe "|" (DIR|MORE)
// and redirections were everyday DOS and are not among them.
constexpr std::string_view kMetacharacters[] = {";", "&", "$(", "`"};

// For reading only: the text becomes UTF-8, but a quote inside it is not escaped.
std::string Quoted(std::string_view cp437) { return "\"" + Cp437ToUtf8(cp437) + "\""; }

// Needs a path of at least one letter, since the last one names the choice: path "DC" with title
// Chess gives choice C "Chess".
std::string ChoiceName(const ChoicePath& path, const MenuChoice& choice) {
  return std::string("choice ") + path.back() + " " + Quoted(choice.title);
}

// A choice's record stands in the menu above it: "D" is in the main menu, "DC" in menu "D". The
// name as stored on disk comes first, so that the message names a file the user can find.
std::string MenuFileOf(const TreeSnapshot& tree, const ChoicePath& path) {
  const std::string menu = path.size() == 1 ? std::string(kMainMenuName) : ParentOf(path);
  const TreeFile* file = tree.Find(TreeFileKind::kMenu, menu);
  return file ? file->stored : MenuFileName(menu);
}

// The command's first word as the shell reads it: up to a blank or an operator.
std::string CommandWord(std::string_view command) {
  // "DIR|MORE" gives "DIR"; without a blank or operator the whole command is the word. A command
  // that starts with one gives an empty word, which CheckCommand passes over.
  const size_t end = command.find_first_of(" \t<>|;&()");
  return std::string(command.substr(0, end));
}

// Made for one run: the checks add to problems_ as they go, and Run hands the list out.
class ChoiceChecker {
 public:
  ChoiceChecker(const TreeSnapshot& tree, const std::string& menu_directory, std::string_view search_path)
      : tree_(tree), model_(ModelOfTree(tree)), directory_(menu_directory), search_path_(search_path) {}

  std::vector<TreeProblem> Run() {
    for (const auto& [path, node] : model_.nodes) {
      const ChoiceKind kind = KindOf(node.choice);
      if (kind == ChoiceKind::kProgram && !node.choice.command.empty()) CheckProgram(path, node.choice);
      if (kind == ChoiceKind::kScript && node.script) CheckScript(path, *node.script);
    }
    // The main menu is no choice of the model, so the loop below would not reach its records.
    CheckMenuRecords(std::string(kMainMenuName));
    for (const auto& [path, node] : model_.nodes)
      if (KindOf(node.choice) == ChoiceKind::kMenu && path.size() <= 2) CheckMenuRecords(path);
    // A member is not moved by a plain return; the explicit move saves a copy and leaves problems_
    // spent, so Run is called once.
    return std::move(problems_);
  }

 private:
  void Add(std::string file, std::string text, bool warning = false) {
    TreeProblem problem{std::move(file), (warning ? std::string(kWarning) : "") + text};
    problem.warning = warning;
    problems_.push_back(std::move(problem));
  }

  // The shell code warning comes first because it does not depend on the Directory. A bad
  // Directory then ends the check: without a place to run in, a search for the command would only
  // add a second, misleading problem.
  void CheckProgram(const ChoicePath& path, const MenuChoice& choice) {
    const std::string file = MenuFileOf(tree_, path), name = ChoiceName(path, choice);
    Metacharacters(file, name + ": command " + Quoted(choice.command), choice.command);
    const std::string shown_directory = choice.directory.empty() ? "." : Cp437ToUtf8(choice.directory);
    const auto relative = MapDirectory(choice.directory);
    if (!relative) {
      Add(file, name + ": its Directory " + shown_directory + " leads out of the menu directory; correct it in tarvo3");
      return;
    }
    const std::string run_in = ResolveDirectoryCase(directory_, *relative);
    if (!IsDirectory(run_in)) {
      Add(file, name + ": its Directory " + shown_directory +
                    " does not exist below the menu directory; make it, or correct the Directory in tarvo3");
      return;
    }
    CheckCommand(file, name, CommandWord(choice.command), run_in, shown_directory);
  }

  // The order of the tests decides the message: words that are no plain name, then builtins, then
  // paths with a slash, then PATH, and the Directory last.
  void CheckCommand(const std::string& file, const std::string& name, const std::string& word,
                    const std::string& run_in, const std::string& shown_directory) {
    // The shell would expand or take apart such a word, as in "$HOME/chess" or "X=1", so looking
    // for it literally would report a false problem.
    if (word.empty() || word.find_first_of("=$'\"\\*?") != std::string::npos) return;  // shell code: not a name
    if (std::find(std::begin(kShellBuiltins), std::end(kShellBuiltins), word) != std::end(kShellBuiltins)) return;
    const std::string shown = Quoted(word);
    // With a slash in the word the shell does not search PATH, so only the place it runs in
    // counts.
    if (word.find('/') != std::string::npos) {
      if (FindProgram(word, run_in, "").empty())
        Add(file, name + ": command " + shown + " is not found in its Directory " + shown_directory);
      return;
    }
    if (!FindProgram(word, "", search_path_).empty()) return;
    // Reached only when PATH has no such program. Found here, chess would still fail to start, so
    // the message proposes ./chess instead of calling it missing.
    if (!FindProgram(word, run_in, "").empty()) {
      Add(file, name + ": command " + shown + " is in its Directory " + shown_directory +
                    ", but the shell looks for a command without a / on PATH only; write it as ./" +
                    Cp437ToUtf8(word));
      return;
    }
    Add(file, name + ": command " + shown + " is found neither on PATH nor in its Directory " + shown_directory);
  }

  void CheckScript(const ChoicePath& path, const std::vector<std::string>& lines) {
    const std::string file = CanonicalFileName(TreeFileKind::kScript, path);
    for (size_t i = 0; i < lines.size(); ++i)
      Metacharacters(file, "line " + std::to_string(i + 1) + " " + Quoted(lines[i]), lines[i]);
  }

  // Gives at most one warning for a text, naming each kind of shell code once in table order: "a
  // && b; c" is reported with "; &". Quotes are not considered, one reason why this is only a
  // warning.
  void Metacharacters(const std::string& file, const std::string& what, std::string_view text) {
    std::string found;
    for (std::string_view meta : kMetacharacters)
      if (text.find(meta) != std::string_view::npos) found += (found.empty() ? "" : " ") + std::string(meta);
    if (!found.empty())
      Add(file, what + " holds shell code (" + found + ") a DOS-era tree would not have; make sure it is meant",
          true);
  }

  // The records of one menu: a password on a choice without a title, two choices of one title.
  void CheckMenuRecords(const std::string& menu) {
    const TreeFile* file = tree_.Find(TreeFileKind::kMenu, menu);
    if (!file || !file->MenuBytes()) return;
    const std::string_view bytes = *file->MenuBytes();
    std::map<std::string, char> titles;
    // Records count from 1, as ChoiceLetter expects. The size test keeps a cut-off record at the
    // end of the file from being read.
    for (int n = 1; n <= kChoicesPerMenu && static_cast<size_t>(n) * kChoiceRecordSize <= bytes.size(); ++n) {
      const MenuChoice choice =
          ChoiceOfRecord(bytes.substr(static_cast<size_t>(n - 1) * kChoiceRecordSize, kChoiceRecordSize));
      const char letter = ChoiceLetter(n);
      // Records without a title must not reach the map below, or two blank ones would count as
      // choices of one title.
      if (choice.title.empty()) {
        if (!choice.password.empty())
          Add(file->stored, std::string("record ") + letter +
                                " has a password but no title, so no choice shows there; retype choice " + letter +
                                " in tarvo3 and save the menu");
        continue;
      }
      // Upper case makes "Chess" and "CHESS" one title. emplace keeps the first letter seen, so
      // the same title at A, B and C is reported as A and B, then A and C.
      const auto [seen, first] = titles.emplace(UpperAscii(choice.title), letter);
      if (!first)
        Add(file->stored, std::string("choices ") + seen->second + " and " + letter + " have the same title " +
                              Quoted(choice.title) + "; a user cannot tell them apart",
            true);
    }
  }

  // Only a reference: the snapshot must outlive the checker.
  const TreeSnapshot& tree_;
  const TreeModel model_;
  const std::string directory_;
  const std::string search_path_;
  std::vector<TreeProblem> problems_;
};

}  // namespace

std::vector<TreeProblem> CheckChoices(const TreeSnapshot& tree, const std::string& menu_directory,
                                      std::string_view search_path) {
  return ChoiceChecker(tree, menu_directory, search_path).Run();
}

}  // namespace tarvo
