// The menu shell stand-in: shows the menus of the current directory, runs
// their choices, and starts the two editors with the keys they expect.
#pragma once

#include "platform/platform.h"
#include "platform/system_log.h"
#include "shell/shell_state.h"

namespace tarvo {

// The whole program; ends by leaving the shell or by starting an editor in its
// place. What it runs is recorded in log.
[[noreturn]] void RunShell(Platform& platform, SystemLog& log, const ShellOptions& options);

}  // namespace tarvo
