// The environment a program run from the menus gets: the shell's own, less
// what would make a shell run code of its own choosing before the command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// The variables that make /bin/sh or bash read a start-up file, take options,
// define functions or split words their own way: BASH_ENV, ENV, SHELLOPTS,
// BASHOPTS, PS4, CDPATH, GLOBIGNORE, IFS and exported functions (BASH_FUNC_*).
bool IsUnsafeForChildren(std::string_view name);

// environment ("NAME=value" entries) without the unsafe variables. With an
// own_shell (an exit password keeps the user in), SHELL is set to it, so that
// a program's shell escape starts the menus again, and LESSSECURE=1 keeps the
// pager from starting anything.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& environment, std::string_view own_shell);

// The running program's environment.
std::vector<std::string> CurrentEnvironment();

}  // namespace tarvo
