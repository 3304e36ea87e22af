/*
 * Turns the command line and two environment variables into console options, or into text to print
 * and an exit status. HandleStandardArguments is the entry for a main: it takes the environment's
 * settings first, lets StandardArgumentsOutcome apply the arguments over them, then either writes
 * the outcome back to the environment or prints the text and ends the run. The functions below it
 * return or append their results and leave the streams and the process alone.
 */
#include "shared/command_line.h"

#include <cstdio>
#include <cstdlib>

#include "shared/program.h"

namespace tarvo {

std::string UsageText(std::string_view program, std::string_view description) {
  std::string text = "Usage: " + std::string(program) + " [--no-mouse] [--screen-reader] [--help | --version]\n";
  text += std::string(description) + "\n\n";
  text += "  --no-mouse       leave the mouse to the terminal, for selecting text\n";
  text += "                   (also TARVO_MOUSE=0)\n";
  // Only the shell has a highlighted choice to mark; the editors' focus is the cursor alone.
  if (program == ExecutableName(Program::kShell)) {
    text += "  --screen-reader  keep the screen still while idle, the cursor shown on the\n";
    text += "                   focus and the highlighted choice marked with \">\"\n";
  } else {
    text += "  --screen-reader  keep the screen still while idle and the cursor shown on\n";
    text += "                   the focus\n";
  }
  text += "                   (also TARVO_SCREEN_READER=1)\n";
  text += "  --help           show this help and exit\n";
  text += "  --version        show the version and exit\n";
  return text;
}

std::string VersionText(std::string_view program) { return std::string(program) + " " + TARVO_VERSION + "\n"; }

ConsoleOptions ConsoleOptionsOfEnvironment(const char* mouse, const char* screen_reader) {
  ConsoleOptions options;
  // The pointer is tested first because a string_view must not be built from null. Just "0" turns
  // the mouse off; unset, empty or any other text leaves it on, but mouse_asked needs exactly "1".
  options.mouse = !(mouse && std::string_view(mouse) == "0");
  options.mouse_asked = mouse && std::string_view(mouse) == "1";
  options.screen_reader = screen_reader && std::string_view(screen_reader) == "1";
  return options;
}

std::string RefusedArgumentText(std::string_view program, std::string_view argument) {
  // A lone "-" has size 1 and so counts as an unexpected argument, not an option.
  const bool option = argument.size() > 1 && argument[0] == '-';
  return std::string(program) + (option ? ": unknown option " : ": unexpected argument ") + std::string(argument) +
         "\n";
}

std::optional<int> StandardArgumentsOutcome(const std::vector<std::string>& arguments, std::string_view program,
                                            std::string_view description, std::string& out, std::string& err,
                                            ConsoleOptions& options) {
  if (arguments.size() == 1 && arguments[0] == "--help") {
    out += UsageText(program, description);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    out += VersionText(program);
    return 0;
  }
  // --no-mouse and --screen-reader go with each other; anything else is refused:
  // an unknown argument, or the one after --help or --version.
  bool only_options = true;
  for (const std::string& argument : arguments) {
    if (argument == "--no-mouse") {
      options.mouse = false;
    } else if (argument == "--screen-reader") {
      options.screen_reader = true;
    } else {
      only_options = false;
    }
  }
  // An empty list also returns here, so below this line there is at least one argument to index.
  if (only_options) return std::nullopt;
  const auto known = [](const std::string& a) {
    return a == "--help" || a == "--version" || a == "--no-mouse" || a == "--screen-reader";
  };
  // Stops at the first unknown argument, or at the last one if all are known: "--no-mouse --bogus"
  // names --bogus, "--help --no-mouse" names --no-mouse.
  size_t refused = 0;
  while (refused + 1 < arguments.size() && known(arguments[refused])) ++refused;
  err += RefusedArgumentText(program, arguments[refused]) + UsageText(program, description);
  return 2;
}

std::optional<ConsoleOptions> HandleStandardArguments(int argc, char** argv, std::string_view program,
                                                      std::string_view description) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  ConsoleOptions options = ConsoleOptionsOfEnvironment(std::getenv("TARVO_MOUSE"), std::getenv("TARVO_SCREEN_READER"));
  std::string out, err;
  std::optional<int> status = StandardArgumentsOutcome(arguments, program, description, out, err, options);
  if (!status) {
    // The editors the shell starts, and the shell an editor starts again,
    // use the terminal the same way.
    if (!options.mouse) setenv("TARVO_MOUSE", "0", 1);
    // The final 1 overwrites an existing value. When the option is off nothing needs writing,
    // since the variable then holds something other than "1" or is unset.
    if (options.screen_reader) setenv("TARVO_SCREEN_READER", "1", 1);
    return options;
  }
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  std::fflush(stdout);
  // A refusal ends the process here, so an empty result tells the caller that help or version was
  // printed.
  if (*status != 0) std::exit(*status);
  return std::nullopt;
}

}  // namespace tarvo
