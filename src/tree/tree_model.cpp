/*
 * Builds the model of a tree by walking the menu files down from the main menu, so a file that no
 * choice leads to is left out. ReadTreeAt gets a snapshot from a menu directory or an export file,
 * and ModelOfTree turns either into titled choices, script lines and setup. SubtreeEnd and
 * ShownPath rely on a choice's path beginning with the path of its menu.
 */
#include "tree/tree_model.h"

#include <fstream>

#include "formats/script_file.h"
#include "platform/cp437.h"
#include "tree/tree_import.h"

namespace tarvo {
namespace {

// Counted from 0 for the main menu: D's menu is level 1 and DC's level 2, where the walk stops, so
// a path has at most three letters.
constexpr int kDeepestMenuLevel = 2;

void AddMenu(const TreeSnapshot& tree, const std::string& name, const ChoicePath& path, TreeModel& model) {
  const TreeFile* file = tree.Find(TreeFileKind::kMenu, name);
  if (!file || !file->MenuBytes()) return;
  const MenuChoices choices = ParseMenuFile(*file->MenuBytes());
  const int level = static_cast<int>(path.size());
  for (int n = 1; n <= kChoicesPerMenu; ++n) {
    const MenuChoice& choice = choices[static_cast<size_t>(n - 1)];
    // A blank title marks an empty slot; its sub-menu and script are not read even if files of
    // that name are there.
    if (choice.title.empty()) continue;
    const ChoicePath below = path + ChoiceLetter(n);
    TreeNode& node = model.nodes[below];
    node.choice = choice;
    const ChoiceKind kind = KindOf(choice);
    // A sub-menu's file is named by its path, so both arguments are the same. If that file is
    // missing, the menu choice stays in the model with nothing below it.
    if (kind == ChoiceKind::kMenu && level < kDeepestMenuLevel) AddMenu(tree, below, below, model);
    if (kind != ChoiceKind::kScript) continue;
    const TreeFile* script = tree.Find(TreeFileKind::kScript, below);
    if (!script || !script->bytes) continue;
    node.script = SplitTextLines(*script->bytes);
    node.script_bytes = *script->bytes;
  }
}

std::optional<std::string> ReadBoundedFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return ReadTreeFile(in);
}

}  // namespace

TreeModel ModelOfTree(const TreeSnapshot& tree) {
  TreeModel model;
  AddMenu(tree, std::string(kMainMenuName), "", model);
  if (tree.setup_stored && tree.setup_bytes) {
    model.setup = tree.setup_bytes;
    model.setup_name = *tree.setup_stored;
  }
  return model;
}

std::map<ChoicePath, TreeNode>::const_iterator SubtreeEnd(const TreeModel& model, const ChoicePath& path) {
  // Letters are A-T: every path below this one sorts before path + "Z".
  return model.nodes.lower_bound(path + 'Z');
}

// A prefix that neither model has gets "?" for its title, so a path can be named even when a menu
// above it is gone.
std::string ShownPath(const ChoicePath& path, const TreeModel& first, const TreeModel* second) {
  std::string shown;
  for (size_t length = 1; length <= path.size(); ++length) {
    const ChoicePath at = path.substr(0, length);
    auto it = first.nodes.find(at);
    const TreeNode* node = it != first.nodes.end() ? &it->second : nullptr;
    if (!node && second)
      if (auto other = second->nodes.find(at); other != second->nodes.end()) node = &other->second;
    if (!shown.empty()) shown += " / ";
    shown += std::string(1, path[length - 1]) + ". " + (node ? Cp437ToUtf8(node->choice.title) : "?");
  }
  return shown;
}

std::optional<TreeSnapshot> ReadTreeAt(const std::string& path, std::string& why) {
  if (const PosixDirectory dir(path); dir.IsOpen()) {
    auto tree = ReadTreeSnapshot(dir);
    if (!tree) why = "cannot read the directory " + path;
    return tree;
  }
  const auto text = ReadBoundedFile(path);
  if (!text) {
    why = "cannot read " + path + " as a menu directory or a tree file of at most " +
          std::to_string(kLargestTreeFile >> 20) + " MiB";
    return std::nullopt;
  }
  std::vector<ImportError> errors;
  auto plan = PlanImport(*text, errors);
  if (!plan) {
    // Gives the first error with its line and counts the rest: three errors end in "(and 2 more
    // errors)".
    why = path + ":" + (errors.empty() ? "" : std::to_string(errors.front().line) + ": " + errors.front().text) +
          (errors.size() > 1 ? " (and " + std::to_string(errors.size() - 1) + " more errors)" : "");
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::string>> files;
  for (PlannedFile& file : plan->files) files.emplace_back(std::move(file.name), std::move(file.bytes));
  return SnapshotOfFiles(std::move(files));
}

}  // namespace tarvo
