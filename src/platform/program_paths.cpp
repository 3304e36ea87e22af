/*
 * Looks up programs and directories on disk, with failed lookups answered by an empty string,
 * false or a fallback value. The functions share no variables, though TakeEnvironment changes the
 * process environment and MakeDirectories the disk. ResolveDirectoryCase only spells a path;
 * whether the result exists or lies under its base is for IsDirectory and StaysInside to tell.
 */
#include "platform/program_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/dos_names.h"

namespace tarvo {
namespace fs = std::filesystem;
namespace {

bool IsExecutableFile(const std::string& path) {
  std::error_code ec;
  // Directories usually carry the execute bit too, so X_OK alone would accept them.
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindProgram(std::string_view name, std::string_view next_to, std::string_view search_path) {
  if (!next_to.empty()) {
    std::string candidate = std::string(next_to) + "/" + std::string(name);
    if (IsExecutableFile(candidate)) return candidate;
  }
  size_t pos = 0;
  // With "/bin:" the last pass starts at pos 5, equal to the size, and sees an empty entry; pos
  // then becomes 6 and the loop ends.
  while (pos <= search_path.size()) {
    size_t end = search_path.find(':', pos);
    if (end == std::string_view::npos) end = search_path.size();
    std::string_view dir = search_path.substr(pos, end - pos);
    // An empty entry means the current directory; the shell does not take programs from there.
    if (!dir.empty()) {
      std::string candidate = std::string(dir) + "/" + std::string(name);
      if (IsExecutableFile(candidate)) return candidate;
    }
    pos = end + 1;
  }
  return {};
}

std::string OwnExecutableDirectory() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.parent_path().string();
}

std::string ResolveDirectoryCase(std::string_view base, std::string_view relative) {
  fs::path resolved(base);
  std::string rest(relative);
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t end = rest.find('/', pos);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(pos, end - pos);
    std::error_code ec;
    // An exact spelling wins, so with both TOOLS and tools on disk, "TOOLS" stays as given.
    if (!fs::exists(resolved / part, ec)) {
      const std::string wanted = UpperAscii(part);
      for (const auto& entry : fs::directory_iterator(resolved, ec)) {
        std::error_code entry_ec;
        if (UpperAscii(entry.path().filename().string()) == wanted && entry.is_directory(entry_ec)) {
          part = entry.path().filename().string();
          break;
        }
      }
    }
    resolved /= part;
    pos = end + 1;
  }
  return resolved.string();
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

std::string CurrentDirectory() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

std::string TakeEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // Copied before unsetenv, which may invalidate the pointer from getenv.
  std::string text = value ? value : "";
  ::unsetenv(name);
  return text;
}

bool MakeDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // create_directories returns false for a directory that already exists, so the error code
  // decides.
  return !ec;
}

bool StaysInside(const std::string& base, const std::string& path) {
  std::error_code ec;
  const fs::path real_base = fs::canonical(base, ec);
  if (ec) return false;
  const fs::path real_path = fs::canonical(path, ec);
  if (ec) return false;
  // Compares whole components: /a/menu2 is not inside /a/menu, as a string prefix test would say.
  return std::mismatch(real_base.begin(), real_base.end(), real_path.begin(), real_path.end()).first ==
         real_base.end();
}

// AT_EACCESS checks the effective ids; plain access() checks the real ones.
bool UserMayWrite(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

}  // namespace tarvo
