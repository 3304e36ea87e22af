// Any bytes as a menu file: the loader never reads past its records, and what
// it reads saves to whole records that read back as the same choices (a menu
// choice keeps no program fields).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/menu_file.h"
#include "fuzz/fuzz_check.h"

using namespace tarvo;

namespace {

MenuChoice AsSaved(MenuChoice c) {
  if (c.kind == "M") {
    c.return_flag = c.drive = " ";
    c.directory = c.command = c.parameter = "";
  }
  return c;
}

bool FieldsFit(const MenuChoice& c) {
  return c.title.size() <= 25 && c.kind.size() <= 1 && c.return_flag.size() <= 1 && c.drive.size() <= 1 &&
         c.directory.size() <= 18 && c.command.size() <= 11 && c.parameter.size() <= 1 && c.password.size() <= 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  int count = -1;
  const MenuChoices choices = ParseMenuFile(bytes, &count);
  FUZZ_CHECK(count >= 0 && count <= kChoicesPerMenu);
  FUZZ_CHECK(count == CountTitled(choices));
  for (const MenuChoice& c : choices) FUZZ_CHECK(FieldsFit(c));

  const std::string packed = PackMenuFile(choices);
  FUZZ_CHECK(packed.size() % kChoiceRecordSize == 0);
  FUZZ_CHECK(packed.size() <= kChoicesPerMenu * kChoiceRecordSize);
  FUZZ_CHECK(packed.empty() == (count == 0));

  int count2 = -1;
  const MenuChoices back = ParseMenuFile(packed, &count2);
  FUZZ_CHECK(count2 == count);
  for (size_t k = 0; k < choices.size(); ++k) FUZZ_CHECK(back[k] == AsSaved(choices[k]));
  FUZZ_CHECK(PackMenuFile(back) == packed);
  return 0;
}
