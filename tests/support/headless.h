// A program's world for tests: a headless console, a temporary directory and
// the platform over both; a system log that keeps its records.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/headless_console.h"
#include "support/recording_system_log.h"
#include "platform/platform.h"
#include "platform/files/posix_file_system.h"

namespace tarvo::test {

// A fresh directory, removed with everything in it at the end of the test.
// The tree's lock files: made by the first change and left for good, so not part of any tree compared.
bool IsTreeLockFile(const std::string& name);
// What is kept beside a tree and not part of it: the lock files, and the history
// directory (whose files' names tell the time and the process; its own tests look at it).
bool IsBesideTheTree(const std::string& name);
// The same for a path from the tree's directory, by its first part.
bool IsBesideTheTreePath(const std::string& relative);

class TempDir {
 public:
  TempDir();
  // Inside parent (say, a memory file system where syncs cost nothing).
  explicit TempDir(const std::string& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;  // throws when absent
  bool Has(const std::string& name) const;           // exact (case-sensitive) name
  // The names in the directory, without the tree's lock files (which stay once made).
  std::vector<std::string> Files() const;

 private:
  std::string path_;
};

// Runs a program until it hands back (its ending returned) or waits for a key
// the console's script lacks (nullopt).
std::optional<ProgramEnded> RunUntilEnded(const std::function<void()>& program);

struct World {
  explicit World(LocalTime start = {1990, 1, 5, 9, 5, 30, 0}, int adapter_kind = 7, ConsoleOptions options = {})
      : console(start, adapter_kind, options), files(dir.path()), platform(console, files) {}

  TempDir dir;
  HeadlessConsole console;
  PosixFileSystem files;
  Platform platform;

  TextScreen& screen() { return console.Screen(); }
  // Row as UTF-8, so that expectations read like the screen.
  std::string Row(int row) { return Cp437Row(row); }
  std::string Cp437Row(int row);
  // The whole grid, rows joined by newlines, as UTF-8.
  std::string ScreenText();
};

}  // namespace tarvo::test
