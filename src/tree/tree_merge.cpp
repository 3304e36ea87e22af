/*
 * Merges two changed trees over their common base, then works out which files turn mine into the
 * result. ViewOf gives each choice an identity tied to base, so that Merger can line up its
 * versions even after a side moved it. Merger settles presence, fields, script and letter by
 * identity, then Place builds the tree from the top down, and the setup comes last. Collisions go
 * to conflicts, or to settled when a side is taken, and the merge carries on either way.
 * FilesOfMerge only lists writes and removes.
 */
#include "tree/tree_merge.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "formats/script_file.h"
#include "tree/tree_text.h"

namespace tarvo {
namespace {

// A choice named by where it stands in base: its base path when base has it
// (at its base letter even when a side moved it), and "+" before each letter
// of a choice a side added. Two sides' changes of one choice meet at one identity.
using Identity = std::string;

bool HasAdded(const Identity& id) { return id.find('+') != Identity::npos; }

// Drops the last letter and the "+" that belongs to it: "DC" and "D+G" both give "D", "+F" gives
// "", the main menu. The identity must not be empty, since size() - 1 would wrap.
Identity ParentIdentity(const Identity& id) {
  size_t cut = id.size() - 1;
  if (cut > 0 && id[cut - 1] == '+') --cut;
  return id.substr(0, cut);
}

struct SideChoice {
  const TreeNode* node;
  ChoicePath path;  // where it stands in its own tree
};
using SideView = std::map<Identity, SideChoice>;

// Walks the side in path order, which puts a menu before its choices, so the parent's identity is
// known when a choice needs it. With D moved to E, the choice at EC gets parent "D" and so
// identity "DC", the same as in base.
SideView ViewOf(const TreeModel& base, const TreeModel& side) {
  const Moves moves = FindMoves(base, side);
  std::map<ChoicePath, ChoicePath> moved_from;
  for (const auto& [from, to] : moves) moved_from[to] = from;
  std::map<ChoicePath, Identity> identity_of;
  SideView view;
  for (const auto& [path, node] : side.nodes) {
    const Identity parent = path.size() == 1 ? "" : identity_of.at(ParentOf(path));
    const ChoicePath in_base = parent + path.back();
    Identity id;
    if (HasAdded(parent)) {
      id = parent + '+' + path.back();
    } else if (auto it = moved_from.find(path); it != moved_from.end()) {
      id = it->second;
    } else if (base.nodes.count(in_base) && !moves.count(in_base)) {
      // Only when base's choice there did not move away; otherwise a new choice at the letter it
      // left would be taken for it.
      id = in_base;
    } else {
      id = parent + '+' + path.back();
    }
    identity_of[path] = id;
    view[id] = SideChoice{&node, path};
  }
  return view;
}

// The value the merge settles on, or none when both changed it differently: 1, 1, 2 gives 2, and
// 1, 2, 3 gives none. For an optional T the result is nested, so a settled result can itself be a
// missing value.
template <class T>
std::optional<T> ThreeWay(const T& base, const T& mine, const T& theirs) {
  if (mine == theirs || theirs == base) return mine;
  if (mine == base) return theirs;
  return std::nullopt;
}

std::string LinesNote(const std::optional<Lines>& lines) {
  if (!lines) return "missing";
  return std::to_string(lines->size()) + (lines->size() == 1 ? " line" : " lines");
}

// One merge of three trees; Run moves the outcome out, so a Merger serves once. It keeps pointers
// into the trees and into its own views, so neither may change while it runs.
class Merger {
 public:
  Merger(const TreeModel& base, const TreeModel& mine, const TreeModel& theirs, const DiffOptions& options,
         MergeSide take)
      : base_(base), mine_(mine), theirs_(theirs), options_(options), take_(take) {}

  MergeOutcome Run() {
    for (const auto& [path, node] : base_.nodes) base_view_[path] = SideChoice{&node, path};
    mine_view_ = ViewOf(base_, mine_);
    theirs_view_ = ViewOf(base_, theirs_);
    std::set<Identity> all;
    for (const SideView* view : {&base_view_, &mine_view_, &theirs_view_})
      for (const auto& [id, choice] : *view) all.insert(id);
    for (const Identity& id : all)
      MergeChoice(id, Find(base_view_, id), Find(mine_view_, id), Find(theirs_view_, id));
    Place();
    MergeSetup();
    return std::move(outcome_);
  }

 private:
  // The three pointers are null where that version lacks the choice. Place moves node out, but the
  // letter and pointers must stay valid, as Displace reads them later.
  struct Merged {
    TreeNode node;
    char letter;
    const SideChoice *base, *mine, *theirs;
  };

  bool Taking() const { return take_ != MergeSide::kNeither; }
  // Of the two sides' values, the one a settled conflict takes (mine's while none is taken).
  template <class T>
  const T& Pick(const T& mine, const T& theirs) const {
    return take_ == MergeSide::kTheirs ? theirs : mine;
  }
  // The side taken has the choice at the letter it is merged at.
  bool TakenAt(const Merged& merged) const {
    const SideChoice* side = Pick(merged.mine, merged.theirs);
    return side && side->path.back() == merged.letter;
  }

  static const SideChoice* Find(const SideView& view, const Identity& id) {
    auto it = view.find(id);
    return it == view.end() ? nullptr : &it->second;
  }

  // Where the conflict is shown: mine's place first.
  void Conflict(const SideChoice* b, const SideChoice* m, const SideChoice* t, std::string field, std::string base,
                std::string mine, std::string theirs) {
    const SideChoice* at = m ? m : b ? b : t;
    const TreeModel& tree = m ? mine_ : b ? base_ : theirs_;
    (Taking() ? outcome_.settled : outcome_.conflicts).push_back(MergeConflict{at->path, ShownPath(at->path, tree), std::move(field),
                                               std::move(base), std::move(mine), std::move(theirs)});
  }

  // Only the last letter is compared, so a choice carried along by its menu's move is unchanged: C
  // at DC in base and at EC in mine.
  static std::string StateOf(const SideChoice* b, const SideChoice* side) {
    if (!side) return b ? "removed" : "none";
    if (!b) return "added";
    return *side->node == *b->node && side->path.back() == b->path.back() ? "unchanged" : "changed";
  }

  // Decides whether the choice stays, then merges its fields, script and letter. A choice that
  // returns early is not in merged_, so Place finds anything still hanging below it without a
  // menu.
  void MergeChoice(const Identity& id, const SideChoice* b, const SideChoice* m, const SideChoice* t) {
    if (!m && !t) return;
    if (b && (!m || !t) && !KeptAgainstRemoval(id, b, m, t)) return;
    static const TreeNode kNothing;
    const TreeNode& base = b ? *b->node : kNothing;
    // A side that lacks the choice borrows the other's node. Both then agree in ThreeWay, so an
    // added or kept choice comes through whole, without field conflicts.
    const TreeNode& mine = m ? *m->node : *t->node;
    const TreeNode& theirs = t ? *t->node : *m->node;
    Merged merged{base, id.back(), b, m, t};
    MergeFields(base, mine, theirs, merged);
    MergeScript(base, mine, theirs, merged);
    if (b && m && t) {
      // Base C, mine C, theirs F gives F. Base C, mine E, theirs F is a conflict, and the letter
      // from Pick lets placing go on.
      const auto letter = ThreeWay(b->path.back(), m->path.back(), t->path.back());
      if (!letter)
        Conflict(b, m, t, std::string(kLetterField), b->path.substr(b->path.size() - 1),
                 m->path.substr(m->path.size() - 1), t->path.substr(t->path.size() - 1));
      merged.letter = letter ? *letter : Pick(m->path.back(), t->path.back());
    } else {
      merged.letter = (m ? m : t)->path.back();
    }
    merged_.emplace(id, std::move(merged));
  }

  // A choice removed on one side: it goes when the other left it as it was
  // (its sub-tree is looked at choice by choice), else it is a conflict. The
  // side taken keeps it when it changed it, or changed the sub-tree of it or of
  // a removed choice above it, which needs it.
  bool KeptAgainstRemoval(const Identity& id, const SideChoice* b, const SideChoice* m, const SideChoice* t) {
    const SideChoice* kept = m ? m : t;
    if (StateOf(b, kept) != "unchanged") {
      Conflict(b, m, t, std::string(kChoiceField), ChoiceSummary(base_, b->path), StateOf(b, m), StateOf(b, t));
      // With no side taken the choice is left out and the conflict stands for it; otherwise it
      // stays when the side taken is the one that still has it.
      return Taking() && Pick(m, t);
    }
    // Say mine removed D, theirs changed only the title of DC, and theirs is taken. D itself is
    // unchanged but is kept for DC's sake, and an untouched DA is kept too, through the changed D
    // above it. Only D and DC are listed as settled.
    if (!Taking() || Pick(m, t) != kept || !TakenChangedBelow(id)) return false;
    if (!SameSubtree(base_, b->path, Pick(mine_, theirs_), kept->path))
      Conflict(b, m, t, std::string(kChoiceField), ChoiceSummary(base_, b->path), m ? "changed below" : "removed",
               t ? "changed below" : "removed");
    return true;
  }

  // The side taken changed the sub-tree of the choice, or of one above it, that the other side removed.
  bool TakenChangedBelow(Identity id) const {
    const SideView &taken = Pick(mine_view_, theirs_view_), &other = Pick(theirs_view_, mine_view_);
    // Climbs from the choice to its top menu. A level counts only if the other side removed it, so
    // changes below a menu both sides kept do not hold back a removal.
    for (; !id.empty(); id = ParentIdentity(id)) {
      const SideChoice *b = Find(base_view_, id), *s = Find(taken, id);
      if (b && s && !Find(other, id) && !SameSubtree(base_, b->path, Pick(mine_, theirs_), s->path)) return true;
    }
    return false;
  }

  void MergeFields(const TreeNode& base, const TreeNode& mine, const TreeNode& theirs, Merged& merged) {
    for (const RecordField<MenuChoice>& field : kChoiceRecordFields) {
      const auto& b = base.choice.*field.member;
      const auto& m = mine.choice.*field.member;
      const auto& t = theirs.choice.*field.member;
      if (const auto value = ThreeWay(b, m, t)) {
        merged.node.choice.*field.member = *value;
        continue;
      }
      const bool password = field.member == &MenuChoice::password;
      Conflict(merged.base, merged.mine, merged.theirs, std::string(field.name), ShownValue(b, password, options_),
               ShownValue(m, password, options_), ShownValue(t, password, options_));
      merged.node.choice.*field.member = Pick(m, t);
    }
  }

  void MergeScript(const TreeNode& base, const TreeNode& mine, const TreeNode& theirs, Merged& merged) {
    // The inner value may be missing: a script that one side dropped and the other left alone goes
    // here without a conflict.
    if (const auto whole = ThreeWay(base.script, mine.script, theirs.script)) {
      merged.node.script = *whole;
      merged.node.script_bytes = *whole == mine.script ? mine.script_bytes : theirs.script_bytes;
      return;
    }
    // A script missing on one side, or made anew on both where base had none, is one unit.
    if ((!base.script && merged.base) || !mine.script || !theirs.script) {
      Conflict(merged.base, merged.mine, merged.theirs, std::string(kScriptField), LinesNote(base.script),
               LinesNote(mine.script), LinesNote(theirs.script));
      merged.node.script = Pick(mine.script, theirs.script);
      merged.node.script_bytes = Pick(mine.script_bytes, theirs.script_bytes);
      return;
    }
    // Both sides have a script here. Base lacks one only when the choice is new on both sides, and
    // an empty base then makes every line an added one.
    std::vector<LineConflict> lines;
    merged.node.script = MergeLinesTaking(base.script.value_or(Lines{}), *mine.script, *theirs.script,
                                          take_ == MergeSide::kTheirs, lines);
    // The node began as a copy of base's, whose bytes need not match the merged lines; ScriptBytes
    // builds new ones from the lines.
    merged.node.script_bytes.clear();
    for (const LineConflict& line : lines)
      Conflict(merged.base, merged.mine, merged.theirs, "script line " + std::to_string(line.line), line.base,
               line.mine, line.theirs);
  }

  // Each merged choice at its letter below its merged menu; a choice left
  // without its menu, or two at one letter, is a conflict.
  void Place() {
    // Where each identity ended up in the merged tree. merged_ runs in identity order, where a
    // prefix comes first, so a menu is placed before its choices.
    std::map<Identity, ChoicePath> placed;
    for (auto& [id, merged] : merged_) {
      const Identity parent = ParentIdentity(id);
      ChoicePath path(1, merged.letter);
      if (!parent.empty()) {
        auto above = placed.find(parent);
        // The kind is read after merging: when theirs turned menu D into a script and mine added
        // "D+G", the addition has nowhere to go.
        const bool menu_above = above != placed.end() &&
                                KindOf(outcome_.tree.nodes.at(above->second).choice) == ChoiceKind::kMenu;
        if (!menu_above) {
          Conflict(merged.base, merged.mine, merged.theirs, std::string(kChoiceField) + " below a removed menu",
                   merged.base ? "present" : "none", StateOf(merged.base, merged.mine),
                   StateOf(merged.base, merged.theirs));
          continue;
        }
        path = above->second + merged.letter;
      }
      if (outcome_.tree.nodes.count(path)) {
        Conflict(merged.base, merged.mine, merged.theirs, std::string(kLetterField), "", "",
                 std::string("two choices at letter ") + merged.letter);
        // Say mine moved D to F while theirs added "+F". "+F" is placed first, as "+" sorts before
        // letters. When mine is taken, D stands at F on that side and "+F" does not exist there,
        // so D displaces it.
        if (!Taking() || !TakenAt(merged) || !Displace(path, placed)) continue;
      }
      placed[id] = path;
      outcome_.tree.nodes[path] = std::move(merged.node);
    }
  }

  // The choice placed at path, and its sub-tree, make way for the side
  // taken's choice there; false when it is that side's own.
  bool Displace(const ChoicePath& path, std::map<Identity, ChoicePath>& placed) {
    auto holder = std::find_if(placed.begin(), placed.end(), [&](const auto& entry) { return entry.second == path; });
    if (holder == placed.end() || TakenAt(merged_.at(holder->first))) return false;
    auto& nodes = outcome_.tree.nodes;
    nodes.erase(nodes.find(path), SubtreeEnd(outcome_.tree, path));
    // A stale entry would let a later search for this path find the old holder instead of the new
    // one.
    std::erase_if(placed, [&](const auto& entry) { return InSubtree(entry.second, path); });
    return true;
  }

  void MergeSetup() {
    outcome_.tree.setup_name = mine_.setup ? mine_.setup_name : theirs_.setup_name;
    const auto& b = base_.setup;
    const auto& m = mine_.setup;
    const auto& t = theirs_.setup;
    const auto whole = ThreeWay(b, m, t);
    // Units are cut at fixed offsets, so only setups of exactly kSetupRecordSize bytes are merged
    // by unit. If both sides changed the setup differently and a version is missing or of another
    // size, the whole file is one conflict.
    const auto record = [](const std::optional<std::string>& s) { return s && s->size() == kSetupRecordSize; };
    if (whole || !record(b) || !record(m) || !record(t)) {
      if (!whole)
        SetupConflict(std::string(kSetupName), b ? "present" : "missing", m ? "present" : "missing",
                      t ? "present" : "missing");
      outcome_.tree.setup = whole.value_or(Pick(m, t));
      return;
    }
    // Bytes that no unit covers stay as mine has them.
    std::string merged = *m;
    for (const SetupUnit& unit : SetupUnits()) {
      const std::string bv = b->substr(unit.offset, unit.width), mv = m->substr(unit.offset, unit.width),
                        tv = t->substr(unit.offset, unit.width);
      if (const auto value = ThreeWay(bv, mv, tv)) {
        // The value is as wide as the unit, so the offsets of later units still hold.
        merged.replace(unit.offset, unit.width, *value);
        continue;
      }
      const auto shown = [&](const std::string& s) {
        return ShownValue(StoredFieldText(s, 0, s.size()), unit.password, options_);
      };
      SetupConflict(unit.name, shown(bv), shown(mv), shown(tv));
      merged.replace(unit.offset, unit.width, Pick(mv, tv));
    }
    outcome_.tree.setup = merged;
  }

  void SetupConflict(std::string field, std::string base, std::string mine, std::string theirs) {
    (Taking() ? outcome_.settled : outcome_.conflicts).push_back(MergeConflict{"", std::string(kSetupFileName), std::move(field), std::move(base),
                                               std::move(mine), std::move(theirs)});
  }

  const TreeModel &base_, &mine_, &theirs_;
  const DiffOptions& options_;
  const MergeSide take_;
  SideView base_view_, mine_view_, theirs_view_;
  std::map<Identity, Merged> merged_;
  MergeOutcome outcome_;
};

// Every menu of a tree (the main menu, and each menu choice above the deepest
// level) with its choices.
std::map<std::string, MenuChoices> MenusOf(const TreeModel& model) {
  std::map<std::string, MenuChoices> menus;
  menus[std::string(kMainMenuName)];
  for (const auto& [path, node] : model.nodes) {
    // A menu choice gets an entry even with nothing in it. A path of three letters is already at
    // the deepest level and has no menu of its own.
    if (KindOf(node.choice) == ChoiceKind::kMenu && path.size() <= 2) menus[path];
    const std::string menu = path.size() == 1 ? std::string(kMainMenuName) : ParentOf(path);
    menus[menu][static_cast<size_t>(path.back() - 'A')] = node.choice;
  }
  return menus;
}

// The file as mine stores it (its letter case kept), or a new one.
void Put(MergeFiles& files, const TreeFile* file, TreeFileKind kind, const std::string& name, std::string bytes) {
  files.writes.push_back({file ? file->stored : CanonicalFileName(kind, name), std::move(bytes), file != nullptr});
}

void MenuFiles(const TreeSnapshot& mine, const TreeModel& mine_model, const TreeModel& merged, MergeFiles& files) {
  const auto before = MenusOf(mine_model), after = MenusOf(merged);
  for (const auto& [name, choices] : after) {
    const TreeFile* file = mine.Find(TreeFileKind::kMenu, name);
    // An unchanged menu keeps its file byte for byte. An empty menu without a file passes this
    // test but leads to neither a write nor a remove.
    if (auto was = before.find(name); was != before.end() && was->second == choices && file) continue;
    std::string bytes = PackMenuFile(choices);
    if (!bytes.empty())
      Put(files, file, TreeFileKind::kMenu, name, std::move(bytes));
    else if (file)
      files.removes.push_back(file->stored);  // a menu without choices has no file
  }
  for (const auto& [name, choices] : before)
    if (!after.count(name))
      if (const TreeFile* file = mine.Find(TreeFileKind::kMenu, name)) files.removes.push_back(file->stored);
}

// Needs node.script to be set. Stored bytes are reused when they split into exactly the merged
// lines, so the file stays as it was stored; otherwise it is built line by line.
std::string ScriptBytes(const TreeNode& node) {
  if (!node.script_bytes.empty() && SplitTextLines(node.script_bytes) == *node.script) return node.script_bytes;
  std::string bytes;
  for (const std::string& line : *node.script) AppendScriptLine(bytes, line);
  return bytes;
}

void ScriptFiles(const TreeSnapshot& mine, const TreeModel& mine_model, const TreeModel& merged, MergeFiles& files) {
  const auto is_script = [](const TreeModel& model, const ChoicePath& path) {
    auto it = model.nodes.find(path);
    return it != model.nodes.end() && KindOf(it->second.choice) == ChoiceKind::kScript;
  };
  for (const auto& [path, node] : merged.nodes) {
    if (!node.script) continue;
    const TreeFile* file = mine.Find(TreeFileKind::kScript, path);
    auto was = mine_model.nodes.find(path);
    // A move shows as a change at the new path: a script moved from D to F has no counterpart at
    // F, so it is written there, and the loop below removes D's file if no script choice stands at
    // D.
    if (file && was != mine_model.nodes.end() && was->second.script == node.script) continue;
    Put(files, file, TreeFileKind::kScript, path, ScriptBytes(node));
  }
  for (const auto& [path, node] : mine_model.nodes)
    if (KindOf(node.choice) == ChoiceKind::kScript && !is_script(merged, path))
      if (const TreeFile* file = mine.Find(TreeFileKind::kScript, path)) files.removes.push_back(file->stored);
}

}  // namespace

// mine and mine_model must describe the same tree: the models tell what changed, the snapshot
// which files exist and under what stored names.
MergeFiles FilesOfMerge(const TreeSnapshot& mine, const TreeModel& mine_model, const TreeModel& merged) {
  MergeFiles files;
  MenuFiles(mine, mine_model, merged, files);
  ScriptFiles(mine, mine_model, merged, files);
  if (merged.setup != mine_model.setup) {
    if (merged.setup)
      files.writes.push_back({mine.setup_stored.value_or(std::string(kSetupFileName)), *merged.setup,
                              mine.setup_stored.has_value()});
    else if (mine.setup_stored)
      files.removes.push_back(*mine.setup_stored);
  }
  return files;
}

MergeOutcome MergeTrees(const TreeModel& base, const TreeModel& mine, const TreeModel& theirs,
                        const DiffOptions& options, MergeSide take) {
  return Merger(base, mine, theirs, options, take).Run();
}

std::string ConflictLine(const MergeConflict& c) {
  const auto shown = [](const std::string& value) { return value.empty() ? "\"\"" : TomlString(value); };
  return c.choice + ": " + c.field + ": base " + shown(c.base) + ", mine " + shown(c.mine) + ", theirs " +
         shown(c.theirs);
}

}  // namespace tarvo
