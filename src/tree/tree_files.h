// The files of a menu directory as the tree tool sees them: which names belong
// to the menu tree, and a snapshot of every such file read at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/posix_directory.h"

namespace tarvo {

enum class TreeFileKind { kMenu, kScript };

// What a file name says about its place in the tree.
struct TreeName {
  TreeFileKind kind;
  std::string name;   // upper-case base name: "MAINMENU", "D", "DC"
  bool in_range;      // every letter within A-T (MAINMENU counts as in range)
};

// Menu files are MAINMENU.VAR and one or two letters + .VAR, scripts one to
// three letters + .SCR, in any letter case. Other names (DATA.VAR, ABC.VAR)
// are not the tree's and are left alone.
std::optional<TreeName> ClassifyTreeName(std::string_view file_name);
// "D.VAR", "DC.SCR".
std::string CanonicalFileName(TreeFileKind kind, std::string_view name);
// MAINMENU first, then by name: the order of a walk through the tree.
bool TreeOrderBefore(std::string_view a, std::string_view b);

constexpr std::string_view kLostAndFound = "lost+found";
// Hidden sub-directories an import writes into before moving the files into place.
constexpr std::string_view kImportStagingPrefix = ".tarvo-import-";

struct TreeFile {
  TreeFileKind kind;
  std::string stored;  // the name on disk
  std::string name;    // upper-case base name
  bool in_range;
  std::optional<std::string> bytes;  // none when it could not be read (or was not asked for)
  // A menu larger than the largest file read whole: its first twenty records,
  // all that the programs read of it, and its size.
  std::optional<std::string> head = std::nullopt;
  size_t size = 0;
  // The bytes the programs read as the menu: bytes, or head when it is too large.
  const std::string* MenuBytes() const { return bytes ? &*bytes : head ? &*head : nullptr; }
};

struct TreeSnapshot {
  std::vector<TreeFile> files;  // menus in tree order, then scripts by name
  std::optional<std::string> setup_stored;  // tarvo.cfg as stored on disk (the first name in byte order)
  std::vector<std::string> setup_other_cases;  // the same name in other letter cases
  std::optional<std::string> setup_bytes;
  std::vector<std::string> other_files;     // every other regular file
  std::vector<std::string> staging_dirs;    // left by an import that did not finish
  // The name tarvo.cfg held by something that is no file: a directory, a FIFO, a link to nothing.
  std::optional<DirectoryEntry> setup_not_file;

  // The file the programs would open for the name: the upper-case name when
  // there, else the first of another case; null when there is none.
  const TreeFile* Find(TreeFileKind kind, std::string_view name) const;
  // Every file of the name, in any letter case.
  std::vector<const TreeFile*> FindAll(TreeFileKind kind, std::string_view name) const;

  std::unordered_map<std::string, std::vector<size_t>> index;  // by kind and upper-case name
};

// What a snapshot reads besides the names.
enum class SnapshotContents { kNamesOnly, kMenusAndSetup, kEverything };

// Reads the directory's entries and the contents asked for. None when the
// directory cannot be listed.
std::optional<TreeSnapshot> ReadTreeSnapshot(const PosixDirectory& dir,
                                             SnapshotContents contents = SnapshotContents::kEverything);
// The snapshot of a tree given as files (stored name, bytes): an import plan's, say.
TreeSnapshot SnapshotOfFiles(std::vector<std::pair<std::string, std::string>> files);

}  // namespace tarvo
