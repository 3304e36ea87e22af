/*
 * Runs the tarvo-tree command line: RunTreeTool parses the arguments, picks one function by the
 * command word and returns its exit status. When import, merge, move, copy, undo and redo are to
 * write, they take the tree's lock first and settle any change left unfinished, so that what
 * follows works on a whole tree no other program is changing. Planning and writing are done by the
 * other tree modules; the functions here order those steps, print results to out and complaints to
 * err.
 */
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
#include "platform/files/posix_directory.h"
#include "platform/files/posix_file_system.h"
#include "shared/command_line.h"
#include "tree/tree_check.h"
#include "tree/tree_diff.h"
#include "tree/tree_export.h"
#include "tree/tree_find.h"
#include "tree/tree_history.h"
#include "tree/tree_import.h"
#include "tree/tree_merge.h"
#include "tree/tree_model.h"
#include "tree/tree_move.h"
#include "tree/tree_show.h"

namespace tarvo {
namespace {

// The command line after Parse: the first word that is no option is the command, later ones its
// operands. Options keep their order and are not judged until the command's own function runs.
struct Arguments {
  std::string directory = ".";
  std::string command;
  std::vector<std::string> options;
  std::vector<std::string> operands;
};

// A path given on the command line as seen from DIR: -C changes where every
// relative path starts, as it does for git and make. A later -C is taken
// from the earlier one's directory.
std::string Within(const std::string& directory, const std::string& path) {
  // Kept as given: an absolute path, and "-", which stands for standard input and must not become
  // a file in DIR. With -C menus, old.toml becomes menus/old.toml.
  if (directory == "." || path.empty() || path == "-" || path.front() == '/') return path;
  return directory + "/" + path;
}

// The commands whose operands name files or directories.
bool TakesPaths(std::string_view command) {
  // For other commands an operand is a search text, a choice's letters or a log entry's number,
  // which a directory in front would spoil.
  return command == "import" || command == "diff" || command == "merge" || command == "merge-file";
}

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
      // ++i takes the next argument as the value, whatever it looks like. -C a -C b gives a/b,
      // while -C a -C /b gives /b.
      args.directory = Within(args.directory, arguments[++i]);
    } else if (a.rfind("--directory=", 0) == 0) {
      // 12 is the length of "--directory=".
      args.directory = Within(args.directory, a.substr(12));
    } else if (a.size() > 1 && a[0] == '-') {
      // Reached by options before the command as well, so "--json show" means the same as "show
      // --json". A lone "-" is too short for this branch and, once a command is given, becomes an
      // operand.
      args.options.push_back(a);
    } else if (args.command.empty()) {
      args.command = a;
    } else {
      args.operands.push_back(a);
    }
  }
  // Done after the loop, since a -C may follow the operands: diff old.toml -C menus still reads
  // menus/old.toml.
  if (TakesPaths(args.command))
    for (std::string& operand : args.operands) operand = Within(args.directory, operand);
  return args;
}

// The check each command but log starts with: every option must be in allowed, and the number of
// operands must match exactly. It writes the complaint and the usage itself, so callers just
// return 2. needs words the complaint for commands that take operands; with operands 0 a fixed
// text is used.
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

// None when the directory did not open or the snapshot could not be read; the complaint is the
// same for both and is already written, so callers only return.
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
  // The two cases need different words: when another program holds the lock, Refusal is the whole
  // line, while Problem says why no lock could be had. Either way the caller stops with status 1.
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
  // Needs the lock already held by the caller. What the repair did goes to out even when it could
  // not finish, and the caller must stop on false, before it plans or writes anything.
  const TreeRepair repair = SettleTreeAndHistory(files, &lock);
  if (repair.line) out << *repair.line << "\n";
  if (repair.unfinished)
    err << kTreeToolName << ": an earlier change of these menus stays unfinished; run " << kTreeToolName
        << " check --repair first; nothing was written\n";
  return !repair.unfinished;
}

// With --repair the repair runs first and the snapshot is read after it, so the problems listed
// are those that remain. Status 0 means nothing that counts was found, 1 that something was or
// that the lock was refused, 2 that the check could not run.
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
  // Both checks' findings are mixed into one list in the order of their lines; the sort is stable,
  // so findings with equal lines stay in the order they were added.
  std::stable_sort(problems.begin(), problems.end(),
                   [](const TreeProblem& a, const TreeProblem& b) { return a.Line() < b.Line(); });
  bool counted = false;
  for (const TreeProblem& problem : problems) {
    out << problem.Line() << "\n";
    // Warnings are always printed but turn the status to 1 only under --strict: one warning alone
    // gives 0, or 1 with --strict.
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
  // The whole text is built before anything is printed, so an unreadable file leaves standard
  // output empty and not half an export. unreadable receives the name of the file that stopped it.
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
  // Were the limit 20, then 30 errors would print 20 lines and "and 10 more errors". A list that
  // reached kMostImportErrors was cut off there, so the rest is only a lower bound and is said
  // with "at least".
  if (errors.size() > printed)
    err << "and " << (errors.size() >= kMostImportErrors ? "at least " : "") << errors.size() - printed
        << " more errors" << (errors.size() >= kMostImportErrors ? "; checking stopped there" : "") << "\n";
  err << kTreeToolName << ": nothing was written\n";
}

// The text is read and planned in full before the directory is opened or locked, so a faulty file
// never reaches the tree, and the lock is not held while a large file is parsed. From the lock on
// the order matters: settle, list the existing files, refuse or go on, write.
int Import(const Arguments& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (!OnlyOptions(args, {"--force"}, 1, err)) return 2;
  const std::string& source = args.operands[0];
  const std::string shown = source == "-" ? "(standard input)" : source;
  std::ifstream file;
  // Standard input is not opened here; file then stays closed and ReadTreeFile reads from in.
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
  // Listed under the lock and after settling, because WriteImport gets this list as the former
  // tree to replace; a list made earlier could be out of date by then.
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

// As diff(1): 0 the same, 1 different, 2 trouble. With one operand it is the
// old side and DIR the new one, as git diff REV shows REV to the working tree.
int Diff(const Arguments& args, std::ostream& out, std::ostream& err) {
  // Two operands are allowed, and one is asked for in any other case, so that none or three make
  // OnlyOptions refuse the count.
  const size_t operands = args.operands.size() == 2 ? 2 : 1;
  if (!OnlyOptions(args, {"--passwords", "--json"}, operands, err,
                   "needs OLD, or OLD and NEW (menu directories or tree files)"))
    return 2;
  const auto old_tree = ModelAt(args.operands[0], err);
  if (!old_tree) return 2;
  const auto new_tree = ModelAt(args.operands.size() == 2 ? args.operands[1] : args.directory, err);
  if (!new_tree) return 2;
  const auto differences = DiffTrees(*old_tree, *new_tree, DiffOptions{Has(args, "--passwords")});
  out << (Has(args, "--json") ? DiffJson(differences) : DiffText(differences));
  return differences.empty() ? 0 : 1;
}

// 0 found, 1 none, 2 trouble.
int Find(const Arguments& args, std::ostream& out, std::ostream& err) {
  // Exactly one operand: a text of two words must arrive quoted as one argument, or the count
  // refuses it.
  if (!OnlyOptions(args, {}, 1, err, "needs the text to find")) return 2;
  const auto tree = ModelAt(args.directory, err);
  if (!tree) return 2;
  const auto found = FindInTree(*tree, args.operands[0]);
  for (const FoundChoice& choice : found) out << FoundLine(choice) << "\n";
  return found.empty() ? 1 : 0;
}

// The side --ours or --theirs takes for every conflict; none, after saying
// why, when both are given.
std::optional<MergeSide> SideTaken(const Arguments& args, std::ostream& err) {
  const bool ours = Has(args, "--ours"), theirs = Has(args, "--theirs");
  if (ours && theirs) {
    err << kTreeToolName << " " << args.command << ": --ours and --theirs take opposite sides; give one\n"
        << TreeToolUsage();
    return std::nullopt;
  }
  // kNeither is a value, not none: it means neither option was given and conflicts stay open.
  // Callers test the optional just for the error.
  return ours ? MergeSide::kMine : theirs ? MergeSide::kTheirs : MergeSide::kNeither;
}

// Each conflict settled for a side, or each conflict left with how to settle
// it (nothing was written then, as kept says). False when there are conflicts.
bool NoConflicts(const MergeOutcome& merged, MergeSide side, std::string_view kept, std::ostream& out,
                 std::ostream& err) {
  const char* taken = side == MergeSide::kTheirs ? "settled for theirs: " : "settled for mine: ";
  for (const MergeConflict& conflict : merged.settled) out << taken << ConflictLine(conflict) << "\n";
  if (merged.conflicts.empty()) return true;
  for (const MergeConflict& conflict : merged.conflicts) out << "conflict: " << ConflictLine(conflict) << "\n";
  const size_t count = merged.conflicts.size();
  const bool one = count == 1;
  err << kTreeToolName << ": " << count << (one ? " conflict; " : " conflicts; ") << kept << "; to settle "
      << (one ? "it" : "them") << ", merge again with --ours (mine's " << (one ? "value" : "values")
      << ") or --theirs (theirs'), or after changing mine to the " << (one ? "value" : "values") << " wanted\n";
  return false;
}

// 0 merged (or nothing to carry), 1 conflicts or the write failed, 2 trouble.
int Merge(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (!OnlyOptions(args, {"--dry-run", "--passwords", "--ours", "--theirs"}, 2, err,
                   "needs BASE and THEIRS (menu directories or tree files)"))
    return 2;
  const auto side = SideTaken(args, err);
  if (!side) return 2;
  // Base and theirs are read while mine is: most of a merge's time is reading the three trees.
  std::ostringstream base_err, their_err;
  // Each reader has its own stream, since two threads must not write to err at once. The streams
  // must stay declared ahead of the futures: a future from std::async waits in its destructor, so
  // on an early return the threads end while the streams still exist.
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
  // Declared outside the branch so that it lives until the function returns and covers the write.
  // A dry run leaves it untaken, since nothing is written.
  TreeLock lock;
  if (!dry_run) {
    lock = TreeLock::Take(files, 0);
    if (!lock.held()) return Unlocked(lock, err);
    if (!Settled(files, lock, out, err)) return 1;
  }
  // Read after settling, so that mine is a whole tree. The snapshot is kept beside its model
  // because FilesOfMerge needs both.
  const auto mine = Snapshot(dir, err);
  if (!mine) return 2;
  const TreeModel mine_model = ModelOfTree(*mine);
  // get() waits for each reader and may be called once per future. Their streams are read after
  // it, when the threads no longer write, and base's complaint comes first whichever reader ended
  // first.
  const auto base = base_read.get(), theirs = their_read.get();
  err << base_err.str() << their_err.str();
  if (!base || !theirs) return 2;
  const DiffOptions options{Has(args, "--passwords")};
  const MergeOutcome merged = MergeTrees(*base, mine_model, *theirs, options, *side);
  if (!NoConflicts(merged, *side, "nothing was written", out, err)) return 1;
  // Printed for a dry run and a real merge alike, and before the write: a failed write leaves this
  // list on out with status 1.
  out << DiffText(DiffTrees(mine_model, merged.tree, options));
  const MergeFiles changed = FilesOfMerge(*mine, mine_model, merged.tree);
  // Also stops here when mine already holds everything theirs changed, so no empty change is
  // written.
  if (dry_run || (changed.writes.empty() && changed.removes.empty())) return 0;
  std::string why;
  if (!ReplaceTreeFiles(files, changed.writes, changed.removes, "merge", why)) {
    err << kTreeToolName << ": " << why << "\n";
    return 1;
  }
  return 0;
}

// The files of a tree file's snapshot with a merge's writes and removes made.
TreeSnapshot WithMerge(const TreeSnapshot& tree, const MergeFiles& changed) {
  // Keyed by stored name, so a write to an existing name replaces its bytes and a new name is
  // added. The setup joins the same map, or it would be lost from the result.
  std::map<std::string, std::string> files;
  for (const TreeFile& file : tree.files) files[file.stored] = file.bytes.value_or("");
  if (tree.setup_stored) files[*tree.setup_stored] = tree.setup_bytes.value_or("");
  for (const TreeFileWrite& write : changed.writes) files[write.name] = write.bytes;
  // Removes come after the writes: a name in both ends up gone.
  for (const std::string& name : changed.removes) files.erase(name);
  return SnapshotOfFiles({files.begin(), files.end()});
}

// The merged tree written over the file at path, whole or not at all.
bool WriteTreeFile(const std::string& path, const TreeSnapshot& tree, std::ostream& err) {
  const auto text = ExportTree(tree, ExportOptions{});
  const size_t slash = path.rfind('/');
  // The directory and the name are passed apart: menus/tree.toml gives menus and tree.toml,
  // /tree.toml gives / and tree.toml, a bare tree.toml gives ".".
  PosixFileSystem files(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
  // With no slash, npos + 1 wraps to 0 and substr gives the whole path.
  if (text && files.WriteAtomic(path.substr(slash + 1), *text) == FileError::kNone) return true;
  err << kTreeToolName << ": cannot write " << path << "; it was left as it was\n";
  return false;
}

// As a merge driver of git: 0 merged into CURRENT, 1 conflicts (CURRENT left
// as it was) or the write failed, 2 trouble.
int MergeFile(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (!OnlyOptions(args, {"--passwords", "--ours", "--theirs"}, 3, err, "needs CURRENT, BASE and OTHER (tree files)"))
    return 2;
  const auto side = SideTaken(args, err);
  if (!side) return 2;
  const std::string& path = args.operands[0];
  // The result is written as one tree file, which cannot take a directory's place, so a directory
  // is refused before any of the three trees is read.
  if (PosixDirectory(path).IsOpen()) {
    err << kTreeToolName << ": " << path << " is a directory; merge-file merges into a tree file, merge into a "
        << "menu directory\n";
    return 2;
  }
  std::string why;
  const auto current = ReadTreeAt(path, why);
  // No return yet: BASE and OTHER are read as well, so one run names each file that cannot be
  // read.
  if (!current) err << kTreeToolName << ": " << why << "\n";
  const auto base = ModelAt(args.operands[1], err);
  const auto other = ModelAt(args.operands[2], err);
  if (!current || !base || !other) return 2;
  const TreeModel current_model = ModelOfTree(*current);
  const DiffOptions options{Has(args, "--passwords")};
  const MergeOutcome merged = MergeTrees(*base, current_model, *other, options, *side);
  if (!NoConflicts(merged, *side, path + " was left as it was", out, err)) return 1;
  out << DiffText(DiffTrees(current_model, merged.tree, options));
  const MergeFiles changed = FilesOfMerge(*current, current_model, merged.tree);
  // With nothing to carry CURRENT is not rewritten, not even with the same tree in another layout.
  if (changed.writes.empty() && changed.removes.empty()) return 0;
  return WriteTreeFile(path, WithMerge(*current, changed), err) ? 0 : 1;
}

// A change of many files of the tree waits for every tarvo3 that has it open:
// which menu an editor has open, and whether it holds changes not saved, its
// mark does not tell. True (the refusal said) when one has.
bool EditorHasTheTreeOpen(FileSystem& files, const std::string& refused, std::ostream& err) {
  // One holder of kTreeOpenFile is enough to refuse. refused is the start of the line, the tool's
  // name and the command, so the message says what was turned down.
  if (!files.LockHolder(kTreeOpenFile)) return false;
  err << refused << "a tarvo3 has these menus open and may hold changes of them not yet saved; try again "
      << "when it has ended\n";
  return true;
}

// 0 moved or copied, 1 refused or the write failed, 2 trouble.
int Transfer(const Arguments& args, ChoiceTransfer how, std::ostream& out, std::ostream& err) {
  // The order is fixed by what each step relies on: the paths are parsed before any file is
  // touched, the lock comes before the editor check and the settling, and the snapshot comes last,
  // so that the plan is made from the very tree it will be written over.
  if (!OnlyOptions(args, {}, 2, err, "needs FROM and TO, each a choice's letters (AC: choice C of menu A)")) return 2;
  const std::string refused = std::string(kTreeToolName) + " " + args.command + ": ";
  const auto from = ParseChoicePath(args.operands[0]), to = ParseChoicePath(args.operands[1]);
  if (!from || !to) {
    // If FROM parsed, TO is the faulty one; when both are faulty, FROM is named.
    err << refused << (from ? args.operands[1] : args.operands[0])
        << " is no choice's path: one to three letters A-T (AC: choice C of menu A)\n";
    return 2;
  }
  const PosixDirectory dir(args.directory);
  if (!dir.IsOpen()) {
    err << kTreeToolName << ": cannot read the directory " << dir.Path() << "\n";
    return 2;
  }
  PosixFileSystem files(args.directory);
  const TreeLock lock = TreeLock::Take(files, 0);
  if (!lock.held()) return Unlocked(lock, err);
  if (EditorHasTheTreeOpen(files, refused, err)) return 1;
  if (!Settled(files, lock, out, err)) return 1;
  const auto tree = Snapshot(dir, err);
  if (!tree) return 2;
  std::string refusal, why;
  const auto plan = PlanTransfer(*tree, ModelOfTree(*tree), how, *from, *to, refusal);
  if (!plan) {
    err << refused << refusal << "\n";
    return 1;
  }
  if (!WriteTransfer(files, *plan, how, why)) {
    err << kTreeToolName << ": " << why << "\n";
    return 1;
  }
  out << (how == ChoiceTransfer::kMove ? "moved " : "copied ") << *from << " to " << *to;
  // Left out at 0: "copied B to E" alone, but "moved AC to E with 3 files below it".
  if (plan->below > 0) out << " with " << plan->below << (plan->below == 1 ? " file" : " files") << " below it";
  out << "\n";
  return 0;
}

// log takes no operand, a number or settings, so the fixed count of OnlyOptions does not fit;
// RunLog gets the options and operands as they came. No lock is taken here.
int Log(const Arguments& args, std::ostream& out, std::ostream& err) {
  PosixFileSystem files(args.directory);
  return RunLog(files, args.options, args.operands, out, err);
}

// 0 taken back (or put in again), 1 refused, 2 trouble.
int TakeBack(const Arguments& args, bool redo, std::ostream& out, std::ostream& err) {
  // undo and redo differ just in the redo flag. Both write the tree, so they keep the order of
  // Transfer: lock, open editor, settling, then the change. An unfinished change must be settled
  // before another is taken back over it.
  if (!OnlyOptions(args, {}, 0, err)) return 2;
  PosixFileSystem files(args.directory);
  const TreeLock lock = TreeLock::Take(files, 0);
  if (!lock.held()) return Unlocked(lock, err);
  if (EditorHasTheTreeOpen(files, std::string(kTreeToolName) + " " + args.command + ": ", err)) return 1;
  if (!Settled(files, lock, out, err)) return 1;
  return RunTakeBack(files, redo, out, err);
}

}  // namespace

// Also printed after a wrong command line, so a new command or option needs its line here, in the
// help text of RunTreeTool and in its own function's list of allowed options.
std::string TreeToolUsage() {
  return "Usage: tarvo-tree [-C DIR] show [--passwords] [--json]\n"
         "       tarvo-tree [-C DIR] check [--repair] [--strict]\n"
         "       tarvo-tree [-C DIR] export [--no-setup] > tree.toml\n"
         "       tarvo-tree [-C DIR] import [--force] tree.toml\n"
         "       tarvo-tree [-C DIR] diff [--passwords] [--json] OLD [NEW]\n"
         "       tarvo-tree [-C DIR] merge [--dry-run] [--passwords] [--ours|--theirs]\n"
         "                           BASE THEIRS\n"
         "       tarvo-tree [-C DIR] merge-file [--passwords] [--ours|--theirs]\n"
         "                           CURRENT BASE OTHER\n"
         "       tarvo-tree [-C DIR] find TEXT\n"
         "       tarvo-tree [-C DIR] move FROM TO\n"
         "       tarvo-tree [-C DIR] copy FROM TO\n"
         "       tarvo-tree [-C DIR] log [--json] [N]\n"
         "       tarvo-tree [-C DIR] log --off | --on | --keep=N | --keep-bytes=N\n"
         "       tarvo-tree [-C DIR] undo | redo\n"
         "       tarvo-tree --help | --version\n";
}

int RunTreeTool(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err) {
  // --help counts when it is the one argument; beside others it is parsed like any other option.
  if (arguments.size() == 1 && arguments[0] == "--help") {
    out << TreeToolUsage()
        << "\nShows, checks, repairs, exports, imports, compares, merges and searches the\n"
           "whole menu tree of DIR, and moves and copies its choices (DIR is the current\n"
           "directory unless -C gives another; the file names given are then taken from\n"
           "DIR, as git -C takes them). Besides merge-file's CURRENT it never writes\n"
           "outside DIR but through the symbolic links there, as the editors' saves do.\n\n"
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
           "  diff OLD [NEW]  every difference from OLD (a directory or a tree file) to NEW\n"
           "                 (DIR when not given), one line each in tree order, as\n"
           "                 \"old\" -> \"new\"; exit status 1 when there is any\n"
           "  merge BASE THEIRS\n"
           "                 carries the changes THEIRS made since BASE into DIR, all or\n"
           "                 nothing; conflicts are listed and nothing is written, unless\n"
           "                 --ours or --theirs settles each for mine or for theirs\n"
           "  merge-file CURRENT BASE OTHER\n"
           "                 the same for three tree files, the result written over\n"
           "                 CURRENT; with conflicts CURRENT is left as it was (a merge\n"
           "                 driver for git: see tarvo-tree(1))\n"
           "  find TEXT      every choice whose title, command, directory or script lines\n"
           "                 hold TEXT, letter case aside\n"
           "  move FROM TO   puts the choice FROM (its letters: AC is choice C of menu A)\n"
           "                 at the free letter TO of any menu, every file below it\n"
           "                 renamed after its new path (AC.VAR becomes E.VAR), all or\n"
           "                 nothing; refused while a tarvo3 has the menus open\n"
           "  copy FROM TO   the same, the choice and its files also left where they are\n"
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
  // Names are matched whole and by letter case. A command added here whose operands are files must
  // join TakesPaths as well, or -C would not apply to them.
  if (args->command == "show") return Show(*args, out, err);
  if (args->command == "check") return Check(*args, out, err);
  if (args->command == "export") return Export(*args, out, err);
  if (args->command == "import") return Import(*args, in, out, err);
  if (args->command == "diff") return Diff(*args, out, err);
  if (args->command == "merge") return Merge(*args, out, err);
  if (args->command == "merge-file") return MergeFile(*args, out, err);
  if (args->command == "find") return Find(*args, out, err);
  if (args->command == "move") return Transfer(*args, ChoiceTransfer::kMove, out, err);
  if (args->command == "copy") return Transfer(*args, ChoiceTransfer::kCopy, out, err);
  if (args->command == "log") return Log(*args, out, err);
  if (args->command == "undo") return TakeBack(*args, false, out, err);
  if (args->command == "redo") return TakeBack(*args, true, out, err);
  // An option before any command is named first: it is what the user typed wrong.
  std::string complaint = "no command given";
  // An unknown command wins over a stray option: "--x foo" complains of foo, "--x" alone of --x.
  if (!args->command.empty())
    complaint = "unknown command '" + args->command + "'";
  else if (!args->options.empty())
    complaint = "unknown option " + args->options.front();
  err << kTreeToolName << ": " << complaint << "\n" << TreeToolUsage();
  return 2;
}

}  // namespace tarvo
