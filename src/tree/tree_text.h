// How the bytes of the tree's files are written into the tree file and read
// back: TOML strings that show code page 437 as Unicode and escape what cannot
// be seen. The records' fields are laid out in formats/ (record_fields.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/menu_file.h"

namespace tarvo {

// The tree file's word for a kind: "menu", "program", "script", "none".
std::string_view KindWord(ChoiceKind kind);
std::optional<ChoiceKind> KindOfWord(std::string_view word);
// The fields a choice of the kind has when nothing else is said: its kind
// letter, and a script's markers.
MenuChoice KindDefaults(ChoiceKind kind);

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
