/*
 * Times the tree tool's diff and merge in-process on full menu trees. MeasureCompare builds a base
 * and a second tree, and ScatterChanges edits the second, so those edits are what diff must find
 * and merge must carry over. Each timing goes through Tool, which also checks the exit status, so
 * a run with the wrong outcome throws instead of adding a figure. The base and the edited tree
 * serve every run, while the merge target is rewritten before each merge.
 */
#include "tree_compare_bench.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "formats/menu_file.h"
#include "full_tree.h"
#include "stats.h"
#include "tree/tree_tool.h"

namespace bench {
namespace {

constexpr int kChanges = 100;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Half retitles of choices all over the second-level menus, half a changed
// line in scripts all over the tree: 100 changes, none next to another.
int ScatterChanges(const std::string& dir) {
  const std::vector<std::string> menus = FullTreeMenuNames();
  int made = 0;
  for (int k = 0; k < kChanges / 2; ++k) {
    // Steps of 8 keep the 50 menus distinct: k = 0, 1, 49 gives indexes 21, 29, 413. The name list
    // must reach index 417 for the second loop.
    const std::string name = menus[21 + static_cast<size_t>(k * 8 % 400)];
    const std::string path = dir + "/" + tarvo::MenuFileName(name);
    tarvo::MenuChoices choices = tarvo::ParseMenuFile(ReadAll(path));
    choices[static_cast<size_t>(k % tarvo::kChoicesPerMenu)].title = "Changed " + std::to_string(k);
    WriteAll(path, tarvo::PackMenuFile(choices));
    ++made;
  }
  for (int k = 0; k < kChanges / 2; ++k) {
    // The offset of 4 falls between the retitled menus (k = 1 gives 33, beside 29 above), so no
    // menu gets both kinds of change.
    const std::string name = menus[21 + static_cast<size_t>((k * 8 + 4) % 400)];
    const std::string script = dir + "/" + name + tarvo::ChoiceLetter(1 + (k * 7) % tarvo::kChoicesPerMenu) + ".SCR";
    std::string bytes = ReadAll(script);
    // Goes in after the first line break, so the script's first line stays as it was.
    bytes.insert(bytes.find("\r\n") + 2, "echo changed " + std::to_string(k) + "\r\n");
    WriteAll(script, bytes);
    ++made;
  }
  return made;
}

// Arguments must start with -C and a directory, since the error text takes the command from index
// 2. Only the tool's run is inside the clock.
double Tool(const std::vector<std::string>& arguments, int expected_status) {
  std::istringstream in;
  std::ostringstream out, err;
  int status = -1;
  const auto start = std::chrono::steady_clock::now();
  status = tarvo::RunTreeTool(arguments, in, out, err);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (status != expected_status)
    throw std::runtime_error("tarvo-tree " + arguments[2] + " ended with " + std::to_string(status) + ": " +
                             err.str().substr(0, 200));
  return ms;
}

}  // namespace

CompareFigures MeasureCompare(const std::string& work_root, int runs) {
  CompareFigures figures;
  const std::string base = work_root + "/compare-base", theirs = work_root + "/compare-theirs",
                    mine = work_root + "/compare-mine";
  WriteFullTree(base);
  WriteFullTree(theirs);
  figures.changes = ScatterChanges(theirs);
  std::vector<double> diffs, merges, synced_merges;
  for (int run = 0; run < runs; ++run) {
    // Status 1 is expected because the trees differ here; 0 would throw.
    diffs.push_back(Tool({"-C", base, "diff", theirs}, 1));
    for (int synced = 0; synced < 2; ++synced) {
      // The previous merge already put the changes into this tree, so it is written afresh outside
      // the timing.
      WriteFullTree(mine);
      if (synced) ::sync();
      (synced ? synced_merges : merges).push_back(Tool({"-C", mine, "merge", base, theirs}, 0));
      // Expecting 0 makes Tool throw if the merged tree still differs from theirs.
      if (Tool({"-C", mine, "diff", theirs}, 0) < 0) throw std::runtime_error("merge left a difference");
    }
  }
  for (const std::string& dir : {base, theirs, mine}) std::filesystem::remove_all(dir);
  figures.diff_ms = Median(diffs);
  figures.merge_ms = Median(merges);
  figures.merge_synced_ms = Median(synced_merges);
  std::vector<double> all = merges;
  all.insert(all.end(), synced_merges.begin(), synced_merges.end());
  // Both kinds are pooled, so 5 runs give the slowest of 10 merges.
  figures.merge_max_ms = Percentile(all, 1.0);
  return figures;
}

}  // namespace bench
