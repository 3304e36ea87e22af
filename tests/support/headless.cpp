/*
 * Gives tests a temporary directory that lives as long as its object, a runner that turns a
 * program's ending into a value, and the screen as UTF-8 text. Directory listings leave out what
 * lies beside the tree, so comparisons see only the tree itself.
 */
#include "support/headless.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "changes/tree_change.h"
#include "platform/cp437.h"

namespace tarvo::test {

namespace fs = std::filesystem;

TempDir::TempDir() : TempDir(fs::temp_directory_path().string()) {}

TempDir::TempDir(const std::string& parent) {
  std::string pattern = (fs::path(parent) / "tarvo-test-XXXXXX").string();
  // mkdtemp fills in the X's within pattern, so path_ can be set only afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken the owner's rights away, which would stop the removal. The error_code
  // forms keep the destructor from throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(fs::path(path_) / name, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(fs::path(path_) / name, std::ios::binary);
  if (!in) throw std::runtime_error("no file " + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool IsTreeLockFile(const std::string& name) { return IsTreeLockName(name); }

bool IsBesideTheTree(const std::string& name) { return IsTreeLockName(name) || name == kHistoryDirectory; }

// Without a slash, find gives npos and substr keeps the whole name; "A/B" is judged by "A".
bool IsBesideTheTreePath(const std::string& relative) { return IsBesideTheTree(relative.substr(0, relative.find('/'))); }

bool TempDir::Has(const std::string& name) const { return fs::exists(fs::path(path_) / name); }

std::vector<std::string> TempDir::Files() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_))
    if (!IsBesideTheTree(entry.path().filename().string())) names.push_back(entry.path().filename().string());
  // directory_iterator promises no order, so sorting makes lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// A program that simply returns also gives nullopt. Exceptions of other types pass through to the
// test.
std::optional<ProgramEnded> RunUntilEnded(const std::function<void()>& program) {
  try {
    program();
  } catch (const ProgramEnded& ended) {
    return ended;
  } catch (const ScriptExhausted&) {
  }
  return std::nullopt;
}

std::string World::Cp437Row(int row) { return Cp437ToUtf8(screen().RowBytes(row)); }

std::string World::ScreenText() {
  std::string text;
  for (int r = 1; r <= kScreenRows; ++r) text += Row(r) + "\n";
  return text;
}

}  // namespace tarvo::test
