// The command-line options every program understands: --help and --version.
// The programs take no other arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// "Usage: tarvo3 [--help | --version]" and the description, as --help prints it.
std::string UsageText(std::string_view program, std::string_view description);
// "tarvo3 1.0.0".
std::string VersionText(std::string_view program);

// "tarvo3: unknown option --bogus" for an argument that starts with '-', else
// "tarvo3: unexpected argument MAINMENU.VAR"; one line, the usage goes after it.
std::string RefusedArgumentText(std::string_view program, std::string_view argument);

// What the arguments (without the program name) make of the run: none when the
// program goes on; otherwise the exit status, the text already written to out
// (--help, --version: 0) or err (anything else: the usage, 2).
std::optional<int> StandardArgumentsOutcome(const std::vector<std::string>& arguments, std::string_view program,
                                            std::string_view description, std::string& out, std::string& err);

// For a main: true when the program should go on. --help and --version print
// to stdout and give false (the caller returns 0); any other argument prints
// the usage to stderr and ends the program with status 2. No file is touched.
bool HandleStandardArguments(int argc, char** argv, std::string_view program, std::string_view description);

}  // namespace tarvo
