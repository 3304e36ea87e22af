/*
 * Turns the screen grid into strings and cell lists that tests can compare. Rows and columns count
 * from 1, and both ends of a region belong to it.
 */
#include "support/screen_picture.h"

#include "platform/cp437.h"

namespace tarvo::test {

std::string Picture(const TextScreen& screen, int top, int bottom, int left, int right) {
  std::string picture;
  for (int r = top; r <= bottom; ++r) {
    std::string row = screen.ReadScreenText(r, left, static_cast<size_t>(right - left + 1));
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row goes.
    // Trimming comes before the UTF-8 conversion, while a byte is still a column.
    row.erase(row.find_last_not_of(' ') + 1);
    if (r > top) picture += '\n';
    picture += Cp437ToUtf8(row);
  }
  return picture;
}

std::string AttrPicture(const TextScreen& screen, const AttrLegend& legend, int top, int bottom, int left,
                        int right) {
  std::string picture;
  for (int r = top; r <= bottom; ++r) {
    if (r > top) picture += '\n';
    for (int c = left; c <= right; ++c) {
      const auto letter = legend.find(screen.At(r, c).attr);
      picture += letter == legend.end() ? '?' : letter->second;
    }
  }
  return picture;
}

std::string Rows(std::string_view raw) {
  // One line break goes from each end, so further ones still stand for blank rows: "\n\nab\n"
  // becomes "\nab".
  if (raw.starts_with('\n')) raw.remove_prefix(1);
  if (raw.ends_with('\n')) raw.remove_suffix(1);
  return std::string(raw);
}

std::vector<Cell> Grid(const TextScreen& screen) {
  std::vector<Cell> cells;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenColumns; ++c) cells.push_back(screen.At(r, c));
  return cells;
}

bool ScreenHolds(const TextScreen& screen, std::string_view cp437) {
  // Each row is searched by itself, so text running over a row's end is not found.
  for (int r = 1; r <= kScreenRows; ++r)
    if (screen.RowBytes(r).find(cp437) != std::string::npos) return true;
  return false;
}

std::string Pad(std::string_view text, size_t width) {
  // Width counts bytes: "Apps" to 6 gains two blanks, to 2 it becomes "Ap".
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string Blanks(size_t n) { return std::string(n, ' '); }

std::string Repeat(std::string_view text, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += text;
  return out;
}

}  // namespace tarvo::test
