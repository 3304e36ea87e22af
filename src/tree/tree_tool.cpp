#include "tree/tree_tool.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

#include "platform/dos_names.h"
#include "platform/posix_directory.h"
#include "platform/posix_file_system.h"
#include "shared/command_line.h"
#include "tree/tree_check.h"
#include "tree/tree_diff.h"
#include "tree/tree_export.h"
#include "tree/tree_find.h"
#include "tree/tree_history.h"
#include "tree/tree_import.h"
#include "tree/tree_merge.h"
#include "tree/tree_model.h"
#include "tree/tree_show.h"

namespace tarvo {
namespace {

struct Arguments {
  std::string directory = ".";
  std::string command;
  std::vector<std::string> options;
  std::vector<std::string> operands;
};

// None after writing the complaint to err.
std::optional<Arguments> Parse(const std::vector<std::string>& arguments, std::ostream& err) {
  Arguments args;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "-C" || a == "--directory") {
      if (i + 1 >= arguments.size()) {
        err << kTreeToolName << ": " << a << " needs a directory\n";
        return std::nullopt;
      }
      args.directory = arguments[++i];
    } else if (a.rfind("--directory=", 0) == 0) {
      args.directory = a.substr(12);
    } else if (a.size() > 1 && a[0] == '-') {
      args.options.push_back(a);
    } else if (args.command.empty()) {
      args.command = a;
    } else {
      args.operands.push_back(a);
    }
  }
  return args;
}

bool OnlyOptions(const Arguments& args, std::initializer_list<std::string_view> allowed, size_t operands,
                 std::ostream& err, std::string_view needs = "needs one tree file (or - for standard input)") {
  for (const std::string& option : args.options)
    if (std::find(allowed.begin(), allowed.end(), option) == allowed.end()) {
      err << kTreeToolName << " " << args.command << ": unknown option " << option << "\n" << TreeToolUsage();
      return false;
    }
  if (args.operands.size() != operands) {
    err << kTreeToolName << " " << args.command << ": "
        << (operands == 0 ? "takes no file name" : needs) << "\n"
        << TreeToolUsage();
    return false;
  }
  return true;
}

bool Has(const Arguments& args, std::string_view option) {
  return std::find(args.options.begin(), args.options.end(), option) != args.options.end();
}

std::optional<TreeSnapshot> Snapshot(const PosixDirectory& dir, std::ostream& err,
                                     SnapshotContents contents = SnapshotContents::kEverything) {
  std::optional<TreeSnapshot> tree;
  if (dir.IsOpen()) tree = ReadTreeSnapshot(dir, contents);
  if (!tree) err << kTreeToolName << ": cannot read the directory " << dir.Path() << "\n";
  return tree;
}

int Show(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (!OnlyOptions(args, {"--passwords", "--json"}, 0, err)) return 2;
  const PosixDirectory dir(args.directory);
  const auto tree = Snapshot(dir, err);
  if (!tree) return 2;
  const ShowOptions options{Has(args, "--passwords")};
  out << (Has(args, "--json") ? ShowTreeJson(*tree, options) : ShowTreeOutline(*tree, options));
  return 0;
}

// Another program is changing the tree, or no lock could be had at all.
int Unlocked(const TreeLock& lock, std::ostream& err) {
  if (lock.held_by_other())
    err << lock.Refusal() << "\n";
  else
    err << kTreeToolName << ": cannot lock the menu tree against other programs: " << lock.Problem()
        << "; nothing was changed\n";
  return 1;
}

// An earlier change left unfinished is settled first, so that the tree
// changed is a whole one. False (after saying so) when it stays unfinished.
bool Settled(FileSystem& files, const TreeLock& lock, std::ostream& out, std::ostream& err) {
  const TreeRepair repair = SettleTreeChange(files, &lock);
  if (!repair.unfinished) SettleHistory(files);
  if (repair.line) out << *repair.line << "\n";
  if (repair.unfinished)
    err << kTreeToolName << ": an earlier change of these menus stays unfinished; run " << kTreeToolName
        << " check --repair first; nothing was written\n";
  return !repair.unfinished;
}

int Check(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (!OnlyOptions(args, {"--repair", "--strict"}, 0, err)) return 2;
  PosixDirectory dir(args.directory);
  if (!dir.IsOpen()) {
    err << kTreeToolName << ": cannot read the directory " << dir.Path() << "\n";
    return 2;
  }
  PosixFileSystem files(args.directory);
  if (Has(args, "--repair")) {
    // Held to the end: files a move has half renamed would look like orphans.
    const TreeLock lock = TreeLock::Take(files, 0);
    if (!lock.held()) return Unlocked(lock, err);
    for (const std::string& line : RepairTree(dir, files, lock)) out << line << "\n";
  }
  const auto tree = Snapshot(dir, err);
  if (!tree) return 2;
  std::vector<TreeProblem> problems = CheckTree(*tree, files);
  const char* search_path = std::getenv("PATH");
  for (TreeProblem& problem : CheckChoices(*tree, args.directory, search_path ? search_path : ""))
    problems.push_back(std::move(problem));
  std::stable_sort(problems.begin(), problems.end(),
                   [](const TreeProblem& a, const TreeProblem& b) { return a.Line() < b.Line(); });
  bool counted = false;
  for (const TreeProblem& problem : problems) {
    out << problem.Line() << "\n";
    counted = counted || !problem.warning || Has(args, "--strict");
  }
  return counted ? 1 : 0;
}

int Export(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (!OnlyOptions(args, {"--no-setup"}, 0, err)) return 2;
  const PosixDirectory dir(args.directory);
  const auto tree = Snapshot(dir, err);
  if (!tree) return 2;
  std::string unreadable;
  const auto text = ExportTree(*tree, ExportOptions{!Has(args, "--no-setup")}, &unreadable);
  if (!text) {
    err << kTreeToolName << ": cannot read " << unreadable << "; nothing exported\n";
    return 1;
  }
  out << *text;
  return out.good() ? 0 : 1;
}

// The first errors only: a file that is no tree at all would print a line for each of its lines.
void PrintImportErrors(const std::string& shown, const std::vector<ImportError>& errors, std::ostream& err) {
  const size_t printed = std::min(errors.size(), kImportErrorsShown);
  for (size_t i = 0; i < printed; ++i) err << shown << ":" << errors[i].line << ": " << errors[i].text << "\n";
  if (errors.size() > printed)
    err << "and " << (errors.size() >= kMostImportErrors ? "at least " : "") << errors.size() - printed
        << " more errors" << (errors.size() >= kMostImportErrors ? "; checking stopped there" : "") << "\n";
  err << kTreeToolName << ": nothing was written\n";
}

int Import(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (!OnlyOptions(args, {"--force"}, 1, err)) return 2;
  const std::string& source = args.operands[0];
  const std::string shown = source == "-" ? "(standard input)" : source;
  std::ifstream file;
  if (source != "-") {
    file.open(source, std::ios::binary);
    if (!file) {
      err << kTreeToolName << ": cannot read " << source << "\n";
      return 1;
    }
  }
  const std::optional<std::string> text = ReadTreeFile(source == "-" ? in : file);
  if (!text) {
    err << kTreeToolName << ": " << shown << " is larger than " << (kLargestTreeFile >> 20)
        << " MiB, more than any menu tree's export; nothing was written\n";
    return 1;
  }
  std::vector<ImportError> errors;
  const auto plan = PlanImport(*text, errors);
  if (!plan) {
    PrintImportErrors(shown, errors, err);
    return 1;
  }
  PosixDirectory dir(args.directory);
  if (!dir.IsOpen()) {
    err << kTreeToolName << ": cannot open the directory " << dir.Path() << "\n";
    return 2;
  }
  PosixFileSystem files(args.directory);
  const TreeLock lock = TreeLock::Take(files, 0);
  if (!lock.held()) return Unlocked(lock, err);
  // An earlier change left unfinished is settled first: the tree to replace is then a whole one.
  if (!Settled(files, lock, out, err)) return 1;
  const bool force = Has(args, "--force");
  const std::vector<std::string> existing = ExistingTreeFiles(dir);
  if (!existing.empty() && !force) {
    err << kTreeToolName << ": " << dir.Path() << " already holds menu tree files (" << ShownFileName(existing.front());
    if (existing.size() > 1) err << " and " << existing.size() - 1 << " more";
    err << "); import into a directory without them, or give --force to replace the tree there\n";
    return 1;
  }
  // With --force the former tree goes whole, files of other letter cases too: no two files of one name remain.
  std::string why;
  int removed = 0;
  if (!WriteImport(files, *plan, existing, why, &removed)) {
    err << kTreeToolName << ": " << why << "\n";
    return 1;
  }
  out << "imported " << plan->menus << (plan->menus == 1 ? " menu, " : " menus, ") << plan->scripts
      << (plan->scripts == 1 ? " script" : " scripts") << (plan->setup ? " and the setup" : "") << " into "
      << dir.Path();
  if (removed > 0) out << " (" << removed << (removed == 1 ? " file" : " files") << " of the former tree removed)";
  out << "\n";
  return 0;
}

// The tree of DIR, or none after saying why.
std::optional<TreeModel> ModelAt(const std::string& path, std::ostream& err) {
  std::string why;
  const auto tree = ReadTreeAt(path, why);
  if (!tree) {
    err << kTreeToolName << ": " << why << "\n";
    return std::nullopt;
  }
  return ModelOfTree(*tree);
}

// As diff(1): 0 the same, 1 different, 2 trouble.
int Diff(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (!OnlyOptions(args, {"--passwords", "--json"}, 1, err, "needs the other tree (a menu directory or a tree file)"))
    return 2;
  const auto mine = ModelAt(args.directory, err);
  if (!mine) return 2;
  const auto other = ModelAt(args.operands[0], err);
  if (!other) return 2;
  const auto differences = DiffTrees(*mine, *other, DiffOptions{Has(args, "--passwords")});
  out << (Has(args, "--json") ? DiffJson(differences) : DiffText(differences));
  return differences.empty() ? 0 : 1;
}

// 0 found, 1 none, 2 trouble.
int Find(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (!OnlyOptions(args, {}, 1, err, "needs the text to find")) return 2;
  const auto tree = ModelAt(args.directory, err);
  if (!tree) return 2;
  const auto found = FindInTree(*tree, args.operands[0]);
  for (const FoundChoice& choice : found) out << FoundLine(choice) << "\n";
  return found.empty() ? 1 : 0;
}

void PrintConflicts(const std::vector<MergeConflict>& conflicts, std::ostream& out, std::ostream& err) {
  for (const MergeConflict& conflict : conflicts) out << "conflict: " << ConflictLine(conflict) << "\n";
  err << kTreeToolName << ": " << conflicts.size() << (conflicts.size() == 1 ? " conflict" : " conflicts")
      << "; nothing was written\n";
}

// 0 merged (or nothing to carry), 1 conflicts or the write failed, 2 trouble.
int Merge(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (!OnlyOptions(args, {"--dry-run", "--passwords"}, 2, err,
                   "needs BASE and THEIRS (menu directories or tree files)"))
    return 2;
  // Base and theirs are read while mine is: most of a merge's time is reading the three trees.
  std::ostringstream base_err, their_err;
  auto base_read = std::async(std::launch::async, [&] { return ModelAt(args.operands[0], base_err); });
  auto their_read = std::async(std::launch::async, [&] { return ModelAt(args.operands[1], their_err); });
  const PosixDirectory dir(args.directory);
  if (!dir.IsOpen()) {
    err << kTreeToolName << ": cannot read the directory " << dir.Path() << "\n";
    return 2;
  }
  const bool dry_run = Has(args, "--dry-run");
  // Mine is read under the lock that the write needs: no other program changes it in between.
  PosixFileSystem files(args.directory);
  TreeLock lock;
  if (!dry_run) {
    lock = TreeLock::Take(files, 0);
    if (!lock.held()) return Unlocked(lock, err);
    if (!Settled(files, lock, out, err)) return 1;
  }
  const auto mine = Snapshot(dir, err);
  if (!mine) return 2;
  const TreeModel mine_model = ModelOfTree(*mine);
  const auto base = base_read.get(), theirs = their_read.get();
  err << base_err.str() << their_err.str();
  if (!base || !theirs) return 2;
  const DiffOptions options{Has(args, "--passwords")};
  const MergeOutcome merged = MergeTrees(*base, mine_model, *theirs, options);
  if (!merged.conflicts.empty()) {
    PrintConflicts(merged.conflicts, out, err);
    return 1;
  }
  out << DiffText(DiffTrees(mine_model, merged.tree, options));
  const MergeFiles changed = FilesOfMerge(*mine, mine_model, merged.tree);
  if (dry_run || (changed.writes.empty() && changed.removes.empty())) return 0;
  std::string why;
  if (!ReplaceTreeFiles(files, changed.writes, changed.removes, "merge", why)) {
    err << kTreeToolName << ": " << why << "\n";
    return 1;
  }
  return 0;
}

int Log(const Arguments& args, std::ostream& out, std::ostream& err) {
  PosixFileSystem files(args.directory);
  return RunLog(files, args.options, args.operands, out, err);
}

// 0 taken back (or put in again), 1 refused, 2 trouble.
int TakeBack(const Arguments& args, bool redo, std::ostream& out, std::ostream& err) {
  if (!OnlyOptions(args, {}, 0, err)) return 2;
  PosixFileSystem files(args.directory);
  const TreeLock lock = TreeLock::Take(files, 0);
  if (!lock.held()) return Unlocked(lock, err);
  if (!Settled(files, lock, out, err)) return 1;
  return RunTakeBack(files, redo, out, err);
}

}  // namespace

std::string TreeToolUsage() {
  return "Usage: tarvo-tree [-C DIR] show [--passwords] [--json]\n"
         "       tarvo-tree [-C DIR] check [--repair] [--strict]\n"
         "       tarvo-tree [-C DIR] export [--no-setup] > tree.toml\n"
         "       tarvo-tree [-C DIR] import [--force] tree.toml\n"
         "       tarvo-tree [-C DIR] diff [--passwords] [--json] OTHER\n"
         "       tarvo-tree [-C DIR] merge [--dry-run] [--passwords] BASE THEIRS\n"
         "       tarvo-tree [-C DIR] find TEXT\n"
         "       tarvo-tree [-C DIR] log [--json] [N]\n"
         "       tarvo-tree [-C DIR] log --off | --on | --keep=N | --keep-bytes=N\n"
         "       tarvo-tree [-C DIR] undo | redo\n"
         "       tarvo-tree --help | --version\n";
}

int RunTreeTool(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err) {
  if (arguments.size() == 1 && arguments[0] == "--help") {
    out << TreeToolUsage()
        << "\nShows, checks, repairs, exports, imports, compares, merges and searches the\n"
           "whole menu tree of DIR (the current directory unless -C gives another). It\n"
           "never writes outside DIR but through the symbolic links there, as the\n"
           "editors' saves do.\n\n"
           "  show           the tree as an outline; passwords as ******** unless\n"
           "                 --passwords; --json: the same as JSON\n"
           "  check          every problem, one line each with the file and what to do;\n"
           "                 exit status 1 when there is any (a warning only with --strict)\n"
           "  check --repair finishes or undoes an interrupted move or delete, removes\n"
           "                 leftover temporary files, moves files no choice reaches into\n"
           "                 lost+found/, prints what it did and then what is left\n"
           "  export         the menus, scripts and setup as one TOML file on standard\n"
           "                 output (--no-setup: without tarvo.cfg)\n"
           "  import FILE    writes the tree of a TOML file (- for standard input) into\n"
           "                 DIR, all or nothing, after checking all of it; DIR must hold\n"
           "                 no menu, script or setup file unless --force: then the tree\n"
           "                 there is replaced whole (files the import lacks are removed;\n"
           "                 tarvo.cfg stays when the import holds no setup)\n"
           "  diff OTHER     every difference from OTHER (a directory or a tree file), one\n"
           "                 line each in tree order; exit status 1 when there is any\n"
           "  merge BASE THEIRS\n"
           "                 carries the changes THEIRS made since BASE into DIR, all or\n"
           "                 nothing; conflicts are listed and nothing is written\n"
           "  find TEXT      every choice whose title, command, directory or script lines\n"
           "                 hold TEXT, letter case aside\n"
           "  log [N]        the tree's history, newest first, one line a change; N: that\n"
           "                 change with its files and its difference; --json as JSON;\n"
           "                 --off, --on, --keep=N, --keep-bytes=N set what it keeps\n"
           "  undo           takes back the newest change not yet taken back, all or\n"
           "                 nothing; refused when a file it would write was changed since\n"
           "  redo           puts the newest change taken back in again\n";
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    out << VersionText(kTreeToolName);
    return 0;
  }
  const auto args = Parse(arguments, err);
  if (!args) return 2;
  if (args->command == "show") return Show(*args, out, err);
  if (args->command == "check") return Check(*args, out, err);
  if (args->command == "export") return Export(*args, out, err);
  if (args->command == "import") return Import(*args, in, out, err);
  if (args->command == "diff") return Diff(*args, out, err);
  if (args->command == "merge") return Merge(*args, out, err);
  if (args->command == "find") return Find(*args, out, err);
  if (args->command == "log") return Log(*args, out, err);
  if (args->command == "undo") return TakeBack(*args, false, out, err);
  if (args->command == "redo") return TakeBack(*args, true, out, err);
  // An option before any command is named first: it is what the user typed wrong.
  std::string complaint = "no command given";
  if (!args->command.empty())
    complaint = "unknown command '" + args->command + "'";
  else if (!args->options.empty())
    complaint = "unknown option " + args->options.front();
  err << kTreeToolName << ": " << complaint << "\n" << TreeToolUsage();
  return 2;
}

}  // namespace tarvo
