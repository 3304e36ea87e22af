/*
 * Builds on disk the three-level menu tree that the benchmarks measure on. The names come out as
 * one list, and a name's length tells its level: two letters mean a last-level menu, whose choices
 * run scripts. Two menu images are packed once and written under many names, while a script's
 * bytes carry its own name. With 20 choices a menu, the list holds 1 + 20 + 400 names.
 */
#include "full_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "formats/menu_file.h"

namespace bench {
namespace {

using tarvo::ChoiceLetter;
using tarvo::MenuChoices;

constexpr int kChoices = tarvo::kChoicesPerMenu;

// Every menu of the tree has 20 titled choices: menus above the last level open
// sub-menus, the last level's choices run scripts.
MenuChoices MenuOfChoices(bool sub_menus) {
  MenuChoices choices;
  for (int n = 1; n <= kChoices; ++n) {
    tarvo::MenuChoice& c = choices[n - 1];
    c.title = std::string(sub_menus ? "Menu " : "Script ") + ChoiceLetter(n);
    c.kind = sub_menus ? "M" : "P";
    if (!sub_menus) {
      c.return_flag = "0";
      c.drive = std::string(1, tarvo::kScriptMarker);
    }
  }
  return choices;
}

std::string ScriptBytes(const std::string& name) {
  return "C:\r\ncd \\APPS\\" + name + "\r\nRUN " + name + "\r\ncd \\\r\n";
}

// Plain writes: building the tree is not what is measured, and an fsync per file would make it slow.
void WritePlain(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // A short write counts as a failure too, so a full disk stops the build instead of leaving a cut
  // file to be measured.
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("cannot write " + path);
  ::close(fd);
}

}  // namespace

std::vector<std::string> FullTreeMenuNames() {
  std::vector<std::string> names = {std::string(tarvo::kMainMenuName)};
  for (int a = 1; a <= kChoices; ++a) names.push_back(std::string(1, ChoiceLetter(a)));
  for (int a = 1; a <= kChoices; ++a)
    for (int b = 1; b <= kChoices; ++b) names.push_back(std::string{ChoiceLetter(a), ChoiceLetter(b)});
  return names;
}

FullTreeCounts WriteFullTree(const std::string& dir) {
  std::filesystem::remove_all(dir);
  // Makes the last directory of the path alone, so the parent of dir must exist.
  std::filesystem::create_directory(dir);
  const std::string sub_menus = tarvo::PackMenuFile(MenuOfChoices(true));
  const std::string script_menus = tarvo::PackMenuFile(MenuOfChoices(false));
  FullTreeCounts counts;
  for (const std::string& name : FullTreeMenuNames()) {
    // The main menu's name is longer than two letters and a first-level name is one, so names such
    // as AB pass, and AB then gets the scripts ABA to ABT.
    const bool last_level = name.size() == 2;
    WritePlain(dir + "/" + tarvo::MenuFileName(name), last_level ? script_menus : sub_menus);
    ++counts.menus;
    if (!last_level) continue;
    for (int c = 1; c <= kChoices; ++c) {
      const std::string script = name + ChoiceLetter(c);
      WritePlain(dir + "/" + script + ".SCR", ScriptBytes(script));
      ++counts.scripts;
    }
  }
  return counts;
}

}  // namespace bench
