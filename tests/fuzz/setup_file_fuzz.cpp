// Any bytes as tarvo.cfg, and any values written to it: a record of 93 bytes
// reads, writes back as 93 bytes and reads again as the same settings; any
// other size, and 93 NUL bytes (what a crash leaves), is refused untouched; any
// values write exactly 93 bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "formats/setup_file.h"
#include "fuzz/fuzz_check.h"
#include "platform/text_screen.h"

using namespace tarvo;

namespace {

void CheckRecord(std::string_view bytes) {
  SetupRecord setup = SetupProgramDefaults();
  ColorScheme colors = DefaultColors(7);
  const bool read = ParseSetupRecord(bytes, setup, colors);
  const bool all_nul = bytes.find_first_not_of('\0') == std::string_view::npos;
  FUZZ_CHECK(read == (bytes.size() == kSetupRecordSize && !all_nul));
  if (!read) {
    FUZZ_CHECK(setup == SetupProgramDefaults());
    FUZZ_CHECK(colors == DefaultColors(7));
    return;
  }
  for (int k = 1; k <= 12; ++k) {
    FUZZ_CHECK(ColorName(colors[k]).size() == 10);
    const int attr = PackColor(colors[k], colors[k]);
    FUZZ_CHECK(attr >= 0 && attr <= 255);
  }
  const std::string packed = PackSetupRecord(setup, colors);
  FUZZ_CHECK(packed.size() == kSetupRecordSize);

  SetupRecord back = setup;
  ColorScheme back_colors = colors;
  FUZZ_CHECK(ParseSetupRecord(packed, back, back_colors));
  SetupRecord expected = setup;
  // A banner that starts with a control character is written as blanks.
  if (!expected.banner_title.empty() && static_cast<unsigned char>(expected.banner_title[0]) < ' ')
    expected.banner_title.clear();
  FUZZ_CHECK(back == expected);
  FUZZ_CHECK(back_colors == colors);
}

// The values themselves from the bytes: eight texts split at '\n', then colours.
void CheckWriter(std::string_view bytes) {
  SetupRecord setup;
  std::string* fields[] = {&setup.banner_title,     &setup.exit_command, &setup.exit_password,
                           &setup.modify_password,  &setup.blanking_minutes, &setup.time_format,
                           &setup.date_format,      &setup.return_to_main};
  size_t pos = 0;
  for (std::string* field : fields) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    *field = std::string(bytes.substr(pos, end - pos));
    pos = end < bytes.size() ? end + 1 : end;
  }
  ColorScheme colors;
  for (int k = 1; k <= 12 && pos + 4 <= bytes.size(); ++k, pos += 4) {
    int32_t value;
    std::memcpy(&value, bytes.data() + pos, 4);
    colors[k] = value;
  }
  const std::string packed = PackSetupRecord(setup, colors);
  FUZZ_CHECK(packed.size() == kSetupRecordSize);
  SetupRecord back;
  ColorScheme back_colors;
  FUZZ_CHECK(ParseSetupRecord(packed, back, back_colors));
  for (int k = 1; k <= 12; ++k) FUZZ_CHECK(back_colors[k] >= 0 && back_colors[k] <= 99);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckRecord(bytes);
  CheckWriter(bytes);
  return 0;
}
