#include "formats/setup_file.h"

#include "formats/text.h"

namespace tarvo {
namespace {

struct FieldLayout {
  size_t offset, width;
};
constexpr FieldLayout kBanner{0, 35}, kExitCommand{35, 13}, kExitPassword{48, 8},
    kModifyPassword{56, 8}, kBlanking{64, 2}, kTimeFormat{66, 1}, kDateFormat{67, 1},
    kReturnToMain{68, 1}, kColors{69, 24};

constexpr std::array<std::string_view, 16> kColorNames = {
    "Black     ", "Blue      ", "Green     ", "Cyan      ", "Red       ", "Magenta   ",
    "Brown     ", "White     ", "Gray      ", "Lt Blue   ", "Lt Green  ", "Lt Cyan   ",
    "Lt Red    ", "Lt Magenta", "Yellow    ", "Hi White  "};

std::string Field(std::string_view bytes, FieldLayout f) { return Trim(bytes.substr(f.offset, f.width)); }

bool BannerWrittenBlank(const std::string& title) {
  return title.empty() || static_cast<unsigned char>(title[0]) <= ' ';
}

}  // namespace

std::string_view ColorName(int color) { return kColorNames[static_cast<size_t>(color & 15)]; }

ColorScheme DefaultColors(int adapter_kind) {
  ColorScheme scheme;
  if (adapter_kind > 2)
    scheme.colors = {0, 15, 5, 15, 7, 15, 4, 15, 2, 15, 1, 15, 2};
  else
    scheme.colors = {0, 7, 0, 7, 0, 15, 0, 15, 0, 15, 0, 15, 0};
  return scheme;
}

SetupRecord MenuEditorSetupDefaults() {
  SetupRecord setup;
  setup.banner_title = "TARVO";
  return setup;
}

SetupRecord SetupProgramDefaults() {
  SetupRecord setup;
  setup.banner_title = "TARVO";
  setup.blanking_minutes = "2";
  setup.time_format = "1";
  setup.date_format = "1";
  return setup;
}

bool ParseSetupRecord(std::string_view bytes, SetupRecord& setup, ColorScheme& colors) {
  // A record of NUL bytes is what a crash leaves of a file that was being written, not settings.
  if (bytes.size() != kSetupRecordSize || bytes.find_first_not_of('\0') == std::string_view::npos) return false;
  setup.banner_title = Field(bytes, kBanner);
  setup.exit_command = Field(bytes, kExitCommand);
  setup.exit_password = Field(bytes, kExitPassword);
  setup.modify_password = Field(bytes, kModifyPassword);
  setup.blanking_minutes = Field(bytes, kBlanking);
  setup.time_format = Field(bytes, kTimeFormat);
  setup.date_format = Field(bytes, kDateFormat);
  setup.return_to_main = Field(bytes, kReturnToMain);

  std::string_view field = bytes.substr(kColors.offset, kColors.width);
  if (field.substr(0, 23).find_first_of("123456789") == std::string_view::npos) return true;
  for (int k = 1; k <= 12; ++k) {
    std::string cell;
    for (char c : field.substr(static_cast<size_t>(2 * k - 2), 2))
      if (c != ' ') cell.push_back(c);
    long n = NumberOfText(cell);
    colors[k] = static_cast<int>(n < 0 ? 0 : n);
  }
  return true;
}

std::string PackSetupRecord(const SetupRecord& setup, const ColorScheme& colors) {
  std::string color_field(24, ' ');
  for (int k = 1; k <= 12; ++k) {
    int value = colors[k] < 0 ? 0 : colors[k] % 100;
    std::string digits = std::to_string(value);
    color_field.replace(static_cast<size_t>(2 * k - 2), digits.size(), digits);
  }
  std::string record;
  record.reserve(kSetupRecordSize);
  record += FitWidth(BannerWrittenBlank(setup.banner_title) ? "" : setup.banner_title, kBanner.width);
  record += FitWidth(setup.exit_command, kExitCommand.width);
  record += FitWidth(setup.exit_password, kExitPassword.width);
  record += FitWidth(setup.modify_password, kModifyPassword.width);
  record += FitWidth(TrimLeft(setup.blanking_minutes), kBlanking.width);
  record += FitWidth(TrimLeft(setup.time_format), kTimeFormat.width);
  record += FitWidth(TrimLeft(setup.date_format), kDateFormat.width);
  record += FitWidth(setup.return_to_main, kReturnToMain.width);
  record += color_field;
  return record;
}

bool ReadSetupFile(FileSystem& files, SetupRecord& setup, ColorScheme& colors, FileSnapshot* seen) {
  FileSnapshot local;
  FileSnapshot& noted = seen ? *seen : local;
  auto bytes = ReadNoting(files, kSetupFileName, kSetupFileBytes, noted);
  return bytes && noted.size == static_cast<long>(kSetupRecordSize) && ParseSetupRecord(*bytes, setup, colors);
}

}  // namespace tarvo
