/*
 * Works out which files a delete or move of a choice touches and hands them to a TreeChange. The
 * planning functions only list files; MakeTreeChange then passes on the plan's steps. Listed names
 * stay as stored on disk, while comparisons and new names use upper case. MakeTreeChange does not
 * look at case_pair, so the caller has to check it first.
 */
#include "menuedit/subtree.h"

#include <map>
#include <set>
#include <utility>

#include "formats/menu_file.h"
#include "platform/dos_names.h"

namespace tarvo {
namespace {

std::string StemOf(const std::string& name) { return UpperAscii(name.substr(0, name.find('.'))); }

std::vector<std::string> ListKind(FileSystem& files, std::string_view base, std::string_view extension,
                                  size_t depth) {
  std::vector<std::string> found;
  for (const std::string& name : files.List(std::string(base) + "*." + std::string(extension)))
    if (IsSubtreeStem(StemOf(name), base, depth)) found.push_back(name);
  return found;
}

// position must lie inside the name, as nothing checks it here. The whole name becomes upper case:
// ab.var with position 1 and letter D gives AD.VAR.
std::string Renamed(const std::string& name, size_t position, char letter) {
  std::string renamed = UpperAscii(name);
  renamed[position] = letter;
  return renamed;
}

std::optional<std::pair<std::string, std::string>> FindCasePair(const std::vector<std::string>& names) {
  std::map<std::string, std::string> seen;  // upper-cased -> as stored
  for (const std::string& name : names) {
    // emplace keeps the first spelling, so ab.var followed by AB.VAR is reported as that pair; the
    // same spelling twice is not.
    auto [it, fresh] = seen.emplace(UpperAscii(name), name);
    if (!fresh && it->second != name) return std::make_pair(it->second, name);
  }
  return std::nullopt;
}

}  // namespace

SubtreeFiles ListSubtree(FileSystem& files, std::string_view base) {
  return SubtreeFiles{ListKind(files, base, "VAR", kLongestMenuName), ListKind(files, base, "SCR", kLongestScriptName)};
}

SubtreePlan PlanDeletion(FileSystem& files, std::string_view base) {
  SubtreeFiles tree = ListSubtree(files, base);
  SubtreePlan plan;
  plan.removed = tree.menus;
  plan.removed.insert(plan.removed.end(), tree.scripts.begin(), tree.scripts.end());
  plan.case_pair = FindCasePair(plan.removed);
  return plan;
}

// new_letter must differ from the letter already at position; otherwise the same files would be
// listed for both removal and renaming.
SubtreePlan PlanMove(FileSystem& files, std::string_view base, size_t position, char new_letter) {
  SubtreePlan plan;
  const SubtreeFiles tree = ListSubtree(files, base);
  std::set<std::string> new_names;
  for (const auto* list : {&tree.menus, &tree.scripts})
    for (const std::string& name : *list) {
      plan.renamed.emplace_back(name, Renamed(name, position, new_letter));
      new_names.insert(plan.renamed.back().second);
    }
  std::string moved_base = UpperAscii(base);
  if (position < moved_base.size()) moved_base[position] = new_letter;
  // Of the files at the new letter, only those whose name a rename will take are removed.
  const SubtreeFiles there = ListSubtree(files, moved_base);
  for (const auto* list : {&there.menus, &there.scripts})
    for (const std::string& name : *list)
      if (new_names.count(UpperAscii(name))) plan.removed.push_back(name);
  std::vector<std::string> touched = plan.removed;
  for (const auto& rename : plan.renamed) touched.push_back(rename.first);
  plan.case_pair = FindCasePair(touched);
  return plan;
}

TreeChange MakeTreeChange(FileSystem& files, const SubtreePlan& plan, std::string what, std::string menu_file,
                          std::string menu_after) {
  TreeChange change(files, std::move(what), std::move(menu_file), std::move(menu_after));
  // Removals come first, since a leftover may hold the name a rename needs.
  for (const std::string& name : plan.removed) change.Remove(name);
  for (const auto& [from, to] : plan.renamed) change.Rename(from, to);
  return change;
}

}  // namespace tarvo
