// How the bytes of the tree's files are written into the tree file and read
// back: the fields of a choice record and of the setup record, and TOML
// strings that show code page 437 as Unicode and escape what cannot be seen.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

struct RecordField {
  std::string_view key;  // its key in the tree file
  size_t offset, width;
};

// The eight fields of a 66-byte choice record, in record order.
inline constexpr std::array<RecordField, 8> kChoiceRecordFields = {{{"title", 0, 25},
                                                              {"kind", 25, 1},
                                                              {"return", 26, 1},
                                                              {"drive", 27, 1},
                                                              {"directory", 28, 18},
                                                              {"command", 46, 11},
                                                              {"parameter", 57, 1},
                                                              {"password", 58, 8}}};

// The nine fields of the 93-byte setup record.
inline constexpr std::array<RecordField, 9> kSetupRecordFields = {{{"banner_title", 0, 35},
                                                             {"exit_command", 35, 13},
                                                             {"exit_password", 48, 8},
                                                             {"modify_password", 56, 8},
                                                             {"blanking_minutes", 64, 2},
                                                             {"time_format", 66, 1},
                                                             {"date_format", 67, 1},
                                                             {"return_to_main", 68, 1},
                                                             {"colors", 69, 24}}};

// The colours field: twelve cells of two characters, written as a list.
constexpr std::string_view kColorsKey = "colors";
constexpr size_t kColorCells = 12;

// A field's value as written: its bytes without the blanks that pad it on the
// right, so that padding it again gives the same bytes.
std::string FieldValue(std::string_view record, const RecordField& field);

// A TOML basic string holding the bytes: printable ASCII as it is, bytes 128-254
// as their code page 437 characters, and every control byte, byte 127 and the
// invisible byte 255 (no-break space) as an escape.
std::string TomlString(std::string_view cp437);

// The code page 437 bytes of a string read from the tree file: ASCII as it is
// (control characters included), other characters by the code page (the
// pictures of the control bytes included). None, with the first character
// that has no byte in bad, when one has not.
std::optional<std::string> BytesOfText(std::string_view utf8, char32_t* bad = nullptr);

}  // namespace tarvo
