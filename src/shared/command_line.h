// The command-line options every program understands: --help and --version,
// and how the terminal is used: --no-mouse and --screen-reader (or
// TARVO_MOUSE=0 and TARVO_SCREEN_READER=1 in the environment). The programs
// take no other arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace tarvo {

// "Usage: tarvo3 [--no-mouse] [--screen-reader] [--help | --version]" and the
// description, as --help prints it.
std::string UsageText(std::string_view program, std::string_view description);
// "tarvo3 1.0.0".
std::string VersionText(std::string_view program);

// The options the environment sets (the values of TARVO_MOUSE and
// TARVO_SCREEN_READER, null when unset): "0" turns the mouse off, "1" turns
// it on even under GNU screen (see MouseHoldsEscape); "1" turns the screen
// reader's ways on.
ConsoleOptions ConsoleOptionsOfEnvironment(const char* mouse, const char* screen_reader);

// "tarvo3: unknown option --bogus" for an argument that starts with '-', else
// "tarvo3: unexpected argument MAINMENU.VAR"; one line, the usage goes after it.
std::string RefusedArgumentText(std::string_view program, std::string_view argument);

// What the arguments (without the program name) make of the run: none when the
// program goes on, with --no-mouse and --screen-reader set in options;
// otherwise the exit status, the text already written to out (--help,
// --version: 0) or err (anything else: the usage, 2).
std::optional<int> StandardArgumentsOutcome(const std::vector<std::string>& arguments, std::string_view program,
                                            std::string_view description, std::string& out, std::string& err,
                                            ConsoleOptions& options);

// For a main: the options when the program should go on, read once from the
// environment and the arguments, and put back into the environment for the
// programs started from this one. --help and --version print to stdout and
// give none (the caller returns 0); any other argument prints the usage to
// stderr and ends the program with status 2. No file is touched.
std::optional<ConsoleOptions> HandleStandardArguments(int argc, char** argv, std::string_view program,
                                                      std::string_view description);

}  // namespace tarvo
