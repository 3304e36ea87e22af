#include "formats/hand_over.h"

namespace tarvo {
namespace {

constexpr size_t kMaxPathTitle = 25;  // a title never holds more than its choice's field

// A title that came from a menu file may hold any byte; in tarvo.tmp it must stay on its own line.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

}  // namespace

bool IsTreeMenuName(std::string_view name) {
  if (name.empty() || name.size() > 2) return false;
  for (char c : name)
    if (c < 'A' || c > 'T') return false;
  return true;
}

std::string PackPathTitles(const std::string* titles, size_t count) {
  std::string lines;
  for (size_t k = 0; k < count; ++k) lines += OneLine(titles[k]) + "\r\n";
  return lines;
}

std::array<std::string, 2> ParsePathTitles(std::string_view bytes) {
  std::array<std::string, 2> titles;
  size_t pos = 0;
  for (std::string& title : titles) {
    if (pos >= bytes.size()) break;
    size_t end = bytes.find('\n', pos);
    std::string line(bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    title = line.substr(0, kMaxPathTitle);
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return titles;
}

}  // namespace tarvo
