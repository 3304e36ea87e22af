// Any bytes as the previous version's journal of an import's or a merge's
// replace: the reader never crashes; a plan it reads names only plain file
// names of the directory, is decided by its committed line, is written in this
// version's format as one that reads the same, and none cut short is read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "changes/change_plan.h"
#include "fuzz/fuzz_check.h"
#include "platform/dos_names.h"

using namespace tarvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto plan = ReadV1Replace(text);
  if (!plan) return 0;
  FUZZ_CHECK(text.rfind(std::string(kTreeReplaceHeader) + "\n", 0) == 0);
  FUZZ_CHECK(ReadJournal(text) == plan);
  FUZZ_CHECK(plan->decided_by.empty() && !plan->keep.empty());
  for (const ChangeStep& step : plan->steps) {
    FUZZ_CHECK(IsPlainFileName(step.file));
    if (PlanTrusted(*plan)) FUZZ_CHECK(PlainName(step.file));
    FUZZ_CHECK(step.kind == StepKind::kPutAside || step.kind == StepKind::kRewrite || step.kind == StepKind::kCreate);
    FUZZ_CHECK(step.name == (step.kind == StepKind::kPutAside ? AsideName(step.file)
                             : step.kind == StepKind::kCreate ? StagedName(step.file)
                                                              : ""));
  }
  FUZZ_CHECK(plan->what == kTreeReplaceWhat || plan->what == kTreeMergeWhat);
  const auto again = ParseJournal(WriteJournal(*plan));
  FUZZ_CHECK(again.has_value() && *again == *plan);
  FUZZ_CHECK(!ReadV1Replace(text.substr(0, text.size() - 1)));
  return 0;
}
