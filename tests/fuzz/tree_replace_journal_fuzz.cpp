// Any bytes as the journal of an import's or a merge's replace: the parser never crashes;
// a journal it takes names only plain file names of the directory, is written
// back by the writer as one that reads the same, and none cut short is taken.
#include <cstddef>
#include <cstdint>
#include <string>

#include "changes/tree_replace.h"
#include "fuzz/fuzz_check.h"

using namespace tarvo;

namespace {

bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 32 || c == '/' || c == 127) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto journal = ParseTreeReplace(text);
  const std::string line = DescribeTreeReplace(text);
  if (!journal) return 0;
  FUZZ_CHECK(IsTreeReplaceJournal(text));
  for (const auto& r : journal->rewrites) FUZZ_CHECK(PlainName(r.name));
  for (const auto& a : journal->additions) FUZZ_CHECK(PlainName(a.name));
  for (const std::string& name : journal->asides) FUZZ_CHECK(PlainName(name));
  FUZZ_CHECK((line.find("to complete") != std::string::npos) == journal->committed);
  FUZZ_CHECK(journal->what == kTreeReplaceWhat || journal->what == kTreeMergeWhat);
  FUZZ_CHECK(line.find(journal->what) != std::string::npos);
  const auto again = ParseTreeReplace(TreeReplaceText(*journal));
  FUZZ_CHECK(again.has_value() && *again == *journal);
  FUZZ_CHECK(!ParseTreeReplace(text.substr(0, text.size() - 1)));
  return 0;
}
