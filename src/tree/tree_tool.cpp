#include "tree/tree_tool.h"

#include <algorithm>
#include <fstream>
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
#include "tree/tree_export.h"
#include "tree/tree_import.h"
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
                 std::ostream& err) {
  for (const std::string& option : args.options)
    if (std::find(allowed.begin(), allowed.end(), option) == allowed.end()) {
      err << kTreeToolName << " " << args.command << ": unknown option " << option << "\n" << TreeToolUsage();
      return false;
    }
  if (args.operands.size() != operands) {
    err << kTreeToolName << " " << args.command << ": "
        << (operands == 0 ? "takes no file name" : "needs one tree file (or - for standard input)") << "\n"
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
    err << kTreeToolName << ": cannot lock the menu tree against other programs; nothing was changed\n";
  return 1;
}

int Check(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (!OnlyOptions(args, {"--repair"}, 0, err)) return 2;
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
  const auto tree = Snapshot(dir, err, SnapshotContents::kMenusAndSetup);
  if (!tree) return 2;
  std::vector<std::string> lines;
  for (const TreeProblem& problem : CheckTree(*tree, files)) lines.push_back(problem.Line());
  for (const std::string& line : lines) out << line << "\n";
  return lines.empty() ? 0 : 1;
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

// The whole stream when it is at most kLargestTreeFile bytes; false when it is longer.
bool ReadBounded(std::istream& in, std::string& text) {
  std::vector<char> chunk(size_t{1} << 16);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    text.append(chunk.data(), static_cast<size_t>(in.gcount()));
    if (text.size() > kLargestTreeFile) return false;
  }
  return true;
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
  std::string text;
  std::ifstream file;
  if (source != "-") {
    file.open(source, std::ios::binary);
    if (!file) {
      err << kTreeToolName << ": cannot read " << source << "\n";
      return 1;
    }
  }
  if (!ReadBounded(source == "-" ? in : file, text)) {
    err << kTreeToolName << ": " << shown << " is larger than " << (kLargestTreeFile >> 20)
        << " MiB, more than any menu tree's export; nothing was written\n";
    return 1;
  }
  std::vector<ImportError> errors;
  const auto plan = PlanImport(text, errors);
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
  const TreeRepair repair = SettleTreeChange(files, &lock);
  if (repair.line) out << *repair.line << "\n";
  if (repair.unfinished) {
    err << kTreeToolName << ": an earlier change of these menus stays unfinished; run " << kTreeToolName
        << " check --repair first; nothing was written\n";
    return 1;
  }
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

}  // namespace

std::string TreeToolUsage() {
  return "Usage: tarvo-tree [-C DIR] show [--passwords] [--json]\n"
         "       tarvo-tree [-C DIR] check [--repair]\n"
         "       tarvo-tree [-C DIR] export [--no-setup] > tree.toml\n"
         "       tarvo-tree [-C DIR] import [--force] tree.toml\n"
         "       tarvo-tree --help | --version\n";
}

int RunTreeTool(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err) {
  if (arguments.size() == 1 && arguments[0] == "--help") {
    out << TreeToolUsage()
        << "\nShows, checks, repairs, exports and imports the whole menu tree of DIR (the\n"
           "current directory unless -C gives another). It never writes outside DIR\n"
           "but through the symbolic links there, as the editors' saves do.\n\n"
           "  show           the tree as an outline; passwords as ******** unless --passwords;\n"
           "                 --json: the same as JSON\n"
           "  check          every problem, one line each with the file and what to do;\n"
           "                 exit status 1 when there is any\n"
           "  check --repair finishes or undoes an interrupted move or delete, removes\n"
           "                 leftover temporary files, moves files no choice reaches into\n"
           "                 lost+found/, prints what it did and then what is left\n"
           "  export         the menus, scripts and setup as one TOML file on standard output\n"
           "                 (--no-setup: without tarvo.cfg)\n"
           "  import FILE    writes the tree of a TOML file (- for standard input) into DIR,\n"
           "                 all or nothing, after checking all of it; DIR must hold no menu,\n"
           "                 script or setup file unless --force: then the tree there is\n"
           "                 replaced whole (files the import lacks are removed; tarvo.cfg\n"
           "                 stays when the import holds no setup)\n";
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
