// Power loss, not only kills: the directory operations of a move, a delete, a
// move followed by saves, an import --force, a merge's replace of the tree and
// a move of tarvo-tree are recorded through the fault-injecting file layer,
// then every state a power loss may leave on the disk is built in a scratch
// directory and repaired as the next start would. Each must come out as a tree
// the user saw whole (old or new), with a line that tells the truth about it,
// and with a history that agrees: no entry for the change with the old tree,
// its entry sealed with the former bytes of every file it changed with the new.
// The history writes its directory by path beside the file layer, synced
// before the change's first call, its copies of what the change put aside
// synced before the first is removed, and sealed after its last call: the
// checker notes that directory before each call of the tree and pairs each
// state with the history written by then (or, the seal's rename perhaps lost, the one before).
//
// The models of what may be on disk after a power loss at any moment:
// - POSIX: the operations since the last directory sync may each have reached
//   the disk or not, in any subset, except that operations on one name keep
//   their order (a name's entry is one record: its later state cannot land
//   without its earlier one). File data not synced may be there none, half or
//   all (a move's or a delete's menu is saved so, its bytes in the journal,
//   and is whole only once a file sync of its name has been made; every other
//   write of theirs is synced before its name appears); a file rewritten in place, as an import does,
//   holds its former content, a mix of the new bytes over the former ones, or
//   the new content (a shorter one perhaps not yet cut short).
// - ext4's ordered mode: operations reach the disk in the order made, so what
//   is there is a prefix of those since the last sync.
// Subsets are enumerated whole up to kWholeUpTo pending operations and sampled
// beyond, in every interval between two syncs; so are the data forms of a
// subset's unsynced writes beyond kWholeFormsUpTo combinations.
// TARVO_CRASH_STATE_SAMPLES sets the subsets sampled per interval and crash
// point (default 12) and runs EachSyncTakenAwayInTurn too: with 200, about
// five minutes (the import alone some 4,000 states under POSIX's model).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "changes/history.h"
#include "formats/menu_file.h"
#include "formats/tree_names.h"
#include "platform/files/file_owners.h"
#include "changes/tree_change.h"
#include "platform/files/posix_directory.h"
#include "support/faulty_file_system.h"
#include "support/forwarding_file_system.h"
#include "support/headless.h"
#include "support/tree_fixture.h"
#include "tree/tree_import.h"
#include "tree/tree_merge.h"
#include "tree/tree_model.h"
#include "tree/tree_move.h"

namespace tarvo::test {
namespace {

using Tree = std::map<std::string, std::string>;
enum class Model { kPosix, kOrdered };
constexpr size_t kWholeUpTo = 6;
// The data forms of a subset's unsynced writes: every combination up to this many, else sampled.
constexpr size_t kWholeFormsUpTo = 16;
constexpr size_t kFormSamples = 3;

size_t SamplesPerInterval() {
  const char* text = std::getenv("TARVO_CRASH_STATE_SAMPLES");
  const long n = text ? std::atol(text) : 0;
  return n > 0 ? static_cast<size_t>(n) : 12;
}

// The forms a write's data may have on disk: all of it, or for data not synced also none and the first half.
// A rewrite's "none" is the file's former content, its "half" the new bytes' first half over the former
// ones, and a shorter new content may be there whole but not yet cut short.
std::vector<std::string> DataForms(const RecordedOp& op, const std::string& former) {
  if (op.data_synced) return {op.bytes};
  const size_t half = op.bytes.size() / 2;
  if (op.kind != RecordedOp::kRewrite) return {"", op.bytes.substr(0, half), op.bytes};
  std::vector<std::string> forms = {former, op.bytes.substr(0, half) + (former.size() > half ? former.substr(half) : "")};
  if (former.size() > op.bytes.size()) forms.push_back(op.bytes + former.substr(op.bytes.size()));
  forms.push_back(op.bytes);
  return forms;
}

void Apply(Tree& tree, const RecordedOp& op, const std::string& data) {
  switch (op.kind) {
    case RecordedOp::kWrite:
    case RecordedOp::kCreate:
    case RecordedOp::kRewrite: tree[op.name] = data; break;
    case RecordedOp::kRename: {
      const auto it = tree.find(op.name);
      if (it == tree.end()) return;
      std::string bytes = it->second;
      tree.erase(it);
      tree[op.to] = std::move(bytes);
      break;
    }
    case RecordedOp::kDelete: tree.erase(op.name); break;
    case RecordedOp::kSync:
    case RecordedOp::kSyncFile: break;
  }
}

bool SharesName(const RecordedOp& a, const RecordedOp& b) {
  auto names = [](const RecordedOp& op) {
    std::set<std::string> n = {op.name};
    if (!op.to.empty()) n.insert(op.to);
    return n;
  };
  const auto x = names(a), y = names(b);
  for (const std::string& name : x)
    if (y.count(name)) return true;
  return false;
}

// The subsets of pending (indices into ops) that may have reached the disk, each in the order made.
std::vector<std::vector<size_t>> PersistedSubsets(const std::vector<RecordedOp>& ops, const std::vector<size_t>& pending,
                                                  Model model, std::mt19937& random) {
  std::vector<std::vector<size_t>> subsets;
  if (model == Model::kOrdered) {
    for (size_t n = 0; n <= pending.size(); ++n) subsets.emplace_back(pending.begin(), pending.begin() + n);
    return subsets;
  }
  // An operation lands only with every earlier one on a name it shares.
  auto closed = [&](std::vector<bool> in) {
    for (size_t i = pending.size(); i-- > 0;)
      if (in[i])
        for (size_t j = 0; j < i; ++j)
          if (SharesName(ops[pending[j]], ops[pending[i]])) in[j] = true;
    return in;
  };
  auto add = [&](const std::vector<bool>& in) {
    std::vector<size_t> subset;
    for (size_t i = 0; i < pending.size(); ++i)
      if (in[i]) subset.push_back(pending[i]);
    subsets.push_back(std::move(subset));
  };
  if (pending.size() <= kWholeUpTo) {
    for (unsigned long mask = 0; mask < (1ul << pending.size()); ++mask) {
      std::vector<bool> in(pending.size());
      for (size_t i = 0; i < pending.size(); ++i) in[i] = (mask >> i) & 1;
      if (closed(in) == in) add(in);
    }
    return subsets;
  }
  add(std::vector<bool>(pending.size(), false));
  add(std::vector<bool>(pending.size(), true));
  // Each op alone (with what it needs), and all but each (with what needs it): every single reordering.
  for (size_t i = 0; i < pending.size(); ++i) {
    std::vector<bool> alone(pending.size(), false), all_but(pending.size(), true);
    alone[i] = true;
    add(closed(alone));
    all_but[i] = false;
    for (size_t j = i + 1; j < pending.size(); ++j)
      for (size_t k = i; k < j; ++k)
        if (!all_but[k] && SharesName(ops[pending[k]], ops[pending[j]])) all_but[j] = false;
    add(all_but);
  }
  std::bernoulli_distribution coin(0.5);
  for (size_t n = 0; n < SamplesPerInterval(); ++n) {
    std::vector<bool> in(pending.size());
    for (size_t i = 0; i < pending.size(); ++i) in[i] = coin(random);
    add(closed(in));
  }
  return subsets;
}

// The most forms an op's data may have on disk (DataForms gives at most this many).
size_t FormCount(const RecordedOp& op) { return op.data_synced ? 1 : op.kind == RecordedOp::kRewrite ? 4 : 3; }

// Which of its data forms each op of a subset takes (an index past an op's last form means its last: all of
// it). Every combination while they are few; beyond, none of each, all of each, samples, and where every
// pending op is in the subset each form of each op with the others whole.
std::vector<std::vector<size_t>> FormChoices(const std::vector<size_t>& counts, bool every_form, std::mt19937& random) {
  size_t combinations = 1;
  for (size_t count : counts) combinations = std::min(combinations * count, kWholeFormsUpTo + 1);
  std::vector<std::vector<size_t>> choices;
  if (combinations <= kWholeFormsUpTo) {
    std::vector<size_t> at(counts.size(), 0);
    for (size_t n = 0; n < combinations; ++n) {
      choices.push_back(at);
      for (size_t i = 0; i < at.size() && ++at[i] == counts[i]; ++i) at[i] = 0;
    }
    return choices;
  }
  constexpr size_t kWhole = SIZE_MAX;
  choices.emplace_back(counts.size(), 0);
  choices.emplace_back(counts.size(), kWhole);
  for (size_t i = 0; every_form && i < counts.size(); ++i)
    for (size_t form = 0; form + 1 < counts[i]; ++form) {
      choices.emplace_back(counts.size(), kWhole);
      choices.back()[i] = form;
    }
  for (size_t n = 0; n < kFormSamples; ++n) {
    std::vector<size_t> sample(counts.size());
    for (size_t i = 0; i < counts.size(); ++i) sample[i] = std::uniform_int_distribution<size_t>(0, counts[i] - 1)(random);
    choices.push_back(std::move(sample));
  }
  return choices;
}

std::string Former(const Tree& tree, const std::string& name) {
  const auto it = tree.find(name);
  return it == tree.end() ? std::string() : it->second;
}

// What is on disk for sure after the last sync. A directory sync makes the names durable but not the data
// written without a sync of its own: that stays open until a sync of its file.
struct Durable {
  struct Open {
    size_t op;           // the write whose data may not be on disk
    std::string former;  // what the file held before it
  };
  Tree tree;
  std::map<std::string, Open> open;  // by the name the file has now

  void Add(const std::vector<RecordedOp>& ops, size_t i) {
    const RecordedOp& op = ops[i];
    const std::string former = Former(tree, op.name);
    switch (op.kind) {
      case RecordedOp::kRename:
        open.erase(op.to);
        if (const auto it = open.find(op.name); it != open.end() && tree.count(op.name)) {
          open.emplace(op.to, it->second);
          open.erase(it);
        }
        break;
      case RecordedOp::kDelete: open.erase(op.name); break;
      case RecordedOp::kWrite:
      case RecordedOp::kCreate:
      case RecordedOp::kRewrite:
        open.erase(op.name);
        if (!op.data_synced) open.emplace(op.name, Open{i, former});
        break;
      case RecordedOp::kSyncFile: open.erase(op.name); break;
      case RecordedOp::kSync: break;
    }
    Apply(tree, op, op.bytes);
  }
};

bool IsSync(const RecordedOp& op) { return op.kind == RecordedOp::kSync || op.kind == RecordedOp::kSyncFile; }

// True when a file sync of op i's name was made after it and before the first `issued` ops ended
// (with no other write of the name between): its data is on disk whole.
bool SyncedSince(const std::vector<RecordedOp>& ops, size_t i, size_t issued) {
  for (size_t j = i + 1; j < issued; ++j) {
    if (ops[j].name != ops[i].name) continue;
    if (ops[j].kind == RecordedOp::kSyncFile) return true;
    if (ops[j].kind != RecordedOp::kRename && ops[j].kind != RecordedOp::kDelete) return false;
  }
  return false;
}

// Every tree a power loss after any call of ops may leave, under the model.
// (when: the numbers of calls issued after which each tree may be there.)
std::set<Tree> CrashStates(const Tree& start, const std::vector<RecordedOp>& ops, Model model,
                           std::map<Tree, std::set<size_t>>* when = nullptr) {
  std::mt19937 random(20261231);
  std::set<Tree> states;
  Durable durable{start, {}};
  size_t synced = 0;  // ops before this index are in durable
  for (size_t issued = 1; issued <= ops.size(); ++issued) {
    // Ops issued since the last sync that completed; the last op's own sync may not have.
    std::vector<size_t> pending;
    for (size_t i = synced; i < issued; ++i)
      if (!IsSync(ops[i])) pending.push_back(i);
    for (const auto& subset : PersistedSubsets(ops, pending, model, random)) {
      std::vector<size_t> counts;
      for (const auto& [name, open] : durable.open)
        counts.push_back(SyncedSince(ops, open.op, issued) ? 1 : FormCount(ops[open.op]));
      for (size_t i : subset) counts.push_back(SyncedSince(ops, i, issued) ? 1 : FormCount(ops[i]));
      for (const auto& choice : FormChoices(counts, subset.size() == pending.size(), random)) {
        Tree tree = durable.tree;
        size_t k = 0;
        auto form = [&](const RecordedOp& op, const std::string& former) {
          const std::vector<std::string> forms = DataForms(op, former);
          return forms[std::min(choice[k++], forms.size() - 1)];
        };
        for (const auto& [name, open] : durable.open)
          tree[name] = SyncedSince(ops, open.op, issued) ? (++k, ops[open.op].bytes) : form(ops[open.op], open.former);
        for (size_t i : subset)
          Apply(tree, ops[i], SyncedSince(ops, i, issued) ? (++k, ops[i].bytes) : form(ops[i], Former(tree, ops[i].name)));
        if (when) (*when)[tree].insert(issued);
        states.insert(std::move(tree));
      }
    }
    if (ops[issued - 1].barrier_after) {
      for (size_t i = synced; i < issued; ++i) durable.Add(ops, i);
      synced = issued;
    }
  }
  return states;
}

Tree ReadTree(const TempDir& dir) {
  Tree tree;
  for (const std::string& name : dir.Files())
    if (std::filesystem::is_regular_file(std::filesystem::path(dir.path()) / name)) tree[name] = dir.Read(name);
  return tree;
}

// Makes the directory hold exactly tree, from what it holds now (its files as ReadTree read them; the
// lock files, which the repair may have made, stay: they hold nothing the repair reads).
void Materialise(const TempDir& dir, const Tree& now, const Tree& tree) {
  for (const auto& [name, bytes] : now)
    if (!tree.count(name)) std::filesystem::remove(std::filesystem::path(dir.path()) / name);
  for (const auto& [name, bytes] : tree) {
    const auto it = now.find(name);
    if (it == now.end() || it->second != bytes) dir.Write(name, bytes);
  }
}

// A change as the editor makes it, recorded; whole trees the user may see afterwards.
struct Recorded {
  Tree start;
  std::vector<RecordedOp> ops;
  std::vector<Tree> whole;  // the trees between the steps: before, after the change, after each save
  // The history directory's files as they stood before the tree's nth recorded call, each time they changed
  // (n, files): empty when the change keeps no history.
  std::vector<std::pair<size_t, Tree>> history;
};

std::string HistoryDir(const std::string& tree) { return tree + "/" + std::string(kHistoryDirectory); }

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Tree ReadHistoryFiles(const std::string& tree) {
  Tree files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(HistoryDir(tree), error))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadWhole(entry.path());
  return files;
}

// Notes the history directory's files before each call that changes the tree: the history writes them by
// path around the change (synced before it, sealed after it), beside this layer.
class HistoryWatch : public ForwardingFileSystem {
 public:
  HistoryWatch(FileSystem& inner, Recorded& r) : ForwardingFileSystem(inner), r_(r) {}
  FileError CreateFile(std::string_view name, std::string_view bytes, NewFile how) override {
    return Look(), inner_.CreateFile(name, bytes, how);
  }
  FileError ReplaceFile(std::string_view name, std::string_view bytes, WriteDurability durability,
                        const SyncFirst& first) override {
    return Look(), inner_.ReplaceFile(name, bytes, durability, first);
  }
  FileError RewriteInPlace(std::string_view name, std::string_view bytes) override {
    return Look(), inner_.RewriteInPlace(name, bytes);
  }
  FileError Delete(std::string_view name) override { return Look(), inner_.Delete(name); }
  FileError RenameEntry(std::string_view from, std::string_view to, RenameOnto onto) override {
    return Look(), inner_.RenameEntry(from, to, onto);
  }
  FileError KeepAside(std::string_view name, std::string_view keep_name) override {
    return Look(), inner_.KeepAside(name, keep_name);
  }
  // After the change: the sealed entry, from the end of the calls on.
  void Look() {
    Tree now = ReadHistoryFiles(Directory());
    if (r_.history.empty() ? !now.empty() : r_.history.back().second != now) r_.history.emplace_back(r_.ops.size(), now);
  }

 private:
  Recorded& r_;
};

// C with sub-menus CA..CD and their scripts, a leftover FA.VAR where a move to F lands, and a file of nobody's.
void WriteTree(const TempDir& dir) {
  dir.Write("MAINMENU.VAR", PackMenuFile(OfficeMainMenu()));
  dir.Write("C.VAR", "menu C");
  for (char a : {'A', 'B', 'C', 'D'}) {
    dir.Write(std::string("C") + a + ".VAR", std::string("menu C") + a);
    for (char b : {'A', 'B'}) dir.Write(std::string("C") + a + b + ".SCR", std::string("script C") + a + b);
  }
  dir.Write("FA.VAR", "leftover");
  dir.Write("DATA.VAR", "nobody's");
}

// The operations of change (recorded through the fault-injecting layer) on the tree write_tree makes; the
// tree before it is the first whole one, and change adds those after each of its steps (whole).
Recorded RecordChange(const std::function<void(const TempDir&)>& write_tree,
                      const std::function<void(FileSystem&, const std::function<void()>& whole)>& change) {
  TempDir dir;
  write_tree(dir);
  Recorded r;
  r.start = ReadTree(dir);
  r.whole.push_back(r.start);
  PosixFileSystem disk(dir.path());
  HistoryWatch watch(disk, r);
  FaultyFileSystem files(watch);
  files.recorder = &r.ops;
  change(files, [&] { r.whole.push_back(ReadTree(dir)); });
  watch.Look();
  return r;
}

Recorded Record(bool move, int saves_after) {
  return RecordChange(WriteTree, [&](FileSystem& files, const std::function<void()>& whole) {
    EXPECT_TRUE(MoveOrDeleteChoiceC(files, move, true));
    whole();
    MenuChoices after = OfficeMainMenu();
    if (move) after[5] = after[2];
    after[2] = MenuChoice{};
    for (int n = 1; n <= saves_after; ++n) {
      after[0].title = "Apps " + std::to_string(n);  // a title edited, and the menu saved
      EXPECT_TRUE(SaveMenuFile(files, kMainMenuName, after));
      whole();
    }
  });
}

// An import --force over that tree: the main menu, C.VAR, CA.VAR (shorter), CAA.SCR (longer) and CB.VAR
// (the same bytes) stay and are rewritten in place; the rest of C's sub-tree and FA.VAR go; D's sub-tree
// and the setup are new. DATA.VAR is no file of the tree and stays as it is.
ImportPlan ReplacingPlan() {
  MenuChoices main = OfficeMainMenu();
  main[3].title = "Games";
  main[3].kind = "M";
  ImportPlan plan;
  plan.files = {{"C.VAR", "menu C, imported"},
                {"CA.VAR", "CA"},
                {"CAA.SCR", "script CAA, imported and longer"},
                {"CB.VAR", "menu CB"},
                {"D.VAR", "menu D"},
                {"DA.VAR", "menu DA"},
                {"DAA.SCR", "script DAA"},
                {"tarvo.cfg", std::string(93, 's')},
                {"MAINMENU.VAR", PackMenuFile(main)}};
  return plan;
}

Recorded RecordImport(const std::function<void(const TempDir&)>& write_tree, const ImportPlan& plan) {
  std::vector<std::string> former;
  return RecordChange(
      [&](const TempDir& dir) {
        write_tree(dir);
        former = ExistingTreeFiles(PosixDirectory(dir.path()));
      },
      [&](FileSystem& files, const std::function<void()>& whole) {
        std::string why;
        EXPECT_TRUE(WriteImport(files, plan, former, why)) << why;
        whole();
      });
}

Recorded RecordReplacingImport() { return RecordImport(WriteTree, ReplacingPlan()); }

// A small import for the barriers' proof, whose states do not explode without the syncs of its files: one
// menu rewritten, one script gone, one menu new.
Recorded RecordSmallImport() {
  ImportPlan plan;
  plan.files = {{"A.VAR", "menu A, imported"}, {"B.VAR", "menu B"}, {"MAINMENU.VAR", "main menu, imported"}};
  return RecordImport(
      [](const TempDir& dir) {
        dir.Write("MAINMENU.VAR", "main menu");
        dir.Write("A.VAR", "menu A");
        dir.Write("AA.SCR", "script AA");
      },
      plan);
}

// tarvo-tree merge's write: theirs retitled choice A and moved the Office
// menu C to F since base (mine as it is); the merge rewrites the main menu
// and removes C.VAR, as one replace of the tree.
Recorded RecordMerge() {
  return RecordChange(WriteTree, [](FileSystem& files, const std::function<void()>& whole) {
    const PosixDirectory directory(files.Directory());
    const auto mine = ReadTreeSnapshot(directory);
    const TreeModel base = ModelOfTree(*mine);
    TreeModel theirs = base;
    theirs.nodes.at("A").choice.title = "Apps 2";
    theirs.nodes["F"] = theirs.nodes.at("C");
    theirs.nodes.erase("C");
    const MergeOutcome merged = MergeTrees(base, base, theirs, {});
    EXPECT_TRUE(merged.conflicts.empty());
    const MergeFiles changed = FilesOfMerge(*mine, base, merged.tree);
    EXPECT_EQ(changed.writes.size(), 1u);
    EXPECT_EQ(changed.removes, std::vector<std::string>{"C.VAR"});
    PosixFileSystem disk(files.Directory());
    const TreeLock lock = TreeLock::Take(disk, 0);
    std::string why;
    EXPECT_TRUE(ReplaceTreeFiles(files, changed.writes, changed.removes, "merge", why)) << why;
    whole();
  });
}

// tarvo-tree move of the Office menu C to F: C's sub-tree renamed after F (FA.VAR,
// a leftover, written over) and the main menu rewritten, as one replace of the tree.
Recorded RecordToolMove() {
  return RecordChange(WriteTree, [](FileSystem& files, const std::function<void()>& whole) {
    const auto tree = ReadTreeSnapshot(PosixDirectory(files.Directory()));
    ASSERT_TRUE(tree);
    std::string refusal, why;
    const auto plan = PlanTransfer(*tree, ModelOfTree(*tree), ChoiceTransfer::kMove, "C", "F", refusal);
    ASSERT_TRUE(plan) << refusal;
    EXPECT_TRUE(WriteTransfer(files, *plan, ChoiceTransfer::kMove, why)) << why;
    whole();
  });
}

// The operations that change the directory (all but the syncs): a power loss after each leaves a tree of its
// own, but a rewrite whose data did not reach the disk leaves the tree before it, so that is the floor.
size_t Changes(const Recorded& r) {
  return static_cast<size_t>(
      std::count_if(r.ops.begin(), r.ops.end(), [](const RecordedOp& op) { return !IsSync(op); }));
}

struct Outcome {
  size_t states = 0, broken = 0;
  std::string first_broken;
  size_t with_history = 0;  // the states of tree and history together, of a change that keeps history
};

// The history directories a power loss after `issued` calls may leave: the latest written by then, or,
// where that is the sealed entry, the one before it (the seal's rename is not waited for). Every other step
// of the history is synced before the tree's next call: the pending entry before the change's first, the
// copies made from what the change put aside before it removes any. None when the change keeps no history.
std::set<Tree> HistoriesAt(const Recorded& r, size_t issued) {
  size_t j = 0;
  while (j < r.history.size() && r.history[j].first <= issued) ++j;
  if (j == 0) return {Tree{}};
  std::set<Tree> histories = {r.history[j - 1].second};
  const bool sealed = std::none_of(r.history[j - 1].second.begin(), r.history[j - 1].second.end(),
                                   [](const auto& file) { return file.first.rfind(".pending-", 0) == 0; });
  if (j >= 2 && sealed) histories.insert(r.history[j - 2].second);
  return histories;
}

// The history as a power loss leaves it, of a program that has ended: its keys name a process no longer there.
void MaterialiseHistory(const TempDir& dir, const Tree& history) {
  const std::string dead = "-999999999-", mine = "-" + std::to_string(ThisProcess()) + "-";
  auto ended = [&](std::string text) {
    for (size_t at = text.find(mine); at != std::string::npos; at = text.find(mine, at + dead.size()))
      text.replace(at, mine.size(), dead);
    return text;
  };
  const std::filesystem::path path = HistoryDir(dir.path());
  std::filesystem::remove_all(path);
  if (history.empty()) return;
  std::filesystem::create_directory(path);
  for (const auto& [name, bytes] : history) std::ofstream(path / ended(name), std::ios::binary) << ended(bytes);
}

// Empty when the history agrees with the repaired tree (the at'th whole one): the tree before the change and
// no entry, or the changed tree and its entry sealed with the former bytes of every file the change changed.
std::string HistoryDisagrees(const Recorded& r, FileSystem& files, size_t at) {
  PosixFileSystem history(HistoryDir(files.Directory()));
  if (!history.ListHidden(".pending-").empty()) return "an entry left pending";
  const std::vector<HistoryEntry> entries = ReadHistory(files);
  if (at == 0) return entries.empty() ? "" : "the tree before the change, with an entry";
  if (entries.size() != 1) return "the changed tree, with " + std::to_string(entries.size()) + " entries";
  const Tree& after = r.whole[at];
  for (const auto& [name, bytes] : r.start)
    if (!after.count(name) || after.at(name) != bytes)
      if (std::none_of(entries[0].files.begin(), entries[0].files.end(),
                       [&](const HistoryFile& f) { return f.name == name; }))
        return "the entry lacks " + name;
  for (const HistoryFile& f : entries[0].files) {
    const auto it = r.start.find(f.name);
    const std::optional<std::string> former = it == r.start.end() ? std::nullopt : std::optional(it->second);
    if (FormerBytes(files, history, entries[0], f) != former) return "the entry's former bytes of " + f.name + " are wrong";
  }
  return "";
}

// The repair of a state with syncs that do nothing: no power loss strikes the repair itself here, and
// syncing the disk for each of the thousands of states would take most of the run.
class SyncFreeFileSystem : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  FileError SyncDirectory() override { return FileError::kNone; }
  FileError SyncFiles(const std::vector<std::string>&) override { return FileError::kNone; }
};

// Repairs each state as the next start does (the engine, then the history); counts those not whole, not
// truly told, or whose history does not agree with the tree (up to `enough`).
Outcome Check(const Recorded& r, Model model, size_t enough = SIZE_MAX) {
  Outcome outcome;
  TempDir scratch;
  Tree on_disk;
  std::map<Tree, std::set<size_t>> when;
  for (const Tree& state : CrashStates(r.start, r.ops, model, &when)) {
    ++outcome.states;
    std::set<Tree> histories;
    for (size_t issued : when[state]) histories.merge(HistoriesAt(r, issued));
    for (const Tree& history : histories) {
      outcome.with_history += r.history.empty() ? 0 : 1;
      Materialise(scratch, on_disk, state);
      MaterialiseHistory(scratch, history);
      PosixFileSystem disk(scratch.path());
      SyncFreeFileSystem files(disk);
      const std::string line = SettleTreeAndHistory(files).line.value_or("");
      const Tree tree = ReadTree(scratch);
      on_disk = tree;
      size_t at = 0;
      while (at < r.whole.size() && r.whole[at] != tree) ++at;
      const bool whole = at < r.whole.size();
      // "completed" only of a tree the change reached, "undone" only of the one before it.
      const bool true_line = !whole || (at == 0 ? line.find("completed") == std::string::npos
                                                : line.find("undone") == std::string::npos);
      const bool settled = !FindUnfinishedChange(files).has_value();
      const std::string disagrees = whole && !r.history.empty() ? HistoryDisagrees(r, files, at) : "";
      if (whole && true_line && settled && disagrees.empty()) continue;
      if (++outcome.broken == 1) {
        outcome.first_broken =
            (whole ? "told \"" + line + "\"" : "neither tree: " + std::to_string(tree.size()) + " files") +
            (settled ? "" : ", left unsettled") + (disagrees.empty() ? "" : ", history: " + disagrees) +
            " (history of " + std::to_string(history.size()) + " files)";
      }
      if (outcome.broken >= enough) return outcome;
    }
  }
  return outcome;
}

// The ops with one of their syncs taken away: a directory sync (its own op, or
// the one a write or a create ends with), a file sync, or the sync of a write's data.
struct SyncTakenAway {
  size_t at;  // the op whose sync it was
  bool data;  // the sync of its data, not of the directory
  std::vector<RecordedOp> ops;
};

std::vector<SyncTakenAway> EachSyncTakenAway(const std::vector<RecordedOp>& ops) {
  std::vector<SyncTakenAway> all;
  for (size_t i = 0; i < ops.size(); ++i) {
    const RecordedOp& op = ops[i];
    if (IsSync(op)) {
      std::vector<RecordedOp> without = ops;
      without.erase(without.begin() + static_cast<long>(i));
      all.push_back({i, op.kind == RecordedOp::kSyncFile, std::move(without)});
      continue;
    }
    if (op.barrier_after) {
      all.push_back({i, false, ops});
      all.back().ops[i].barrier_after = false;
    }
    if (op.data_synced && !op.bytes.empty()) {
      all.push_back({i, true, ops});
      all.back().ops[i].data_synced = false;
    }
  }
  return all;
}

std::vector<RecordedOp> WithoutOldFingerprint(std::vector<RecordedOp> ops) {
  for (RecordedOp& op : ops)
    if (op.name == kTreeChangeJournal && op.kind == RecordedOp::kCreate) {
      auto plan = ParseJournal(op.bytes);
      EXPECT_TRUE(plan.has_value()) << op.bytes;
      if (!plan) continue;
      plan->before.clear();
      op.bytes = WriteJournal(*plan);
    }
  return ops;
}

TEST(CrashStates, EveryStateAPowerLossMayLeaveIsRepairedToAWholeTreeAndTrulyTold) {
  struct Case {
    const char* name;
    std::function<Recorded()> record;
  };
  const std::vector<Case> cases = {
      {"move", [] { return Record(true, 0); }},
      {"delete", [] { return Record(false, 0); }},
      {"move, then two saves", [] { return Record(true, 2); }},
      {"import --force", RecordReplacingImport},
      {"tarvo-tree move", RecordToolMove},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Recorded r = c.record();
    ASSERT_GT(r.ops.size(), 10u) << "nothing was recorded";
    for (Model model : {Model::kPosix, Model::kOrdered}) {
      const Outcome o = Check(r, model);
      EXPECT_EQ(o.broken, 0u) << (model == Model::kPosix ? "POSIX" : "ordered") << ": " << o.first_broken;
      EXPECT_GE(o.states, Changes(r)) << "too few states to prove anything";
      std::printf("[ crash    ] %s, %s: %zu operations, %zu states (%zu with the history), %zu broken\n", c.name,
                  model == Model::kPosix ? "POSIX" : "ext4 ordered", r.ops.size(), o.states, o.with_history,
                  o.broken);
    }
  }
}

TEST(CrashStates, AMergeIsRepairedToMineOrTheMergedTree) {
  const Recorded r = RecordMerge();
  ASSERT_GT(r.ops.size(), 4u) << "nothing was recorded";
  ASSERT_NE(r.whole.front(), r.whole.back());
  for (Model model : {Model::kPosix, Model::kOrdered}) {
    const Outcome o = Check(r, model);
    EXPECT_EQ(o.broken, 0u) << (model == Model::kPosix ? "POSIX" : "ordered") << ": " << o.first_broken;
    EXPECT_GE(o.states, Changes(r)) << "too few states to prove anything";
    std::printf("[ crash    ] merge, %s: %zu operations, %zu states (%zu with the history), %zu broken\n",
                model == Model::kPosix ? "POSIX" : "ext4 ordered", r.ops.size(), o.states, o.with_history, o.broken);
  }
}

TEST(CrashStates, TheCheckerFindsWhatEachBarrierPrevents) {
  // Every sync the move and the delete make, each taken away, leaves a state the repair cannot make whole.
  for (bool move : {true, false}) {
    SCOPED_TRACE(move ? "move" : "delete");
    const Recorded r = Record(move, 0);
    size_t journal_gone = 0;
    while (journal_gone < r.ops.size() &&
           !(r.ops[journal_gone].kind == RecordedOp::kDelete && r.ops[journal_gone].name == kTreeChangeJournal))
      ++journal_gone;
    ASSERT_LT(journal_gone, r.ops.size()) << "the journal was never removed";
    size_t taken = 0;
    for (const SyncTakenAway& away : EachSyncTakenAway(r.ops)) {
      if (away.at > journal_gone) continue;
      ++taken;
      Recorded without = r;
      without.ops = away.ops;
      EXPECT_GT(Check(without, Model::kPosix, 1).broken, 0u)
          << "the " << (away.data ? "data sync" : "sync") << " of op " << away.at << " (" << r.ops[away.at].name
          << ") proves redundant";
    }
    // The journal's data and directory syncs, the menu's file sync, and the directory syncs before the removals and the journal's.
    EXPECT_EQ(taken, 5u);
  }
  // Without the menu's old fingerprint, a journal whose removal was lost undoes a move saved again since.
  const Recorded saved = Record(true, 1);
  Recorded unfingerprinted = saved;
  unfingerprinted.ops = WithoutOldFingerprint(saved.ops);
  EXPECT_GT(Check(unfingerprinted, Model::kPosix).broken, 0u);
  // Without the syncs of its files before an import's renames, a file rewritten in place may be found half
  // written, or a new file empty, once the journal says the change happened.
  const Recorded import = RecordSmallImport();
  EXPECT_EQ(Check(import, Model::kPosix).broken, 0u);
  Recorded unsynced_import = import;
  std::erase_if(unsynced_import.ops, [](const RecordedOp& op) { return op.kind == RecordedOp::kSyncFile; });
  ASSERT_LT(unsynced_import.ops.size(), import.ops.size());
  EXPECT_GT(Check(unsynced_import, Model::kPosix).broken, 0u);
  EXPECT_GT(Check(unsynced_import, Model::kOrdered).broken, 0u) << "a directory sync does not sync the data";
  // Without the sync of the tree before its entry is sealed, a merge whose journal's commit has not reached the
  // disk is undone by the repair while its entry says it was made.
  const Recorded merge = RecordMerge();
  ASSERT_GE(merge.history.size(), 2u) << "no entry was sealed";
  const size_t seal = merge.history.back().first;
  ASSERT_GT(seal, 0u);
  ASSERT_EQ(merge.ops[seal - 1].kind, RecordedOp::kSync) << "the tree is not synced before the seal";
  Recorded unsynced_seal = merge;
  unsynced_seal.ops.erase(unsynced_seal.ops.begin() + static_cast<long>(seal - 1));
  unsynced_seal.history.back().first = seal - 1;
  EXPECT_GT(Check(unsynced_seal, Model::kPosix).broken, 0u);
}

}  // namespace
}  // namespace tarvo::test

namespace tarvo::test {
namespace {

const char* KindName(RecordedOp::Kind kind) {
  switch (kind) {
    case RecordedOp::kWrite: return "write";
    case RecordedOp::kCreate: return "create";
    case RecordedOp::kRename: return "rename";
    case RecordedOp::kDelete: return "delete";
    case RecordedOp::kSync: return "sync";
    case RecordedOp::kRewrite: return "rewrite";
    case RecordedOp::kSyncFile: return "file sync";
  }
  return "?";
}

// The longer run only: which syncs are load-bearing, each taken away in turn (a synced create's with its data).
TEST(CrashStates, EachSyncTakenAwayInTurn) {
  if (!std::getenv("TARVO_CRASH_STATE_SAMPLES")) GTEST_SKIP() << "set TARVO_CRASH_STATE_SAMPLES for the longer run";
  const std::vector<std::pair<const char*, std::function<Recorded()>>> changes = {
      {"move", [] { return Record(true, 1); }},
      {"delete", [] { return Record(false, 1); }},
      {"import --force", RecordReplacingImport},
      {"tarvo-tree move", RecordToolMove},
  };
  for (const auto& [name, record] : changes) {
    const Recorded r = record();
    for (const SyncTakenAway& away : EachSyncTakenAway(r.ops)) {
      Recorded without = r;
      without.ops = away.ops;
      const Outcome o = Check(without, Model::kPosix);
      const RecordedOp& op = r.ops[away.at];
      std::printf("[ sync     ] %s: without the %s of op %zu (%s %s): %zu of %zu states broken%s%s\n", name,
                  away.data ? "data sync" : "sync", away.at, KindName(op.kind),
                  op.name.c_str(), o.broken, o.states, o.broken ? ": " : "", o.first_broken.c_str());
    }
  }
}

}  // namespace
}  // namespace tarvo::test
