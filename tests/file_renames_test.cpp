// The renames of the file layer: its one rule (Rename, RenameEach and
// PlaceEach), and a fault at each pair of a batch, through the layer the
// programs use, over a real directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/faulty_file_system.h"
#include "support/headless.h"

namespace tarvo::test {
namespace {

using Renames = std::vector<std::pair<std::string, std::string>>;
enum class Call { kRename, kRenameEach, kPlaceEach };

const char* CallName(Call call) {
  switch (call) {
    case Call::kRename: return "Rename";
    case Call::kRenameEach: return "RenameEach";
    case Call::kPlaceEach: return "PlaceEach";
  }
  return "?";
}

// Whether the one rename was made.
bool RenameBy(FileSystem& files, Call call, const std::string& from, const std::string& to) {
  // A batch call returns how many pairs it made, so for a list of one pair 1 means made and 0
  // refused. Rename's error codes are folded into the same yes or no.
  switch (call) {
    case Call::kRename: return files.Rename(from, to) == FileError::kNone;
    case Call::kRenameEach: return files.RenameEach({{from, to}}) == 1;
    case Call::kPlaceEach: return files.PlaceEach({{from, to}}) == 1;
  }
  return false;
}

// Maps each name in the directory to its contents. Most rename tests write a file's first name
// into it, so the map tells which file ended up under which name: A.VAR renamed to B.VAR shows as
// B.VAR holding "A.VAR".
std::map<std::string, std::string> OnDisk(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.Files()) files[name] = dir.Read(name);
  return files;
}

// The layer that made the changes answers every look as a fresh look at the directory does.
void ExpectIndexAsOnDisk(PosixFileSystem& used, const TempDir& dir, const std::vector<std::string>& names) {
  // A layer made just now remembers nothing from before the changes, so a difference means that
  // the index of the used one has fallen behind the directory. Lists are sorted because only their
  // names matter here, not their order.
  PosixFileSystem fresh(dir.path());
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(used.List("*.*")), sorted(fresh.List("*.*")));
  for (const std::string& name : names) {
    EXPECT_EQ(used.StoredName(name), fresh.StoredName(name)) << name;
    EXPECT_EQ(used.Exists(name), fresh.Exists(name)) << name;
  }
}

// Each case runs once per call in a directory of its own, and a refusal must leave the files just
// as they were. The cases holding A.VAR beside a.var need a file system that tells letter cases
// apart.
TEST(RenameRule, OneRuleForEveryRename) {
  struct Case {
    const char* what;
    std::vector<std::string> present;  // each holding its own name as its bytes
    const char* from;
    const char* to;
    bool rename, rename_each, place_each;  // made by Rename, RenameEach, PlaceEach
  };
  const std::vector<Case> cases = {
      {"a free name", {"A.VAR"}, "A.VAR", "B.VAR", true, true, true},
      {"a file of exactly the new name", {"A.VAR", "B.VAR"}, "A.VAR", "B.VAR", false, false, false},
      // A tree may hold both letter cases on purpose: only a placing keeps the other beside it.
      {"a file of the new name in another letter case", {"A.VAR", "b.var"}, "A.VAR", "B.VAR", false, false, true},
      {"a change of letter case alone", {"A.VAR"}, "A.VAR", "a.var", true, true, true},
      {"a change of letter case onto another file of that case", {"A.VAR", "a.var"}, "A.VAR", "a.var", false, false,
       false},
      {"a hidden new name", {"A.VAR"}, "A.VAR", ".tarvo-aside-A.VAR", true, true, true},
      {"a new name with a path", {"A.VAR"}, "A.VAR", "../B.VAR", false, false, false},
  };
  for (const Case& c : cases) {
    for (const Call call : {Call::kRename, Call::kRenameEach, Call::kPlaceEach}) {
      SCOPED_TRACE(std::string(c.what) + ", " + CallName(call));
      World world;
      for (const std::string& name : c.present) world.dir.Write(name, name);
      const bool expected = call == Call::kRename ? c.rename : call == Call::kRenameEach ? c.rename_each : c.place_each;
      // Read before the call and changed only if the rename is expected. With A.VAR and b.var
      // present, a placing to B.VAR gives B.VAR holding "A.VAR" beside an untouched b.var; for the
      // other two calls the map stays as read.
      std::map<std::string, std::string> after = OnDisk(world.dir);
      if (expected) {
        after.erase(c.from);
        after[c.to] = c.from;
      }
      EXPECT_EQ(RenameBy(world.files, call, c.from, c.to), expected);
      EXPECT_EQ(OnDisk(world.dir), after);
      ExpectIndexAsOnDisk(world.files, world.dir, {c.from, c.to});
    }
  }
}

// A sub-tree's four files and their new names, none of them taken.
const Renames kBatch = {{"CA.VAR", "FA.VAR"}, {"CB.VAR", "FB.VAR"}, {"CAA.SCR", "FAA.SCR"}, {"C.VAR", "F.VAR"}};

TEST(RenameRule, AFaultPartWayThroughABatchStopsItThereAndTheIndexKeepsUp) {
  for (const Call call : {Call::kRenameEach, Call::kPlaceEach}) {
    for (const Fault fault : {Fault::kRenameFails, Fault::kFileVanished}) {
      // Here at counts from 0 and FailNth from 1, so at = 2 makes the third rename fail after two
      // have been made; at is therefore also the count the batch must return.
      for (size_t at = 0; at < kBatch.size(); ++at) {
        SCOPED_TRACE(std::string(CallName(call)) + (fault == Fault::kRenameFails ? ", refused" : ", vanished") +
                     " at pair " + std::to_string(at + 1));
        World world;
        for (const auto& [from, to] : kBatch) world.dir.Write(from, from);
        world.dir.Write("DATA.VAR", "nobody's");
        // Every name looked up once, so that the index is current before the batch.
        ASSERT_FALSE(world.files.Exists("F*.VAR"));
        // The faults come from this wrapper, while the index under test belongs to world.files
        // beneath it, which is why the last check asks world.files.
        FaultyFileSystem files(world.files);
        files.FailNth(FileOp::kRename, static_cast<int>(at) + 1, fault);
        const size_t done = call == Call::kRenameEach ? files.RenameEach(kBatch) : files.PlaceEach(kBatch);
        EXPECT_EQ(done, at);
        EXPECT_EQ(files.failures(FileOp::kRename), 1);
        std::map<std::string, std::string> expected = {{"DATA.VAR", "nobody's"}};
        // Pairs before the fault have moved, those after it have not. The pair at the fault keeps
        // its old name if refused and has neither name if the file vanished: at = 2 with a
        // vanished file leaves FA.VAR, FB.VAR, C.VAR and DATA.VAR.
        for (size_t i = 0; i < kBatch.size(); ++i) {
          if (i < at) expected[kBatch[i].second] = kBatch[i].first;
          if (i > at || (i == at && fault == Fault::kRenameFails)) expected[kBatch[i].first] = kBatch[i].first;
        }
        EXPECT_EQ(OnDisk(world.dir), expected);
        std::vector<std::string> names;
        for (const auto& [from, to] : kBatch) names.insert(names.end(), {from, to});
        ExpectIndexAsOnDisk(world.files, world.dir, names);
      }
    }
  }
}

TEST(RenameRule, ABatchStopsAtAClashAndLeavesTheRestWhereTheyAre) {
  for (const Call call : {Call::kRenameEach, Call::kPlaceEach}) {
    SCOPED_TRACE(CallName(call));
    World world;
    for (const auto& [from, to] : kBatch) world.dir.Write(from, from);
    world.dir.Write("faa.scr", "in the way, in another letter case");
    FaultyFileSystem files(world.files);
    const size_t done = call == Call::kRenameEach ? files.RenameEach(kBatch) : files.PlaceEach(kBatch);
    // The third pair's new name is taken in another letter case: only a placing goes past it.
    EXPECT_EQ(done, call == Call::kRenameEach ? 2u : kBatch.size());
    // CAA.SCR belongs to the pair that clashes and C.VAR to the one after it; together they show
    // that RenameEach ends at the clash and does not skip it to go on with the next pair.
    EXPECT_EQ(world.dir.Has("CAA.SCR"), call == Call::kRenameEach);
    EXPECT_EQ(world.dir.Has("C.VAR"), call == Call::kRenameEach);
    EXPECT_EQ(world.dir.Read("faa.scr"), "in the way, in another letter case");
    EXPECT_EQ(files.calls(FileOp::kRename), static_cast<int>(done)) << "a clash is refused before any rename";
    ExpectIndexAsOnDisk(world.files, world.dir, {"FAA.SCR", "faa.scr", "CAA.SCR", "F.VAR"});
  }
}

// Each pair is judged against the names as the pairs before it left them, not as they were when
// the batch began. Once A.VAR has become B.VAR, b.var is a clash for RenameEach, which stops at 1,
// while a.var is free for both calls.
TEST(RenameRule, ABatchSeesTheNamesItsOwnPairsTookAndFreed) {
  struct Case {
    const char* what;
    Renames batch;
    size_t rename_each, place_each;  // pairs made
  };
  const std::vector<Case> cases = {
      {"a new name taken by an earlier pair, in another letter case", {{"A.VAR", "B.VAR"}, {"C.VAR", "b.var"}}, 1, 2},
      {"a new name freed by an earlier pair, in another letter case", {{"A.VAR", "B.VAR"}, {"C.VAR", "a.var"}}, 2, 2},
      {"a new name taken by an earlier pair, exactly", {{"A.VAR", "B.VAR"}, {"C.VAR", "B.VAR"}}, 1, 1},
  };
  for (const Case& c : cases) {
    for (const Call call : {Call::kRenameEach, Call::kPlaceEach}) {
      SCOPED_TRACE(std::string(c.what) + ", " + CallName(call));
      World world;
      for (const char* name : {"A.VAR", "C.VAR"}) world.dir.Write(name, name);
      const size_t done = call == Call::kRenameEach ? world.files.RenameEach(c.batch) : world.files.PlaceEach(c.batch);
      EXPECT_EQ(done, call == Call::kRenameEach ? c.rename_each : c.place_each);
      std::map<std::string, std::string> expected = {{"A.VAR", "A.VAR"}, {"C.VAR", "C.VAR"}};
      // Replays the first done pairs, so the disk is held to the count the call returned. In the
      // last case done is 1: B.VAR holds "A.VAR" and C.VAR keeps its name.
      for (size_t i = 0; i < done; ++i) {
        expected.erase(c.batch[i].first);
        expected[c.batch[i].second] = c.batch[i].first;
      }
      EXPECT_EQ(OnDisk(world.dir), expected);
      ExpectIndexAsOnDisk(world.files, world.dir, {"A.VAR", "a.var", "B.VAR", "b.var", "C.VAR"});
    }
  }
}

}  // namespace
}  // namespace tarvo::test
