// Whole-directory work on one real directory, for the tree tool: every entry
// (hidden ones and sub-directories too), bulk reads, a sub-directory to move
// files into, and the removal of a sub-directory an earlier import left. Every
// name is a plain name inside the directory, so nothing is ever written outside it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

struct DirectoryEntry {
  std::string name;
  bool regular = false;
  bool directory = false;
};

class PosixDirectory {
 public:
  explicit PosixDirectory(std::string path);
  ~PosixDirectory();
  PosixDirectory(const PosixDirectory&) = delete;
  PosixDirectory& operator=(const PosixDirectory&) = delete;

  const std::string& Path() const { return path_; }
  // False when the path is not a directory that could be opened.
  bool IsOpen() const { return fd_ >= 0; }

  // Every entry but "." and "..", in directory order; none when unreadable.
  std::optional<std::vector<DirectoryEntry>> Entries(std::string_view sub = {}) const;
  // The whole file (sub: "" for the directory itself); none when it cannot be
  // read or is larger than the largest file the programs read.
  std::optional<std::string> ReadFile(std::string_view name, std::string_view sub = {}) const;
  // The first max_bytes bytes of a file of the directory (all of a smaller one)
  // and, in size, its whole size; none when it cannot be read.
  std::optional<std::string> ReadFileStart(std::string_view name, size_t max_bytes, size_t& size) const;

  // True when the sub-directory is there afterwards (made now or before).
  bool MakeSubdirectory(std::string_view sub);
  // Moves a file of the directory into sub under new_name, never replacing
  // a file there: 0 done, otherwise the system's error number (EEXIST).
  int MoveIntoSubdirectory(std::string_view name, std::string_view sub, std::string_view new_name);

  // Removes a sub-directory with the plain files in it; false when something stayed.
  bool RemoveSubdirectory(std::string_view sub);

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace tarvo
