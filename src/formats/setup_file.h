// The setup record tarvo.cfg (93 bytes) and the colour scheme both editors paint with.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "formats/file_snapshot.h"
#include "formats/record_fields.h"
#include "platform/files/file_system.h"
#include "platform/text_screen.h"

namespace tarvo {

constexpr std::string_view kSetupFileName = "tarvo.cfg";
constexpr size_t kSetupRecordSize = 93;

// The six kinds of screen element, in the order of the colour scheme.
enum class ScreenElement { kBanner = 1, kDesktop, kErrorAction, kHelp, kMenu, kPassword };
enum class ColorLayer { kForeground, kBackground };

// Twelve colour numbers: foreground and background of each element. The numeric
// index 1 to 12 is the order of the cells in tarvo.cfg; everything else names the slot.
struct ColorScheme {
  std::array<int, 13> colors{};  // index 0 unused
  int& operator[](int k) { return colors.at(static_cast<size_t>(k)); }
  int operator[](int k) const { return colors.at(static_cast<size_t>(k)); }

  static constexpr int CellOf(ScreenElement e, ColorLayer layer) {
    return 2 * static_cast<int>(e) - (layer == ColorLayer::kForeground ? 1 : 0);
  }
  int& Color(ScreenElement e, ColorLayer layer) { return (*this)[CellOf(e, layer)]; }
  int Color(ScreenElement e, ColorLayer layer) const { return (*this)[CellOf(e, layer)]; }
  int& Foreground(ScreenElement e) { return Color(e, ColorLayer::kForeground); }
  int Foreground(ScreenElement e) const { return Color(e, ColorLayer::kForeground); }
  int& Background(ScreenElement e) { return Color(e, ColorLayer::kBackground); }
  int Background(ScreenElement e) const { return Color(e, ColorLayer::kBackground); }
  // The element's own attribute: its foreground on its background.
  int Attr(ScreenElement e) const { return PackColor(Foreground(e), Background(e)); }
  bool operator==(const ColorScheme&) const = default;
};

// Eight settings held as text without surrounding blanks, as on disk.
struct SetupRecord {
  std::string banner_title;
  std::string exit_command;
  std::string exit_password;
  std::string modify_password;
  std::string blanking_minutes;
  std::string time_format;
  std::string date_format;
  std::string return_to_main;
  bool operator==(const SetupRecord&) const = default;
};

// The 93-byte record of tarvo.cfg, in record order; the colours are the last
// field, twelve cells of two characters in the order of the colour scheme.
// A new setting is a member above and a row here (and the setup screen's row).
inline constexpr std::array<RecordField<SetupRecord>, 9> kSetupRecordFields = {{
    {"banner_title", 0, 35, &SetupRecord::banner_title, FieldText::kBanner},
    {"exit_command", 35, 13, &SetupRecord::exit_command, FieldText::kTrimmed},
    {"exit_password", 48, 8, &SetupRecord::exit_password, FieldText::kTrimmed},
    {"modify_password", 56, 8, &SetupRecord::modify_password, FieldText::kTrimmed},
    {"blanking_minutes", 64, 2, &SetupRecord::blanking_minutes, FieldText::kNumber},
    {"time_format", 66, 1, &SetupRecord::time_format, FieldText::kNumber},
    {"date_format", 67, 1, &SetupRecord::date_format, FieldText::kNumber},
    {"return_to_main", 68, 1, &SetupRecord::return_to_main, FieldText::kFlag},
    {"colors", 69, 24, nullptr, FieldText::kColorCells},
}};
constexpr size_t kColorCellCount = 12, kColorCellWidth = 2;
static_assert(FieldsFollowEachOther(kSetupRecordFields) && RecordSize(kSetupRecordFields) == kSetupRecordSize);

// The 16 colour names, 10 characters each; numbers outside 0-15 take the name of their low four bits.
std::string_view ColorName(int color);

// The defaults for a display adapter kind: colour above 2, monochrome for 1 and 2.
ColorScheme DefaultColors(int adapter_kind);
SetupRecord MenuEditorSetupDefaults();
SetupRecord SetupProgramDefaults();

// Reads a 93-byte record into the values; false (values untouched) for any other
// size and for a record of NUL bytes only.
// A colour field without a digit 1-9 among its first 23 characters leaves the colours.
bool ParseSetupRecord(std::string_view bytes, SetupRecord& setup, ColorScheme& colors);
// The 93 bytes of the record, every field left-justified and cut to its width.
std::string PackSetupRecord(const SetupRecord& setup, const ColorScheme& colors);

// Reads tarvo.cfg; false when it is absent or not 93 bytes (the values are left as they were).
// seen, when given, notes what was read, for the save to tell a change made since.
bool ReadSetupFile(FileSystem& files, SetupRecord& setup, ColorScheme& colors, FileSnapshot* seen = nullptr);
// All of tarvo.cfg that a read looks at: one byte more than a record tells a longer file.
constexpr size_t kSetupFileBytes = kSetupRecordSize + 1;

// Why what holds the name tarvo.cfg gives no setup, said after the name: "is 94
// bytes, not 93", "cannot be read", "is a directory, not a file". Empty when
// nothing is there, or a valid setup is. The shell refuses to start on any of
// these, since its passwords would be lost, and the program setup keeps it
// aside before it writes a new one.
std::string SetupFileFault(FileSystem& files);
// The text of the unreadable one.
inline constexpr std::string_view kSetupUnreadable = "cannot be read";

// Where the program setup keeps a tarvo.cfg it replaces: this name, or with
// ".1", ".2" ... added when it is taken. The name it was kept as; none when it
// could not be kept.
inline constexpr std::string_view kKeptSetupName = "tarvo.cfg.bad";
std::optional<std::string> KeepSetupFileAside(FileSystem& files);

}  // namespace tarvo
