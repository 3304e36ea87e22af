/*
 * Sorts the names in a menu directory into menus, scripts, the setup file and the rest, and reads
 * the contents asked for into one snapshot. ReadTreeSnapshot fills it from a directory and
 * SnapshotOfFiles from files in memory. Both pass names through AddFileName, then call
 * ArrangeFiles, and attach contents only after that, since ArrangeFiles sorts the files, picks the
 * setup file and builds the index Find and FindAll use. The index holds positions, so reordering
 * the files later would make it wrong.
 */
#include "tree/tree_files.h"

#include <algorithm>
#include <map>

#include "formats/menu_file.h"
#include "formats/script_file.h"
#include "formats/setup_file.h"
#include "platform/dos_names.h"
#include "platform/files/file_system.h"

namespace tarvo {
namespace {

bool AllLetters(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool AllInRange(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'T'; });
}

// The prefix keeps a menu and a script of one name apart: V:D and S:D. The name is taken as it is,
// so Find and FindAll need it in upper case already.
std::string IndexKey(TreeFileKind kind, std::string_view name) {
  return (kind == TreeFileKind::kMenu ? "V:" : "S:") + std::string(name);
}

void AddFileName(TreeSnapshot& snapshot, const std::string& name);
void ArrangeFiles(TreeSnapshot& snapshot);

}  // namespace

std::optional<TreeName> ClassifyTreeName(std::string_view file_name) {
  const size_t dot = file_name.find('.');
  if (dot == std::string_view::npos || file_name.find('.', dot + 1) != std::string_view::npos) return std::nullopt;
  const std::string stem = UpperAscii(file_name.substr(0, dot));
  const std::string ext = UpperAscii(file_name.substr(dot + 1));
  if (ext == "VAR") {
    // Tested before the length rule, which eight letters would fail. The range is set to true
    // outright, since AllInRange would say false: the U lies past T.
    if (stem == kMainMenuName) return TreeName{TreeFileKind::kMenu, stem, true};
    if (stem.size() <= 2 && AllLetters(stem)) return TreeName{TreeFileKind::kMenu, stem, AllInRange(stem)};
  } else if (ext == "SCR") {
    if (stem.size() <= 3 && AllLetters(stem)) return TreeName{TreeFileKind::kScript, stem, AllInRange(stem)};
  }
  return std::nullopt;
}

std::string CanonicalFileName(TreeFileKind kind, std::string_view name) {
  return std::string(name) + std::string(kind == TreeFileKind::kMenu ? kMenuFileExtension : kScriptFileExtension);
}

bool TreeOrderBefore(std::string_view a, std::string_view b) {
  const bool a_main = a == kMainMenuName, b_main = b == kMainMenuName;
  // Plain string order would put MAINMENU after MA and before MB. Two equal names give false both
  // ways, as std::sort needs.
  if (a_main != b_main) return a_main;
  return a < b;
}

const TreeFile* TreeSnapshot::Find(TreeFileKind kind, std::string_view name) const {
  auto it = index.find(IndexKey(kind, name));
  if (it == index.end()) return nullptr;
  const std::string canonical = CanonicalFileName(kind, name);
  // The exact upper-case name wins. Without it the front is the first in byte order, since
  // ArrangeFiles adds positions in sorted order: of d.var and D.Var it is D.Var.
  for (size_t i : it->second)
    if (files[i].stored == canonical) return &files[i];
  return &files[it->second.front()];
}

// The pointers lead into files, so they hold only while this snapshot lives and its files stay in
// place.
std::vector<const TreeFile*> TreeSnapshot::FindAll(TreeFileKind kind, std::string_view name) const {
  std::vector<const TreeFile*> found;
  auto it = index.find(IndexKey(kind, name));
  if (it != index.end())
    for (size_t i : it->second) found.push_back(&files[i]);
  return found;
}

std::optional<TreeSnapshot> ReadTreeSnapshot(const PosixDirectory& dir, SnapshotContents contents) {
  auto entries = dir.Entries();
  if (!entries) return std::nullopt;
  TreeSnapshot snapshot;
  for (const DirectoryEntry& entry : *entries) {
    // Asked before the directory test, which would otherwise pass over a directory of this name
    // without recording it.
    if (!entry.regular && UpperAscii(entry.name) == UpperAscii(kSetupFileName)) {
      snapshot.setup_not_file = entry;
      continue;
    }
    if (entry.directory) {
      if (entry.name.rfind(kImportStagingPrefix, 0) == 0) snapshot.staging_dirs.push_back(entry.name);
      continue;
    }
    if (entry.regular) AddFileName(snapshot, entry.name);
  }
  ArrangeFiles(snapshot);
  for (size_t i = 0; i < snapshot.files.size(); ++i) {
    TreeFile& file = snapshot.files[i];
    const bool wanted = contents == SnapshotContents::kEverything ||
                        (contents == SnapshotContents::kMenusAndSetup && file.kind == TreeFileKind::kMenu);
    if (wanted) file.bytes = dir.ReadFile(file.stored);
    // Only a menu gets a head, and only when it is larger than a whole read allows. file.size is 0
    // until the call has filled it in, so it is tested after. A smaller menu that cannot be read
    // keeps neither bytes nor head.
    if (wanted && !file.bytes && file.kind == TreeFileKind::kMenu)
      if (auto head = dir.ReadFileStart(file.stored, kMenuFileBytes, file.size); head && file.size > kLargestFileRead)
        file.head = std::move(head);
  }
  if (contents != SnapshotContents::kNamesOnly && snapshot.setup_stored)
    snapshot.setup_bytes = dir.ReadFile(*snapshot.setup_stored);
  return snapshot;
}

TreeSnapshot SnapshotOfFiles(std::vector<std::pair<std::string, std::string>> files) {
  TreeSnapshot snapshot;
  std::map<std::string, std::string> bytes;
  for (auto& [name, contents] : files) {
    AddFileName(snapshot, name);
    bytes[name] = std::move(contents);
  }
  ArrangeFiles(snapshot);
  // The bytes are found again by the stored name, since sorting has moved the files from their
  // place in the list given.
  for (TreeFile& file : snapshot.files) file.bytes = std::move(bytes[file.stored]);
  if (snapshot.setup_stored) snapshot.setup_bytes = std::move(bytes[*snapshot.setup_stored]);
  return snapshot;
}

namespace {

void AddFileName(TreeSnapshot& snapshot, const std::string& name) {
  if (auto tree_name = ClassifyTreeName(name)) {
    snapshot.files.push_back(TreeFile{tree_name->kind, name, tree_name->name, tree_name->in_range, {}});
  } else if (UpperAscii(name) == UpperAscii(kSetupFileName)) {
    snapshot.setup_other_cases.push_back(name);
  } else {
    snapshot.other_files.push_back(name);
  }
}

// The files in tree order with their index, the setup file chosen among its cases.
void ArrangeFiles(TreeSnapshot& snapshot) {
  std::sort(snapshot.files.begin(), snapshot.files.end(), [](const TreeFile& a, const TreeFile& b) {
    if (a.kind != b.kind) return a.kind == TreeFileKind::kMenu;
    if (a.name != b.name) return TreeOrderBefore(a.name, b.name);
    return a.stored < b.stored;
  });
  std::sort(snapshot.other_files.begin(), snapshot.other_files.end());
  // Directory order is no order: the first name in byte order stands for the setup file.
  std::sort(snapshot.setup_other_cases.begin(), snapshot.setup_other_cases.end());
  // With TARVO.CFG and tarvo.cfg both there, TARVO.CFG is taken, as capitals sort before small
  // letters. It leaves the list, so that only the other cases remain in it.
  if (!snapshot.setup_other_cases.empty()) {
    snapshot.setup_stored = snapshot.setup_other_cases.front();
    snapshot.setup_other_cases.erase(snapshot.setup_other_cases.begin());
  }
  std::sort(snapshot.staging_dirs.begin(), snapshot.staging_dirs.end());
  for (size_t i = 0; i < snapshot.files.size(); ++i)
    snapshot.index[IndexKey(snapshot.files[i].kind, snapshot.files[i].name)].push_back(i);
}

}  // namespace

}  // namespace tarvo
