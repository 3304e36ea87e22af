/*
 * Compares two tree models and writes the differences as text or JSON. DiffTrees takes the setup
 * first, then finds choices that moved to another letter of their menu, applies those moves to a
 * copy of the old model and walks that copy and the new model side by side, so a moved sub-tree is
 * not also reported as removed and added. The walks rely on nodes being ordered by path, with a
 * sub-tree directly behind its top choice. Password fields are masked when a difference is built,
 * so the output functions can print whatever they get.
 */
#include "tree/tree_diff.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "formats/record_fields.h"
#include "platform/cp437.h"
#include "tree/tree_show.h"
#include "tree/tree_text.h"

namespace tarvo {
namespace {

using Json = nlohmann::ordered_json;

// Decides which setup fields are masked. A further password member of SetupRecord must be added
// here, or a diff prints it as stored.
bool IsPasswordField(const RecordField<SetupRecord>& field) {
  return field.member == &SetupRecord::exit_password || field.member == &SetupRecord::modify_password;
}

// The choices whose sub-tree is not the same in both trees at the same path:
// each choice that differs and every choice above it, in one walk of both.
std::set<ChoicePath> ChangedSubtrees(const TreeModel& a, const TreeModel& b) {
  std::set<ChoicePath> changed;
  auto ia = a.nodes.begin(), ib = b.nodes.begin();
  while (ia != a.nodes.end() || ib != b.nodes.end()) {
    // One step of a merge of two sorted maps: the smaller path goes first, and both flags are set
    // only when the paths are equal. With A, C in a and B, C in b the steps are A, B, then C in
    // both. At least one flag is set each time, so the loop ends.
    const bool in_a = ia != a.nodes.end() && (ib == b.nodes.end() || ia->first <= ib->first);
    const bool in_b = ib != b.nodes.end() && (ia == a.nodes.end() || ib->first <= ia->first);
    const ChoicePath& path = in_a ? ia->first : ib->first;
    // A difference at "DCA" marks "D", "DC" and "DCA", since the sub-tree of each of them now
    // differs.
    if (!(in_a && in_b && ia->second == ib->second))
      for (size_t length = 1; length <= path.size(); ++length) changed.insert(path.substr(0, length));
    if (in_a) ++ia;
    if (in_b) ++ib;
  }
  return changed;
}

// The choices of each menu of a whose sub-tree is not the same in b.
std::map<ChoicePath, std::vector<ChoicePath>> ChangedByMenu(const TreeModel& a, const std::set<ChoicePath>& changed) {
  std::map<ChoicePath, std::vector<ChoicePath>> by_menu;
  // The set holds paths of both trees; those that a does not have are left out. Its order keeps
  // each menu's list in letter order.
  for (const ChoicePath& path : changed)
    if (a.nodes.count(path)) by_menu[ParentOf(path)].push_back(path);
  return by_menu;
}

// The field is kept as a view, so its text must outlive the difference: the callers pass
// constants, names from the field tables or names from SetupUnits.
TreeDifference Difference(const ChoicePath& path, std::string choice, std::string_view field, std::string before,
                          std::string after, bool texts) {
  return TreeDifference{path, std::move(choice), field, std::move(before), std::move(after), texts, {}};
}

// A script's marker fields, and the program fields a menu does not store,
// are implied by the kind: a kind change shows as the kind alone.
bool ImpliedByKind(const RecordField<MenuChoice>& field, const MenuChoice& a, const MenuChoice& b) {
  // When a program with command "chess" becomes a menu, the emptied command is not listed beside
  // the kind. A menu record that does hold text in such a field is still compared, as only blank
  // values are passed over.
  if (field.use == FieldUse::kProgram)
    for (const MenuChoice* c : {&a, &b})
      if (!StoresProgramFields(KindOf(*c)) && (c->*field.member).find_first_not_of(' ') == std::string::npos)
        return true;
  // Fields are told apart by address, so the table must be walked by reference; a copy of a field
  // would match neither.
  if (&field != &kDriveField && &field != &kDirectoryField) return false;
  const MenuChoice script = KindDefaults(ChoiceKind::kScript);
  for (const MenuChoice* c : {&a, &b})
    if (KindOf(*c) == ChoiceKind::kScript && c->*field.member == script.*field.member) return true;
  return false;
}

void DiffChoice(const ChoicePath& path, const std::string& shown, const TreeNode& a, const TreeNode& b,
                const DiffOptions& options, std::vector<TreeDifference>& out) {
  for (const RecordField<MenuChoice>& field : kChoiceRecordFields) {
    const std::string& before = a.choice.*field.member;
    const std::string& after = b.choice.*field.member;
    if (before == after || ImpliedByKind(field, a.choice, b.choice)) continue;
    // The kind is shown as a word or as quoted bytes, depending on the other side, so it does not
    // go through ShownValue.
    if (&field == &kKindField) {
      out.push_back(Difference(path, shown, field.name, KindShown(a.choice, b.choice), KindShown(b.choice, a.choice),
                               false));
      continue;
    }
    const bool password = field.member == &MenuChoice::password;
    out.push_back(Difference(path, shown, field.name, ShownValue(before, password, options),
                             ShownValue(after, password, options), true));
  }
  if (a.script == b.script) return;
  // Both sides stay empty when both trees have the script; DifferenceLine takes that as the sign
  // to name the script file instead of printing old and new values.
  TreeDifference script = Difference(path, shown, kScriptField, a.script ? "" : "missing", b.script ? "" : "missing",
                                     false);
  if (a.script && b.script) script.script_diff = UnifiedDiff(*a.script, *b.script);
  out.push_back(std::move(script));
}

void DiffSetup(const TreeModel& a, const TreeModel& b, const DiffOptions& options, std::vector<TreeDifference>& out) {
  const std::string shown(kSetupFileName);
  if (a.setup.has_value() != b.setup.has_value()) {
    out.push_back(Difference("", shown, kSetupName, a.setup ? "present" : "missing", b.setup ? "present" : "missing",
                             false));
    return;
  }
  // Past the test above, a missing setup in a means that b has none either.
  if (!a.setup || *a.setup == *b.setup) return;
  // The units are cut at fixed offsets, which mean something only in a record of the full size;
  // with any other size just the sizes are reported.
  if (a.setup->size() != kSetupRecordSize || b.setup->size() != kSetupRecordSize) {
    out.push_back(Difference("", shown, kSetupName, std::to_string(a.setup->size()) + " bytes",
                             std::to_string(b.setup->size()) + " bytes", false));
    return;
  }
  for (const SetupUnit& unit : SetupUnits()) {
    const std::string before = StoredFieldText(*a.setup, unit.offset, unit.width);
    const std::string after = StoredFieldText(*b.setup, unit.offset, unit.width);
    if (before != after)
      out.push_back(Difference("", shown, unit.name, ShownValue(before, unit.password, options),
                               ShownValue(after, unit.password, options), true));
  }
}

// Walks both trees in order: a choice in one only is added or removed with
// its sub-tree (one line), a choice in both is compared field by field.
void DiffChoices(const TreeModel& a, const TreeModel& b, const DiffOptions& options,
                 std::vector<TreeDifference>& out) {
  auto ia = a.nodes.begin(), ib = b.nodes.begin();
  while (ia != a.nodes.end() || ib != b.nodes.end()) {
    const bool in_a = ia != a.nodes.end() && (ib == b.nodes.end() || ia->first <= ib->first);
    const bool in_b = ib != b.nodes.end() && (ia == a.nodes.end() || ib->first <= ia->first);
    const ChoicePath path = in_a ? ia->first : ib->first;
    if (in_a && in_b) {
      DiffChoice(path, ShownPath(path, b, &a), ia->second, ib->second, options, out);
      ++ia, ++ib;
    } else if (in_a) {
      out.push_back(Difference(path, ShownPath(path, a), kChoiceField, ChoiceSummary(a, path), "", false));
      // Jumps over everything below the choice: if "D", "DA" and "DB" are only in a, there is one
      // line for "D" and its summary counts the other two.
      ia = SubtreeEnd(a, path);
    } else {
      out.push_back(Difference(path, ShownPath(path, b), kChoiceField, "", ChoiceSummary(b, path), false));
      ib = SubtreeEnd(b, path);
    }
  }
}

std::string Quoted(const std::string& value) { return value.empty() ? "\"\"" : TomlString(value); }

}  // namespace

const std::vector<SetupUnit>& SetupUnits() {
  // Built at the first call and kept until the program ends, so a difference can hold a view of a
  // unit's name.
  static const std::vector<SetupUnit> units = [] {
    std::vector<SetupUnit> list;
    for (const RecordField<SetupRecord>& field : kSetupRecordFields) {
      if (field.text != FieldText::kColorCells) {
        list.push_back({std::string(field.name), field.offset, field.width, IsPasswordField(field)});
        continue;
      }
      // Each colour cell is a unit of its own, so one changed colour gives one line. The name
      // counts from 1: "colors[3]" is cell 2, at the field's offset plus two cell widths.
      for (size_t cell = 0; cell < kColorCellCount; ++cell)
        list.push_back({std::string(field.name) + "[" + std::to_string(cell + 1) + "]",
                        field.offset + cell * kColorCellWidth, kColorCellWidth, false});
    }
    return list;
  }();
  return units;
}

bool SameSubtree(const TreeModel& a, const ChoicePath& path, const TreeModel& b, const ChoicePath& path_b) {
  auto ia = a.nodes.find(path), ib = b.nodes.find(path_b);
  if (ia == a.nodes.end() || ib == b.nodes.end()) return false;
  const auto end_a = SubtreeEnd(a, path), end_b = SubtreeEnd(b, path_b);
  // Paths are compared without their own top: below "A" and "B", the choices "AC" and "BC" both
  // count as "C".
  for (; ia != end_a && ib != end_b; ++ia, ++ib)
    if (std::string_view(ia->first).substr(path.size()) != std::string_view(ib->first).substr(path_b.size()) ||
        !(ia->second == ib->second))
      return false;
  // Both must end together; otherwise one sub-tree has further choices that the loop did not
  // reach.
  return ia == end_a && ib == end_b;
}

Moves FindMoves(const TreeModel& from, const TreeModel& to) {
  // Only changed choices can be a source or a target, so a choice that stayed in place is never
  // paired with an identical one elsewhere.
  const std::set<ChoicePath> changed = ChangedSubtrees(from, to);
  const auto sources = ChangedByMenu(from, changed), targets = ChangedByMenu(to, changed);
  Moves moves;
  std::set<ChoicePath> taken;
  for (const auto& [menu, paths] : sources) {
    auto menu_targets = targets.find(menu);
    if (menu_targets == targets.end()) continue;
    for (const ChoicePath& path : paths) {
      // Inside a sub-tree that moved whole nothing else moved.
      if (!moves.empty() && InSubtree(path, std::prev(moves.upper_bound(path))->first)) continue;
      // The first free match in letter order wins, and taken lets a target serve once. If equal
      // choices A and B are now at C and D, A goes to C and B to D.
      for (const ChoicePath& target : menu_targets->second)
        if (target != path && !taken.count(target) && SameSubtree(from, path, to, target)) {
          moves[path] = target;
          taken.insert(target);
          break;
        }
    }
  }
  return moves;
}

TreeModel WithMoves(const TreeModel& from, const Moves& moves, std::vector<ChoicePath>* displaced) {
  TreeModel moved;
  moved.setup = from.setup;
  moved.setup_name = from.setup_name;
  std::set<ChoicePath> targets;
  for (const auto& [source, target] : moves) targets.insert(target);
  // Returns the nearest root to the top that is path itself or stands above it, or null.
  auto within = [](const std::set<ChoicePath>& roots, const ChoicePath& path) -> const ChoicePath* {
    for (size_t length = 1; length <= path.size(); ++length)
      if (auto it = roots.find(path.substr(0, length)); it != roots.end()) return &*it;
    return nullptr;
  };
  std::set<ChoicePath> sources;
  for (const auto& [source, target] : moves) sources.insert(source);
  for (const auto& [path, node] : from.nodes) {
    // Sources are tested before targets. When A and B change places each is both, and testing
    // targets first would drop the two instead of moving them.
    if (const ChoicePath* source = within(sources, path)) {
      // Swaps the front of the path: with "C" moved to "E", "CA" becomes "EA".
      moved.nodes[moves.at(*source) + path.substr(source->size())] = node;
    } else if (within(targets, path)) {
      // The whole displaced sub-tree is dropped, but only its top is listed, as its summary counts
      // the rest.
      if (displaced && targets.count(path)) displaced->push_back(path);
    } else {
      moved.nodes[path] = node;
    }
  }
  return moved;
}

// The path must be in the model; at() throws otherwise.
std::string ChoiceSummary(const TreeModel& model, const ChoicePath& path) {
  const MenuChoice& choice = model.nodes.at(path).choice;
  std::string summary = std::string(KindWord(KindOf(choice)));
  if (KindOf(choice) == ChoiceKind::kMenu && path.size() <= 2) summary += " " + MenuFileName(path);
  if (KindOf(choice) == ChoiceKind::kScript) summary += " " + CanonicalFileName(TreeFileKind::kScript, path);
  // The range starts with the choice itself, hence the 1 taken off: "D", "DA", "DB" give 2 choices
  // below.
  const auto below = std::distance(model.nodes.find(path), SubtreeEnd(model, path)) - 1;
  if (below > 0) summary += ", with " + std::to_string(below) + (below == 1 ? " choice below" : " choices below");
  return summary;
}

// An empty password stays empty, so a diff shows that one was set or removed. A changed one still
// gets its line, with the mask on both sides.
std::string ShownValue(std::string_view value, bool password, const DiffOptions& options) {
  return password && !value.empty() && !options.passwords ? std::string(kHiddenPassword) : std::string(value);
}

// DiffChoice calls this twice with the choices swapped; the test is the same both ways, so both
// sides come out as words or both as bytes.
std::string KindShown(const MenuChoice& choice, const MenuChoice& other) {
  const ChoiceKind kind = KindOf(choice);
  // Two choices of one kind that differ in the byte show the bytes.
  if (kind == KindOf(other)) return TomlString(choice.kind);
  return std::string(KindWord(kind));
}

std::vector<TreeDifference> DiffTrees(const TreeModel& before, const TreeModel& after, const DiffOptions& options) {
  std::vector<TreeDifference> out;
  DiffSetup(before, after, options, out);
  const Moves moves = FindMoves(before, after);
  std::vector<ChoicePath> displaced;
  const TreeModel moved = WithMoves(before, moves, &displaced);
  std::vector<TreeDifference> choices;
  // Filed under the old path: "DC" moved to "DE" shows its letter as C -> E.
  for (const auto& [source, target] : moves)
    choices.push_back(Difference(source, ShownPath(source, before), kLetterField, source.substr(source.size() - 1),
                                 target.substr(target.size() - 1), false));
  // These are already gone from moved, so DiffChoices cannot see that they were removed.
  for (const ChoicePath& path : displaced)
    choices.push_back(Difference(path, ShownPath(path, before), kChoiceField, ChoiceSummary(before, path), "", false));
  DiffChoices(moved, after, options, choices);
  // Stable, so that lines of one path keep the order they were added in: letter, removal, then the
  // field differences.
  std::stable_sort(choices.begin(), choices.end(),
                   [](const TreeDifference& a, const TreeDifference& b) { return a.path < b.path; });
  out.insert(out.end(), std::make_move_iterator(choices.begin()), std::make_move_iterator(choices.end()));
  return out;
}

std::string DifferenceLine(const TreeDifference& d) {
  std::string line = d.choice + ": ";
  // An added or removed choice has a summary on one side only, and the empty side tells which it
  // is.
  if (d.field == kChoiceField) return line + (d.after.empty() ? "removed [" + d.before : "added [" + d.after) + "]";
  line += std::string(d.field);
  if (d.field == kScriptField && d.before.empty() && d.after.empty())
    return line + " " + CanonicalFileName(TreeFileKind::kScript, d.path);
  // Texts of the files are quoted so that blanks and empty values can be seen; words such as
  // "missing" and sizes are printed bare.
  const auto shown = [&](const std::string& value) { return d.texts ? Quoted(value) : Cp437ToUtf8(value); };
  return line + " " + shown(d.before) + " -> " + shown(d.after);
}

std::string DiffText(const std::vector<TreeDifference>& differences) {
  std::string out;
  for (const TreeDifference& d : differences) {
    out += DifferenceLine(d) + "\n";
    for (const std::string& line : d.script_diff) out += "    " + Cp437ToUtf8(line) + "\n";
  }
  return out;
}

// The ordered JSON type keeps the keys as they are set here. dump throws on a string that is not
// UTF-8, so code page 437 values must be converted first. No differences give an empty list.
std::string DiffJson(const std::vector<TreeDifference>& differences) {
  Json list = Json::array();
  for (const TreeDifference& d : differences) {
    Json item;
    item["path"] = d.path;
    item["choice"] = d.choice;
    item["field"] = std::string(d.field);
    item["old"] = Cp437ToUtf8(d.before);
    item["new"] = Cp437ToUtf8(d.after);
    // The key "diff" is there only when a script has changed lines, so a reader must not expect it
    // in each item.
    if (!d.script_diff.empty()) {
      Json lines = Json::array();
      for (const std::string& line : d.script_diff) lines.push_back(Cp437ToUtf8(line));
      item["diff"] = std::move(lines);
    }
    list.push_back(std::move(item));
  }
  return list.dump(2) + "\n";
}

}  // namespace tarvo
