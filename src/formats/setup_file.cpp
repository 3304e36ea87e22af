/*
 * Reads, checks and writes the 93-byte setup record and supplies default settings and colours.
 * ReadSetupFile and SetupFileFault both judge the bytes with ParseSetupRecord, which refuses a
 * record before it changes any value. SetupFileFault puts the reason for a refusal into words, and
 * KeepSetupFileAside keeps the file under the first free name.
 */
#include "formats/setup_file.h"

#include "formats/text.h"

namespace tarvo {
namespace {

constexpr std::array<std::string_view, 16> kColorNames = {
    "Black     ", "Blue      ", "Green     ", "Cyan      ", "Red       ", "Magenta   ",
    "Brown     ", "White     ", "Gray      ", "Lt Blue   ", "Lt Green  ", "Lt Cyan   ",
    "Lt Red    ", "Lt Magenta", "Yellow    ", "Hi White  "};

// A colour field without a digit 1-9 among its first 23 characters leaves the colours.
void ParseColorCells(std::string_view field, ColorScheme& colors) {
  // Cells of blanks or zeros would paint black on black everywhere, so the colours already in
  // place stay. The 24th character is not looked at: a digit 1-9 standing there alone does not
  // count.
  if (field.substr(0, 23).find_first_of("123456789") == std::string_view::npos) return;
  for (int k = 1; k <= static_cast<int>(kColorCellCount); ++k) {
    std::string cell;
    // Blanks are dropped wherever they stand in the cell, so "7 " and " 7" are both 7.
    for (char c : field.substr(static_cast<size_t>(k - 1) * kColorCellWidth, kColorCellWidth))
      if (c != ' ') cell.push_back(c);
    long n = NumberOfText(cell);
    colors[k] = static_cast<int>(n < 0 ? 0 : n);
  }
}

std::string PackColorCells(const ColorScheme& colors) {
  std::string field(kColorCellCount * kColorCellWidth, ' ');
  for (int k = 1; k <= static_cast<int>(kColorCellCount); ++k) {
    // Keeps the number to two digits, since a third would run into the next cell: 115 is stored as
    // 15, and a negative number as 0.
    int value = colors[k] < 0 ? 0 : colors[k] % 100;
    std::string digits = std::to_string(value);
    field.replace(static_cast<size_t>(k - 1) * kColorCellWidth, digits.size(), digits);
  }
  return field;
}

}  // namespace

// The mask also keeps a negative number inside the table: -1 gives entry 15, "Hi White".
std::string_view ColorName(int color) { return kColorNames[static_cast<size_t>(color & 15)]; }

ColorScheme DefaultColors(int adapter_kind) {
  // The first number in each list fills the unused slot 0; after it come pairs of foreground and
  // background in the order of ScreenElement. The banner is thus 15 on 5 in colour and 7 on 0 in
  // monochrome.
  ColorScheme scheme;
  if (adapter_kind > 2)
    scheme.colors = {0, 15, 5, 15, 7, 15, 4, 15, 2, 15, 1, 15, 2};
  else
    scheme.colors = {0, 7, 0, 7, 0, 15, 0, 15, 0, 15, 0, 15, 0};
  return scheme;
}

// Blanking time and the time and date formats stay empty here, whereas SetupProgramDefaults gives
// them values.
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
  for (const RecordField<SetupRecord>& field : kSetupRecordFields) {
    if (field.member)
      setup.*field.member = ReadFieldText(bytes, field.offset, field.width, field.text);
    else
      ParseColorCells(bytes.substr(field.offset, field.width), colors);
  }
  return true;
}

std::string PackSetupRecord(const SetupRecord& setup, const ColorScheme& colors) {
  std::string record;
  record.reserve(kSetupRecordSize);
  for (const RecordField<SetupRecord>& field : kSetupRecordFields)
    record += field.member ? PackFieldText(setup.*field.member, field.width, field.text) : PackColorCells(colors);
  return record;
}

bool ReadSetupFile(FileSystem& files, SetupRecord& setup, ColorScheme& colors, FileSnapshot* seen) {
  // Stands in when the caller wants no snapshot, because the size test below needs one either way.
  FileSnapshot local;
  FileSnapshot& noted = seen ? *seen : local;
  auto bytes = ReadNoting(files, kSetupFileName, kSetupFileBytes, noted);
  return bytes && noted.size == static_cast<long>(kSetupRecordSize) && ParseSetupRecord(*bytes, setup, colors);
}

std::string SetupFileFault(FileSystem& files) {
  // The kind of entry is settled before the read, so that a directory, FIFO or device is named as
  // such and not opened for its bytes here.
  switch (files.KindOf(kSetupFileName)) {
    case EntryKind::kAbsent: return "";
    case EntryKind::kRegular: break;
    case EntryKind::kDirectory: return "is a directory, not a file";
    case EntryKind::kFifo: return "is a FIFO, not a file";
    case EntryKind::kBrokenLink: return "is a symbolic link to nothing";
    case EntryKind::kOther: return "is a device or socket, not a file";
  }
  const std::optional<std::string> bytes = files.ReadStart(kSetupFileName, kSetupFileBytes);
  // The read stops after 94 bytes, so the size is asked for separately: a file of 500 bytes is
  // then reported as 500, not 94.
  const std::optional<long> size = files.Size(kSetupFileName);
  if (!bytes || !size) return std::string(kSetupUnreadable);
  if (*size != static_cast<long>(kSetupRecordSize)) return "is " + std::to_string(*size) + " bytes, not 93";
  SetupRecord setup;
  ColorScheme colors;
  // Each refusal by ParseSetupRecord is reported as NUL bytes here, so a new reason to refuse a
  // record needs its own wording.
  if (!ParseSetupRecord(*bytes, setup, colors)) return "holds only NUL bytes";
  return "";
}

std::optional<std::string> KeepSetupFileAside(FileSystem& files) {
  constexpr int kMostKept = 100;
  for (int n = 0; n < kMostKept; ++n) {
    // Tries tarvo.cfg.bad first, then tarvo.cfg.bad.1 up to tarvo.cfg.bad.99.
    const std::string name = std::string(kKeptSetupName) + (n == 0 ? "" : "." + std::to_string(n));
    const FileError error = files.KeepAside(kSetupFileName, name);
    if (error == FileError::kNone) return name;
    // Only a name already taken leads to the next one; any other error would not be cured by
    // another name, so the search ends.
    if (error != FileError::kExists) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tarvo
