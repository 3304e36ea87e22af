// Which of the menu system's programs is running: the name every table of
// program differences (shared/program_variant.h) and the hand-over between
// the programs are keyed by.
#pragma once

#include <string_view>

namespace tarvo {

// The two editors and the shell.
enum class Program { kMenuEditor, kSetup, kShell };

// The name each program's executable goes by on this system.
constexpr std::string_view ExecutableName(Program program) {
  switch (program) {
    case Program::kMenuEditor: return "tarvo3";
    case Program::kSetup: return "tarvo2";
    case Program::kShell: return "tarvo";
  }
  return "tarvo";
}

}  // namespace tarvo
