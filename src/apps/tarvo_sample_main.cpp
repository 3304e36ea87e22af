// tarvo-sample DIR: writes the sample menu tree into DIR.
#include <iostream>
#include <string>

#include "shared/command_line.h"
#include "shell/sample_tree.h"

namespace {
constexpr std::string_view kName = "tarvo-sample";
constexpr std::string_view kDescription =
    "Writes a small sample menu tree into DIR (created when missing); a DIR that\n"
    "already holds MAINMENU.VAR is left as it is.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit";
}  // namespace

int main(int argc, char** argv) {
  using namespace tarvo;
  // Left empty when no argument is given, so the checks below can compare it without looking at
  // argc again.
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 2 && first == "--help") {
    std::cout << "Usage: " << kName << " DIR\n       " << kName << " --help | --version\n" << kDescription << "\n";
    return 0;
  }
  if (argc == 2 && first == "--version") {
    std::cout << VersionText(kName);
    return 0;
  }
  // An option counts only when it stands alone: "--help DIR" ends up here too. A directory whose
  // name starts with "-" has to be given as "./-name".
  if (argc != 2 || first.empty() || first[0] == '-') {
    // With two or more arguments the second is the one named as refused, even if the first was
    // wrong too; with none, only the usage line appears.
    if (argc > 2) std::cerr << RefusedArgumentText(kName, argv[2]);
    else if (argc == 2) std::cerr << RefusedArgumentText(kName, first);
    std::cerr << "Usage: " << kName << " DIR\n";
    return 2;
  }
  // Exit status: 0 also when a tree was already there, so a repeated run succeeds; 1 when writing
  // failed; 2, above, for wrong arguments.
  switch (WriteSampleTree(first)) {
    case SampleTreeOutcome::kWritten: return 0;
    case SampleTreeOutcome::kAlreadyThere:
      std::cerr << kName << ": " << first << " already holds a menu tree; left as it is\n";
      return 0;
    case SampleTreeOutcome::kFailed: break;
  }
  std::cerr << kName << ": cannot write the sample tree into " << first << "\n";
  return 1;
}
