#include "shared/command_line.h"

#include <cstdio>
#include <cstdlib>

namespace tarvo {

std::string UsageText(std::string_view program, std::string_view description) {
  std::string text = "Usage: " + std::string(program) + " [--help | --version]\n";
  text += std::string(description) + "\n\n";
  text += "  --help     show this help and exit\n";
  text += "  --version  show the version and exit\n";
  return text;
}

std::string VersionText(std::string_view program) { return std::string(program) + " " + TARVO_VERSION + "\n"; }

std::string RefusedArgumentText(std::string_view program, std::string_view argument) {
  const bool option = argument.size() > 1 && argument[0] == '-';
  return std::string(program) + (option ? ": unknown option " : ": unexpected argument ") + std::string(argument) +
         "\n";
}

std::optional<int> StandardArgumentsOutcome(const std::vector<std::string>& arguments, std::string_view program,
                                            std::string_view description, std::string& out, std::string& err) {
  if (arguments.empty()) return std::nullopt;
  if (arguments.size() == 1 && arguments[0] == "--help") {
    out += UsageText(program, description);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    out += VersionText(program);
    return 0;
  }
  // The one that is wrong: an unknown one, or the one after --help or --version.
  const auto known = [](const std::string& a) { return a == "--help" || a == "--version"; };
  size_t refused = 0;
  while (refused + 1 < arguments.size() && known(arguments[refused])) ++refused;
  err += RefusedArgumentText(program, arguments[refused]) + UsageText(program, description);
  return 2;
}

bool HandleStandardArguments(int argc, char** argv, std::string_view program, std::string_view description) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  std::string out, err;
  std::optional<int> status = StandardArgumentsOutcome(arguments, program, description, out, err);
  if (!status) return true;
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  std::fflush(stdout);
  if (*status != 0) std::exit(*status);
  return false;
}

}  // namespace tarvo
