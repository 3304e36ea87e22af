// Any bytes as a change's journal of this version: the parser never crashes; a
// plan it reads names only plain file names, is written back by the writer as
// one that reads the same, and no journal cut short (a torn write) or with
// anything after its end is read. A plan the repair would obey tells the user
// one change: a move or a delete of one choice, an import, or a merge.
#include <cstddef>
#include <cstdint>
#include <string>

#include "changes/change_plan.h"
#include "fuzz/fuzz_check.h"
#include "platform/dos_names.h"

using namespace tarvo;

namespace {

bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto plan = ParseJournal(text);
  if (!plan) return 0;
  FUZZ_CHECK(ReadJournal(text) == plan);
  FUZZ_CHECK(plan->decided_by.empty() || IsPlainFileName(plan->decided_by));
  for (const ChangeStep& step : plan->steps) {
    FUZZ_CHECK(IsPlainFileName(step.file) && (step.name.empty() || IsPlainFileName(step.name)));
    if (PlanTrusted(*plan)) FUZZ_CHECK(PlainName(step.file) && (step.name.empty() || PlainName(step.name)));
    if (step.content) FUZZ_CHECK(ContentFingerprint(*step.content) == step.after);
  }
  const auto again = ParseJournal(WriteJournal(*plan));
  FUZZ_CHECK(again.has_value() && *again == *plan);
  FUZZ_CHECK(!ParseJournal(text.substr(0, text.size() - 1)));
  const size_t last_line = text.rfind('\n', text.size() - 2);
  if (last_line != std::string::npos) FUZZ_CHECK(!ParseJournal(text.substr(0, last_line + 1)));
  FUZZ_CHECK(!ParseJournal(text + "end\n"));
  if (PlanTrusted(*plan))
    FUZZ_CHECK(plan->decided_by.empty()
                   ? plan->what == kTreeReplaceWhat || plan->what == kTreeMergeWhat ||
                         plan->what == kTreeMoveWhat || plan->what == kTreeCopyWhat ||
                         plan->what == kTreeUndoWhat || plan->what == kTreeRedoWhat
                   : StartsWith(plan->what, "deletion of choice ") || StartsWith(plan->what, "move of choice "));
  return 0;
}
