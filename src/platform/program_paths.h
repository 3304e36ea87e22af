// Finding things on disk for the menu shell: the editors' programs and the
// real spelling of a directory named in DOS fashion.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

// The program `name` in directory `next_to` (the shell's own directory) when
// it is executable there, else the first executable of that name on the
// colon-separated search path; empty when there is none.
std::string FindProgram(std::string_view name, std::string_view next_to, std::string_view search_path);

// The directory of the running executable (from /proc/self/exe); empty when unknown.
std::string OwnExecutableDirectory();

// The path below base with each component spelled as it is on disk, matched
// case-insensitively as DOS names were ("\TOOLS" finds tools/); components
// that match nothing stay as given.
std::string ResolveDirectoryCase(std::string_view base, std::string_view relative);
bool IsDirectory(const std::string& path);
// The working directory's path; "." when it cannot be named.
std::string CurrentDirectory();
// An environment variable's value ("" when unset), removed from the environment.
std::string TakeEnvironment(const char* name);
// Makes the directory and any missing parents; true when it is there afterwards.
bool MakeDirectories(const std::string& path);
// True when path, with every symlink on the way followed, is base or lies below
// it: a link inside the menu directory must not lead the shell out of it.
bool StaysInside(const std::string& base, const std::string& path);
// True when the running user may write path (a file or a directory).
bool UserMayWrite(const std::string& path);

}  // namespace tarvo
