/*
 * Words a menu change for the tree's history and lists the files it touches. For a move or delete,
 * PlannedChange folds the plan and the menu's new bytes into one final state per file name, and
 * CommitTreeChange passes that list, with its asides added, to BeginMenuEntry. A synced save of
 * the menu alone goes through BeginMenuSave. Both return an open record, which the caller seals or
 * drops.
 */
#include "menuedit/menu_history.h"

#include <map>
#include <set>

#include "formats/menu_file.h"
#include "platform/ascii.h"

namespace tarvo {

std::string MenuWords(const MenuEditorState& m) {
  return m.menu_level == 0 ? "the main menu" : "menu " + MenuFileName(m.menu_name);
}

// Choices count from 1, so a choice of 0 would index far outside the list. An untitled choice
// loses its quotes as well.
std::string ChoiceWords(const MenuEditorState& m, int choice) {
  const std::string& title = m.choices[static_cast<size_t>(choice - 1)].title;
  return std::string("choice ") + ChoiceLetter(choice) + (title.empty() ? "" : " \"" + title + "\"") + " of " +
         MenuWords(m);
}

namespace {

std::string Counted(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The length test keeps substr in range, and it also means that a bare ".VAR" is no menu name.
bool IsMenuName(const std::string& name) {
  return name.size() > 4 && UpperAscii(std::string_view(name).substr(name.size() - 4)) == ".VAR";
}

}  // namespace

std::string SubtreeWords(const SubtreePlan& plan) {
  std::vector<std::string> names = plan.removed;
  // A plan with renames is counted by its old names alone: what it also removes is left out of the
  // words.
  if (!plan.renamed.empty()) {
    names.clear();
    for (const auto& [from, to] : plan.renamed) names.push_back(from);
  }
  size_t menus = 0;
  for (const std::string& name : names) menus += IsMenuName(name) ? 1 : 0;
  const size_t scripts = names.size() - menus;
  if (names.empty()) return "";
  if (menus == 0) return ", with " + Counted(scripts, "script", "scripts");
  if (scripts == 0) return ", with " + Counted(menus, "menu", "menus");
  return ", with " + Counted(menus, "menu", "menus") + " and " + Counted(scripts, "script", "scripts");
}

// The menu file is set last, so its new bytes win over whatever the plan says of that name. An
// empty menu_after stands for no file, as in WriteMenu.
std::vector<FileToChange> PlannedChange(const SubtreePlan& plan, const std::string& menu_file,
                                        const std::string& menu_after) {
  // A name may go and come back under a move (a leftover file of a new name): the last word holds.
  std::map<std::string, FileToChange> after;
  std::vector<std::string> order;
  auto set = [&](const std::string& name, std::optional<std::string> bytes, const std::string& of) {
    if (!after.count(name)) order.push_back(name);
    after[name] = {name, std::move(bytes), false, false, of};
  };
  std::set<std::string> gone(plan.removed.begin(), plan.removed.end());
  for (const std::string& name : plan.removed) set(name, std::nullopt, "");
  for (const auto& [from, to] : plan.renamed) {
    set(to, std::nullopt, from);
    // An old name may already be the target of an earlier rename and must then keep that state.
    // With A to B and then B to C, B stays "from A", C is "from B", and only A ends up absent.
    if (!after.count(from)) set(from, std::nullopt, "");
  }
  set(menu_file, menu_after.empty() ? std::nullopt : std::optional<std::string>(menu_after), "");
  std::vector<FileToChange> planned;
  // A file put aside leaves the tree for good, even where a moved one takes its name.
  std::set<std::string> moved_from;
  for (const auto& [from, to] : plan.renamed) moved_from.insert(from);
  for (const std::string& name : order) {
    planned.push_back(std::move(after[name]));
    planned.back().gone = gone.count(name) > 0;
    // A move renames onto no file (the plan's new names are free): nothing there to keep.
    planned.back().new_name = !planned.back().after_of.empty() && !gone.count(name) && !moved_from.count(name);
  }
  return planned;
}

HistoryRecord BeginMenuEntry(MenuSession& session, std::string what, const std::vector<FileToChange>& files) {
  session.history_spare.Retry();
  return HistoryRecord::Begin(session.app.files(), ExecutableName(session.app.program), std::move(what), files);
}

HistoryRecord BeginMenuSave(MenuSession& session, std::string what, const FileToChange& file) {
  return HistoryRecord::BeginForSave(session.app.files(), &session.history_spare, ExecutableName(session.app.program),
                                     std::move(what), file);
}

}  // namespace tarvo
