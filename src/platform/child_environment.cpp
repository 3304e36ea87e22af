/*
 * Filters a list of NAME=value entries for a child process and, when own_shell is given, sets its
 * SHELL and LESSSECURE. Entries that pass keep their order and text; CurrentEnvironment copies the
 * process's own list into the same form.
 */
#include "platform/child_environment.h"

#include <algorithm>
#include <array>

extern char** environ;

namespace tarvo {
namespace {

constexpr std::array<std::string_view, 8> kUnsafeNames = {"BASH_ENV", "ENV",        "SHELLOPTS", "BASHOPTS",
                                                          "PS4",      "CDPATH",     "GLOBIGNORE", "IFS"};
// bash exports a function f as BASH_FUNC_f%% (older ones: BASH_FUNC_f()).
constexpr std::string_view kFunctionPrefix = "BASH_FUNC_";

std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

bool IsUnsafeForChildren(std::string_view name) {
  // The function's name is part of the variable's, so only the prefix can be matched.
  if (name.starts_with(kFunctionPrefix)) return true;
  return std::find(kUnsafeNames.begin(), kUnsafeNames.end(), name) != kUnsafeNames.end();
}

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& environment, std::string_view own_shell) {
  std::vector<std::string> result;
  for (const std::string& entry : environment) {
    const std::string_view name = NameOf(entry);
    if (IsUnsafeForChildren(name)) continue;
    // Inherited values are dropped so that the entries appended below are the only ones of their
    // names.
    if (!own_shell.empty() && (name == "SHELL" || name == "LESSSECURE")) continue;
    result.push_back(entry);
  }
  if (!own_shell.empty()) {
    result.push_back("SHELL=" + std::string(own_shell));
    result.push_back("LESSSECURE=1");
  }
  return result;
}

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> result;
  // environ itself can be null, for instance after clearenv.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) result.emplace_back(*entry);
  return result;
}

}  // namespace tarvo
