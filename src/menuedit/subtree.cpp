#include "menuedit/subtree.h"

#include <utility>

#include "platform/dos_names.h"

namespace tarvo {
namespace {

constexpr size_t kMenuDepth = 2;    // MAINMENU, then one- and two-letter menus
constexpr size_t kScriptDepth = 3;  // a script belongs to a choice of a two-letter menu at most

std::string StemOf(const std::string& name) { return UpperAscii(name.substr(0, name.find('.'))); }

std::vector<std::string> ListKind(FileSystem& files, std::string_view base, std::string_view extension,
                                  size_t depth) {
  std::vector<std::string> found;
  for (const std::string& name : files.List(std::string(base) + "*." + std::string(extension)))
    if (IsSubtreeStem(StemOf(name), base, depth)) found.push_back(name);
  return found;
}

std::string Renamed(const std::string& name, size_t position, char letter) {
  std::string renamed = UpperAscii(name);
  renamed[position] = letter;
  return renamed;
}

}  // namespace

bool IsSubtreeStem(std::string_view stem, std::string_view base, size_t max_length) {
  if (stem.size() < base.size() || stem.size() > max_length) return false;
  if (UpperAscii(stem.substr(0, base.size())) != UpperAscii(base)) return false;
  for (char c : stem.substr(base.size()))
    if (c < 'A' || c > 'T') return false;
  return true;
}

SubtreeFiles ListSubtree(FileSystem& files, std::string_view base) {
  return SubtreeFiles{ListKind(files, base, "VAR", kMenuDepth), ListKind(files, base, "SCR", kScriptDepth)};
}

bool RenameSubtree(FileSystem& files, std::string_view base, size_t position, char new_letter) {
  SubtreeFiles tree = ListSubtree(files, base);
  std::vector<std::string> order = tree.menus;
  order.insert(order.end(), tree.scripts.begin(), tree.scripts.end());
  std::vector<std::pair<std::string, std::string>> done;  // (new name, old name)
  for (const std::string& name : order) {
    const std::string target = Renamed(name, position, new_letter);
    // A file of the new name is a leftover of an earlier choice at that letter.
    bool ok = !files.Exists(target) || files.Delete(target) == 0;
    ok = ok && files.Rename(name, target) == 0;
    if (!ok) {
      for (auto it = done.rbegin(); it != done.rend(); ++it) files.Rename(it->first, it->second);
      return false;
    }
    done.emplace_back(target, name);
  }
  return true;
}

bool RenameSubtreeBack(FileSystem& files, std::string_view base, size_t position, char new_letter) {
  std::string moved_base = UpperAscii(base);
  const char old_letter = moved_base[position];
  moved_base[position] = new_letter;
  return RenameSubtree(files, moved_base, position, old_letter);
}

bool DeleteSubtree(FileSystem& files, std::string_view base) {
  SubtreeFiles tree = ListSubtree(files, base);
  for (const auto* list : {&tree.menus, &tree.scripts})
    for (const std::string& name : *list)
      if (files.Delete(name) != 0) return false;
  return true;
}

}  // namespace tarvo
