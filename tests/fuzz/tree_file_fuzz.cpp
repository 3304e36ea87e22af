// Any bytes as a menu file, a script and a setup file: the tree file exported
// for them reads back into exactly those bytes. And any bytes as a tree file:
// the import's checks never crash, and refuse only with a reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "tree/tree_export.h"
#include "tree/tree_import.h"

using namespace tarvo;

namespace {

const PlannedFile* Planned(const ImportPlan& plan, std::string_view name) {
  for (const PlannedFile& file : plan.files)
    if (file.name == name) return &file;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  TreeSnapshot tree;
  tree.files.push_back(TreeFile{TreeFileKind::kMenu, "MAINMENU.VAR", "MAINMENU", true, bytes});
  tree.files.push_back(TreeFile{TreeFileKind::kScript, "a.scr", "A", true, bytes});
  tree.setup_stored = "tarvo.cfg";
  tree.setup_bytes = bytes;
  const auto text = ExportTree(tree, ExportOptions{});
  FUZZ_CHECK(text.has_value());
  std::vector<ImportError> errors;
  const auto plan = PlanImport(*text, errors);
  FUZZ_CHECK(plan.has_value() && errors.empty());
  FUZZ_CHECK(plan->files.size() == 3);
  for (const char* name : {"MAINMENU.VAR", "a.scr", "tarvo.cfg"}) {
    const PlannedFile* file = Planned(*plan, name);
    FUZZ_CHECK(file != nullptr && file->bytes == bytes);
  }

  std::vector<ImportError> input_errors;
  const auto input_plan = PlanImport(bytes, input_errors);
  FUZZ_CHECK(input_plan.has_value() == input_errors.empty());
  return 0;
}
