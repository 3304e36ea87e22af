#include "tree/tree_lines.h"

#include <algorithm>

namespace tarvo {
namespace {

// Above this many line pairs a script is compared as its common start and end only.
constexpr size_t kMostPairsCompared = size_t{4} << 20;

std::string Joined(const Lines& lines, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to; ++i) text += (i > from ? "\n" : "") + lines[i];
  return text;
}

// What one side did to each base line: kept, removed, or replaced by
// another line; and the lines it added before each base line (at index
// base.size(): at the end). Where it put j lines in place of k, the first
// of them replace base lines one for one and the rest are removed or added:
// a line is the unit both sides' changes are weighed in.
struct SideChanges {
  std::vector<std::optional<std::string>> line;  // none: removed
  std::vector<Lines> added;
};

SideChanges ChangesOf(const Lines& base, const Lines& side) {
  SideChanges changes{std::vector<std::optional<std::string>>(base.size()), std::vector<Lines>(base.size() + 1)};
  size_t next_base = 0, next_side = 0;
  auto pairs = SharedLines(base, side);
  pairs.emplace_back(base.size(), side.size());
  for (const auto& [b, s] : pairs) {
    for (; next_base < b && next_side < s; ++next_base, ++next_side) changes.line[next_base] = side[next_side];
    for (; next_side < s; ++next_side) changes.added[b].push_back(side[next_side]);
    if (b < base.size()) changes.line[b] = base[b];
    next_base = b + 1, next_side = s + 1;
  }
  return changes;
}

std::string Shown(const std::optional<std::string>& line) { return line ? *line : "(removed)"; }

}  // namespace

std::vector<std::pair<size_t, size_t>> SharedLines(const Lines& a, const Lines& b) {
  size_t start = 0;
  while (start < a.size() && start < b.size() && a[start] == b[start]) ++start;
  size_t end_a = a.size(), end_b = b.size();
  while (end_a > start && end_b > start && a[end_a - 1] == b[end_b - 1]) --end_a, --end_b;
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t i = 0; i < start; ++i) pairs.emplace_back(i, i);
  const size_t n = end_a - start, m = end_b - start;
  if (n > 0 && m > 0 && n * m <= kMostPairsCompared) {
    // Longest common run of the middle, by the table of suffix lengths.
    std::vector<std::vector<unsigned>> table(n + 1, std::vector<unsigned>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
      for (size_t j = m; j-- > 0;)
        table[i][j] = a[start + i] == b[start + j] ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
    for (size_t i = 0, j = 0; i < n && j < m;) {
      if (a[start + i] == b[start + j]) {
        pairs.emplace_back(start + i++, start + j++);
      } else if (table[i + 1][j] >= table[i][j + 1]) {
        ++i;
      } else {
        ++j;
      }
    }
  }
  for (size_t i = 0; end_a + i < a.size(); ++i) pairs.emplace_back(end_a + i, end_b + i);
  return pairs;
}

Lines UnifiedDiff(const Lines& a, const Lines& b, size_t context) {
  // The edit as a list of operations: ' ' shared, '-' only in a, '+' only in b.
  std::vector<std::pair<char, size_t>> ops;
  size_t i = 0, j = 0;
  auto pairs = SharedLines(a, b);
  pairs.emplace_back(a.size(), b.size());
  for (const auto& [pa, pb] : pairs) {
    for (; i < pa; ++i) ops.emplace_back('-', i);
    for (; j < pb; ++j) ops.emplace_back('+', j);
    if (pa < a.size()) ops.emplace_back(' ', pa);
    i = pa + 1, j = pb + 1;
  }
  Lines out;
  size_t at = 0;
  while (at < ops.size()) {
    while (at < ops.size() && ops[at].first == ' ') ++at;
    if (at == ops.size()) break;
    // A hunk: from context lines before this change to context lines after the last change near it.
    size_t first = at >= context ? at - context : 0, last = at;
    for (size_t k = at; k < ops.size() && k <= last + 2 * context; ++k)
      if (ops[k].first != ' ') last = k;
    const size_t end = std::min(ops.size(), last + context + 1);
    size_t a_start = 0, b_start = 0, a_count = 0, b_count = 0;
    for (size_t k = 0; k < first; ++k) a_start += ops[k].first != '+', b_start += ops[k].first != '-';
    for (size_t k = first; k < end; ++k) a_count += ops[k].first != '+', b_count += ops[k].first != '-';
    auto range = [](size_t start, size_t count) {
      return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
    };
    out.push_back("@@ -" + range(a_start, a_count) + " +" + range(b_start, b_count) + " @@");
    for (size_t k = first; k < end; ++k)
      out.push_back(std::string(1, ops[k].first) + (ops[k].first == '+' ? b : a)[ops[k].second]);
    at = end;
  }
  return out;
}

namespace {

// Both sides' lines, mine's where they collide.
Lines MergedLines(const Lines& base, const Lines& mine, const Lines& theirs, std::vector<LineConflict>& conflicts) {
  if (mine == theirs || theirs == base) return mine;
  if (mine == base) return theirs;
  const SideChanges m = ChangesOf(base, mine), t = ChangesOf(base, theirs);
  Lines merged;
  for (size_t i = 0; i <= base.size(); ++i) {
    const Lines &ours = m.added[i], &other = t.added[i];
    if (!ours.empty() && !other.empty() && ours != other)
      conflicts.push_back({i + 1, "", Joined(ours, 0, ours.size()), Joined(other, 0, other.size())});
    const Lines& added = ours.empty() ? other : ours;
    merged.insert(merged.end(), added.begin(), added.end());
    if (i == base.size()) break;
    const std::optional<std::string>& mine_line = m.line[i];
    const std::optional<std::string>& their_line = t.line[i];
    std::optional<std::string> line = mine_line;
    if (mine_line == base[i]) {
      line = their_line;
    } else if (their_line != base[i] && their_line != mine_line) {
      conflicts.push_back({i + 1, base[i], Shown(mine_line), Shown(their_line)});
    }
    if (line) merged.push_back(*line);
  }
  return merged;
}

}  // namespace

std::optional<Lines> MergeLines(const Lines& base, const Lines& mine, const Lines& theirs,
                                std::vector<LineConflict>& conflicts) {
  const size_t before = conflicts.size();
  Lines merged = MergedLines(base, mine, theirs, conflicts);
  if (conflicts.size() != before) return std::nullopt;
  return merged;
}

Lines MergeLinesTaking(const Lines& base, const Lines& mine, const Lines& theirs, bool take_theirs,
                       std::vector<LineConflict>& conflicts) {
  if (!take_theirs) return MergedLines(base, mine, theirs, conflicts);
  const size_t before = conflicts.size();
  Lines merged = MergedLines(base, theirs, mine, conflicts);
  for (size_t i = before; i < conflicts.size(); ++i) std::swap(conflicts[i].mine, conflicts[i].theirs);
  return merged;
}

}  // namespace tarvo
