#include "tree/tree_move.h"

#include <map>
#include <set>

#include "formats/menu_file.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"

namespace tarvo {
namespace {

// The base name of the menu that holds the choice at path.
std::string MenuOf(const ChoicePath& path) {
  const ChoicePath menu = ParentOf(path);
  return menu.empty() ? std::string(kMainMenuName) : menu;
}

size_t LongestName(TreeFileKind kind) {
  return kind == TreeFileKind::kMenu ? kLongestMenuName : kLongestScriptName;
}

// The files named after base that a choice of the kind there owns: a menu's
// sub-menu and every menu and script named after it, a script's script.
std::vector<const TreeFile*> FilesBelow(const TreeSnapshot& tree, ChoiceKind kind, const ChoicePath& base) {
  if (kind == ChoiceKind::kScript) return tree.FindAll(TreeFileKind::kScript, base);
  std::vector<const TreeFile*> found;
  if (kind != ChoiceKind::kMenu) return found;
  for (const TreeFile& file : tree.files)
    if (IsSubtreeStem(file.name, base, LongestName(file.kind))) found.push_back(&file);
  return found;
}

size_t RecordOffset(char letter) { return static_cast<size_t>(letter - 'A') * kChoiceRecordSize; }

// The menu's bytes with the record at the letter, blank records filling any gap before it.
std::string WithRecord(std::string bytes, char letter, std::string_view record) {
  const size_t at = RecordOffset(letter);
  if (bytes.size() < at + kChoiceRecordSize) bytes.resize(at + kChoiceRecordSize, ' ');
  bytes.replace(at, kChoiceRecordSize, record);
  return bytes;
}

// The menu's bytes with the letter's choice gone, as a save leaves a menu: the
// records run to the last titled choice (none left: the menu has no file).
std::string WithoutRecord(const std::string& bytes, char letter) {
  std::string left = WithRecord(bytes, letter, std::string(kChoiceRecordSize, ' '));
  while (!left.empty() && left.size() % kChoiceRecordSize == 0 && left.size() <= kMenuFileBytes &&
         ChoiceOfRecord(std::string_view(left).substr(left.size() - kChoiceRecordSize)).title.empty())
    left.resize(left.size() - kChoiceRecordSize);
  return left;
}

class Planner {
 public:
  Planner(const TreeSnapshot& tree, const TreeModel& model, ChoiceTransfer how, const ChoicePath& from,
          const ChoicePath& to)
      : tree_(tree), model_(model), how_(how), from_(from), to_(to) {}

  std::optional<TransferFiles> Run(std::string& refusal) {
    if (!SourceAndTarget() || !FilesFollow() || !Records()) {
      refusal = refusal_;
      return std::nullopt;
    }
    NewFiles();
    return plan_;
  }

 private:
  bool Refuse(std::string line) {
    refusal_ = std::move(line);
    return false;
  }

  bool SourceAndTarget() {
    const auto source = model_.nodes.find(from_);
    if (source == model_.nodes.end()) return Refuse("there is no choice " + from_);
    kind_ = KindOf(source->second.choice);
    if (!TargetMenu()) return false;
    if (const auto taken = model_.nodes.find(to_); taken != model_.nodes.end())
      return Refuse(to_ + " is taken by \"" + Cp437ToUtf8(taken->second.choice.title) +
                    "\"; give a letter whose choice has no title");
    if (InSubtree(to_, from_))
      return Refuse(to_ + " lies inside the sub-tree of " + from_ + "; a choice cannot be " +
                    (how_ == ChoiceTransfer::kMove ? "moved" : "copied") + " into itself");
    return true;
  }

  // The main menu is there: the choice to move is in the tree.
  bool TargetMenu() {
    const ChoicePath menu = ParentOf(to_);
    if (menu.empty()) return true;
    const std::string none = "there is no menu " + MenuFileName(menu) + " for " + to_ + ": ";
    const auto choice = model_.nodes.find(menu);
    if (choice == model_.nodes.end()) return Refuse(none + "there is no choice " + menu);
    if (KindOf(choice->second.choice) != ChoiceKind::kMenu)
      return Refuse(none + "choice " + menu + " is not a menu choice");
    if (!tree_.Find(TreeFileKind::kMenu, menu)) return Refuse(none + "the sub-menu file of choice " + menu + " is missing");
    return true;
  }

  // Every file below the choice under its new name; a menu choice without its
  // sub-menu file moves as its record alone.
  bool FilesFollow() {
    if (kind_ == ChoiceKind::kMenu && !tree_.Find(TreeFileKind::kMenu, from_)) return true;
    for (const TreeFile* file : FilesBelow(tree_, kind_, from_)) {
      const std::string renamed = to_ + file->name.substr(from_.size());
      const std::string new_name = CanonicalFileName(file->kind, renamed);
      if (renamed.size() > LongestName(file->kind))
        return Refuse("at " + to_ + " the sub-tree of " + from_ +
                      " would reach deeper than the two levels of sub-menus a tree has: " + file->stored +
                      " would be " + new_name);
      if (!file->bytes) return Refuse("cannot read " + file->stored);
      const auto [it, fresh] = moved_.emplace(new_name, file);
      if (!fresh)
        return Refuse(it->second->stored + " and " + file->stored +
                      " differ only in letter case; keep one of them first (tarvo-tree check names them)");
    }
    return true;
  }

  // The record at its new letter and, for a move, gone from its old one.
  bool Records() {
    const TreeFile* from_menu = tree_.Find(TreeFileKind::kMenu, MenuOf(from_));
    const TreeFile* to_menu = tree_.Find(TreeFileKind::kMenu, MenuOf(to_));
    for (const TreeFile* menu : {from_menu, to_menu})
      if (!menu->bytes) return Refuse("cannot read " + menu->stored);
    const std::string record = from_menu->bytes->substr(RecordOffset(from_.back()), kChoiceRecordSize);
    std::string target = WithRecord(*to_menu->bytes, to_.back(), record);
    if (how_ == ChoiceTransfer::kMove && from_menu == to_menu) target = WithoutRecord(target, from_.back());
    if (how_ == ChoiceTransfer::kMove && from_menu != to_menu) Menu(*from_menu, WithoutRecord(*from_menu->bytes, from_.back()));
    Menu(*to_menu, target);
    return true;
  }

  void Menu(const TreeFile& menu, std::string bytes) {
    if (bytes.empty())
      plan_.removes.push_back(menu.stored);
    else
      plan_.writes.push_back({menu.stored, std::move(bytes), true});
  }

  // What an earlier choice left at the names the choice needs goes, but for a
  // file of exactly a new name, which is written over.
  void NewFiles() {
    std::set<std::string> there;
    for (const TreeFile* file : FilesBelow(tree_, kind_, to_)) {
      if (moved_.count(file->stored))
        there.insert(file->stored);
      else
        plan_.removes.push_back(file->stored);
    }
    for (const auto& [name, file] : moved_) {
      plan_.writes.push_back({name, *file->bytes, there.count(name) > 0});
      if (how_ == ChoiceTransfer::kMove) plan_.removes.push_back(file->stored);
    }
    plan_.below = moved_.size();
  }

  const TreeSnapshot& tree_;
  const TreeModel& model_;
  const ChoiceTransfer how_;
  const ChoicePath from_, to_;
  ChoiceKind kind_ = ChoiceKind::kUndecided;
  std::map<std::string, const TreeFile*> moved_;  // by new name
  TransferFiles plan_;
  std::string refusal_;
};

}  // namespace

std::string_view TransferName(ChoiceTransfer how) { return how == ChoiceTransfer::kMove ? "move" : "copy"; }

std::optional<ChoicePath> ParseChoicePath(std::string_view text) {
  if (text.empty() || text.size() > kLongestScriptName) return std::nullopt;
  ChoicePath path;
  for (char c : text) {
    const char letter = UpperAscii(c);
    if (letter < 'A' || letter > 'T') return std::nullopt;
    path += letter;
  }
  return path;
}

std::optional<TransferFiles> PlanTransfer(const TreeSnapshot& tree, const TreeModel& model, ChoiceTransfer how,
                                          const ChoicePath& from, const ChoicePath& to, std::string& refusal) {
  return Planner(tree, model, how, from, to).Run(refusal);
}

bool WriteTransfer(FileSystem& files, const TransferFiles& plan, ChoiceTransfer how, std::string& why) {
  return ReplaceTreeFiles(files, plan.writes, plan.removes, TransferName(how), why);
}

}  // namespace tarvo
