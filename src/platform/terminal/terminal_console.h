// The real terminal: raw mode, the terminal description (terminfo), and the
// bytes read and written by the platform layer itself.
#pragma once

#include <memory>

#include "platform/console.h"

namespace tarvo {

// program_name prefixes the lines the console writes to stderr.
std::unique_ptr<Console> CreateTerminalConsole(const char* program_name, ConsoleOptions options = {});

}  // namespace tarvo
