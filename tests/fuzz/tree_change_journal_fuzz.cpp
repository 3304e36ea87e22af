// Any bytes as the previous version's journal of a move or a delete: the
// reader never crashes; a journal it takes says in plain text one change of
// one choice, is written in this version's format as one that reads the same,
// and no journal cut short (a torn write) or with anything after its end is taken.
#include <cstddef>
#include <cstdint>
#include <string>

#include "changes/change_plan.h"
#include "changes/tree_change.h"
#include "fuzz/fuzz_check.h"

using namespace tarvo;

namespace {

bool Printable(const std::string& text) {
  for (unsigned char c : text)
    if (c < 32 || c > 126) return false;
  return true;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto what = SoundTreeChange(text);
  if (!what) return 0;
  // The user is told it: it names one change, and holds nothing a terminal would act on.
  FUZZ_CHECK(Printable(*what));
  FUZZ_CHECK(StartsWith(*what, "deletion of choice ") || StartsWith(*what, "move of choice "));
  FUZZ_CHECK(what->find(" in ") != std::string::npos);
  FUZZ_CHECK(!text.empty() && text.back() == '\n');
  FUZZ_CHECK(!SoundTreeChange(text.substr(0, text.size() - 1)));
  const size_t last_line = text.rfind('\n', text.size() - 2);
  if (last_line != std::string::npos) FUZZ_CHECK(!SoundTreeChange(text.substr(0, last_line + 1)));
  FUZZ_CHECK(!SoundTreeChange(text + "end\n"));
  const auto plan = ReadJournal(text);
  FUZZ_CHECK(plan.has_value() && !plan->decided_by.empty() && plan->what == *what);
  const auto again = ParseJournal(WriteJournal(*plan));
  FUZZ_CHECK(again.has_value() && *again == *plan);
  return 0;
}
