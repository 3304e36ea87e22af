// The real terminal, through ncursesw.
#pragma once

#include <memory>

#include "platform/console.h"

namespace tarvo {

// program_name prefixes the lines the console writes to stderr.
std::unique_ptr<Console> CreateTerminalConsole(const char* program_name);

}  // namespace tarvo
