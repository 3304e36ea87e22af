// Power loss, not only kills: the directory operations of a move, a delete, a
// move followed by saves and a merge's replace of the tree are recorded
// through the fault-injecting file layer, then every state a power loss may
// leave on the disk is built in a scratch directory and repaired as the next
// start would. Each must come out as a tree
// the user saw whole (old or new), with a line that tells the truth about it.
//
// The models of what may be on disk after a power loss at any moment:
// - POSIX: the operations since the last directory sync may each have reached
//   the disk or not, in any subset, except that operations on one name keep
//   their order (a name's entry is one record: its later state cannot land
//   without its earlier one). File data not synced may be there none, half or
//   all (every write of a change is synced before its name appears, so this
//   leaves one form).
// - ext4's ordered mode: operations reach the disk in the order made, so what
//   is there is a prefix of those since the last sync.
// Subsets are enumerated whole up to kWholeUpTo pending operations and sampled
// beyond, in every interval between two syncs. TARVO_CRASH_STATE_SAMPLES sets
// the samples per interval and crash point (default 12); a longer run, e.g.
// TARVO_CRASH_STATE_SAMPLES=2000, takes some minutes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "formats/menu_file.h"
#include "formats/tree_change.h"
#include "platform/posix_directory.h"
#include "support/faulty_file_system.h"
#include "support/headless.h"
#include "support/tree_fixture.h"
#include "tree/tree_merge.h"
#include "tree/tree_model.h"

namespace tarvo::test {
namespace {

using Tree = std::map<std::string, std::string>;
enum class Model { kPosix, kOrdered };
constexpr size_t kWholeUpTo = 6;

size_t SamplesPerInterval() {
  const char* text = std::getenv("TARVO_CRASH_STATE_SAMPLES");
  const long n = text ? std::atol(text) : 0;
  return n > 0 ? static_cast<size_t>(n) : 12;
}

// The forms a write's data may have on disk: all of it, or for data not synced also none and the first half.
std::vector<std::string> DataForms(const RecordedOp& op) {
  if (op.data_synced) return {op.bytes};
  return {"", op.bytes.substr(0, op.bytes.size() / 2), op.bytes};
}

void Apply(Tree& tree, const RecordedOp& op, const std::string& data) {
  switch (op.kind) {
    case RecordedOp::kWrite:
    case RecordedOp::kCreate: tree[op.name] = data; break;
    case RecordedOp::kRename: {
      const auto it = tree.find(op.name);
      if (it == tree.end()) return;
      std::string bytes = it->second;
      tree.erase(it);
      tree[op.to] = std::move(bytes);
      break;
    }
    case RecordedOp::kDelete: tree.erase(op.name); break;
    case RecordedOp::kSync: break;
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

// Every tree a power loss after any call of ops may leave, under the model.
std::set<Tree> CrashStates(const Tree& start, const std::vector<RecordedOp>& ops, Model model) {
  std::mt19937 random(20261231);
  std::set<Tree> states;
  Tree durable = start;  // everything up to the last completed sync
  size_t synced = 0;     // ops before this index are in durable
  for (size_t issued = 1; issued <= ops.size(); ++issued) {
    // Ops issued since the last sync that completed; the last op's own sync may not have.
    std::vector<size_t> pending;
    for (size_t i = synced; i < issued; ++i)
      if (ops[i].kind != RecordedOp::kSync) pending.push_back(i);
    for (const auto& subset : PersistedSubsets(ops, pending, model, random)) {
      // Each op's data forms; only the unsynced ones multiply.
      std::vector<Tree> trees = {durable};
      for (size_t i : subset) {
        std::vector<Tree> next;
        for (const Tree& tree : trees)
          for (const std::string& data : DataForms(ops[i])) {
            Tree t = tree;
            Apply(t, ops[i], data);
            next.push_back(std::move(t));
          }
        trees = std::move(next);
      }
      states.insert(trees.begin(), trees.end());
    }
    if (ops[issued - 1].barrier_after) {
      for (size_t i = synced; i < issued; ++i) Apply(durable, ops[i], ops[i].bytes);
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

void Materialise(const TempDir& dir, const Tree& tree) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(entry.path());
  for (const auto& [name, bytes] : tree) dir.Write(name, bytes);
}

// A change as the editor makes it, recorded; whole trees the user may see afterwards.
struct Recorded {
  Tree start;
  std::vector<RecordedOp> ops;
  std::vector<Tree> whole;  // the trees between the steps: before, after the change, after each save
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

Recorded Record(bool move, int saves_after) {
  TempDir dir;
  WriteTree(dir);
  Recorded r;
  r.start = ReadTree(dir);
  r.whole.push_back(r.start);
  PosixFileSystem disk(dir.path());
  FaultyFileSystem files(disk);
  files.recorder = &r.ops;
  EXPECT_TRUE(MoveOrDeleteChoiceC(files, move));
  r.whole.push_back(ReadTree(dir));
  MenuChoices after = OfficeMainMenu();
  if (move) after[5] = after[2];
  after[2] = MenuChoice{};
  for (int n = 1; n <= saves_after; ++n) {
    after[0].title = "Apps " + std::to_string(n);  // a title edited, and the menu saved
    EXPECT_TRUE(SaveMenuFile(files, kMainMenuName, after));
    r.whole.push_back(ReadTree(dir));
  }
  return r;
}

// tarvo-tree merge's write: theirs retitled choice A and moved the Office
// menu C to F since base (mine as it is); the merge rewrites the main menu
// and removes C.VAR, as one replace of the tree.
Recorded RecordMerge() {
  TempDir dir;
  WriteTree(dir);
  Recorded r;
  r.start = ReadTree(dir);
  r.whole.push_back(r.start);
  const PosixDirectory directory(dir.path());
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
  PosixFileSystem disk(dir.path());
  FaultyFileSystem files(disk);
  files.recorder = &r.ops;
  const TreeLock lock = TreeLock::Take(disk, 0);
  std::string why;
  EXPECT_TRUE(ReplaceTreeFiles(files, changed.writes, changed.removes, "merge", why)) << why;
  r.whole.push_back(ReadTree(dir));
  return r;
}

struct Outcome {
  size_t states = 0, broken = 0;
  std::string first_broken;
};

// Repairs each state as the next start does; counts those not whole or not truly told.
Outcome Check(const Recorded& r, Model model) {
  Outcome outcome;
  TempDir scratch;
  for (const Tree& state : CrashStates(r.start, r.ops, model)) {
    ++outcome.states;
    Materialise(scratch, state);
    PosixFileSystem files(scratch.path());
    const std::string line = SettleTreeChange(files).line.value_or("");
    const Tree tree = ReadTree(scratch);
    size_t at = 0;
    while (at < r.whole.size() && r.whole[at] != tree) ++at;
    const bool whole = at < r.whole.size();
    // "completed" only of a tree the change reached, "undone" only of the one before it.
    const bool true_line = !whole || (at == 0 ? line.find("completed") == std::string::npos
                                              : line.find("undone") == std::string::npos);
    const bool settled = !FindUnfinishedChange(files).has_value();
    if (whole && true_line && settled) continue;
    if (++outcome.broken == 1) {
      outcome.first_broken = (whole ? "told \"" + line + "\"" : "neither tree: " + std::to_string(tree.size()) + " files") +
                             (settled ? "" : ", left unsettled");
    }
  }
  return outcome;
}

// The barriers the changes rely on: without each, the checker finds a state gone wrong.
std::vector<RecordedOp> WithoutSyncBeforeMenuSave(std::vector<RecordedOp> ops) {
  for (size_t i = 1; i < ops.size(); ++i)
    if (ops[i].kind == RecordedOp::kWrite && ops[i].name == "MAINMENU.VAR" && ops[i - 1].kind == RecordedOp::kSync) {
      ops.erase(ops.begin() + static_cast<long>(i - 1));
      break;
    }
  return ops;
}

std::vector<RecordedOp> WithoutOldFingerprint(std::vector<RecordedOp> ops) {
  for (RecordedOp& op : ops)
    if (op.name == kTreeChangeJournal && op.kind == RecordedOp::kCreate) {
      const size_t at = op.bytes.find("before\t");
      op.bytes.erase(at, op.bytes.find('\n', at) + 1 - at);
    }
  return ops;
}

TEST(CrashStates, EveryStateAPowerLossMayLeaveIsRepairedToAWholeTreeAndTrulyTold) {
  struct Case {
    const char* name;
    bool move;
    int saves_after;
  };
  for (const Case& c : {Case{"move", true, 0}, Case{"delete", false, 0}, Case{"move, then two saves", true, 2}}) {
    SCOPED_TRACE(c.name);
    const Recorded r = Record(c.move, c.saves_after);
    ASSERT_GT(r.ops.size(), 10u) << "nothing was recorded";
    for (Model model : {Model::kPosix, Model::kOrdered}) {
      const Outcome o = Check(r, model);
      EXPECT_EQ(o.broken, 0u) << (model == Model::kPosix ? "POSIX" : "ordered") << ": " << o.first_broken;
      EXPECT_GE(o.states, r.ops.size() - 1) << "too few states to prove anything";
      std::printf("[ crash    ] %s, %s: %zu operations, %zu states, %zu broken\n", c.name,
                  model == Model::kPosix ? "POSIX" : "ext4 ordered", r.ops.size(), o.states, o.broken);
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
    EXPECT_GE(o.states, r.ops.size() - 1) << "too few states to prove anything";
    std::printf("[ crash    ] merge, %s: %zu operations, %zu states, %zu broken\n",
                model == Model::kPosix ? "POSIX" : "ext4 ordered", r.ops.size(), o.states, o.broken);
  }
}

TEST(CrashStates, TheCheckerFindsWhatEachBarrierPrevents) {
  // Without the sync between the renames and the menu's save, a new menu may land before its renames.
  const Recorded move = Record(true, 0);
  Recorded unsynced = move;
  unsynced.ops = WithoutSyncBeforeMenuSave(move.ops);
  ASSERT_LT(unsynced.ops.size(), move.ops.size());
  EXPECT_GT(Check(unsynced, Model::kPosix).broken, 0u);
  EXPECT_EQ(Check(unsynced, Model::kOrdered).broken, 0u) << "ordered mode keeps the renames before the save";
  // Without the menu's old fingerprint, a journal whose removal was lost undoes a move saved again since.
  const Recorded saved = Record(true, 1);
  Recorded unfingerprinted = saved;
  unfingerprinted.ops = WithoutOldFingerprint(saved.ops);
  EXPECT_GT(Check(unfingerprinted, Model::kPosix).broken, 0u);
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
  }
  return "?";
}

// The longer run only: which syncs are load-bearing, each taken away in turn.
TEST(CrashStates, EachSyncTakenAwayInTurn) {
  if (!std::getenv("TARVO_CRASH_STATE_SAMPLES")) GTEST_SKIP() << "set TARVO_CRASH_STATE_SAMPLES for the longer run";
  for (const auto& [name, move, saves] : {std::tuple{"move", true, 1}, std::tuple{"delete", false, 1}}) {
    const Recorded r = Record(move, saves);
    for (size_t i = 0; i < r.ops.size(); ++i) {
      if (!r.ops[i].barrier_after) continue;
      Recorded without = r;
      if (r.ops[i].kind == RecordedOp::kSync)
        without.ops.erase(without.ops.begin() + static_cast<long>(i));
      else
        without.ops[i].barrier_after = false;
      const Outcome o = Check(without, Model::kPosix);
      std::printf("[ sync     ] %s: without the sync of op %zu (%s %s): %zu of %zu states broken%s%s\n", name, i,
                  KindName(r.ops[i].kind), r.ops[i].name.c_str(), o.broken, o.states, o.broken ? ": " : "",
                  o.first_broken.c_str());
    }
  }
}

}  // namespace
}  // namespace tarvo::test
