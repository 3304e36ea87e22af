/*
 * Translates between the stored bytes of the tree's files and the text of the tree file, in both
 * directions. TomlString writes bytes out as a quoted UTF-8 string, and BytesOfText turns text
 * that the parser has read back into bytes; KindWord and KindOfWord do the same for a choice's
 * kind.
 */
#include "tree/tree_text.h"

#include <cstdio>

#include "platform/cp437.h"

namespace tarvo {

std::string_view KindWord(ChoiceKind kind) {
  switch (kind) {
    case ChoiceKind::kMenu: return "menu";
    case ChoiceKind::kProgram: return "program";
    case ChoiceKind::kScript: return "script";
    case ChoiceKind::kUndecided: return "none";
  }
  return "none";
}

std::optional<ChoiceKind> KindOfWord(std::string_view word) {
  // Searches with KindWord itself, so the two cannot disagree; a new kind must join this list to
  // be read back. "none" gives kUndecided, an unknown word nullopt.
  for (ChoiceKind kind : {ChoiceKind::kMenu, ChoiceKind::kProgram, ChoiceKind::kScript, ChoiceKind::kUndecided})
    if (KindWord(kind) == word) return kind;
  return std::nullopt;
}

MenuChoice KindDefaults(ChoiceKind kind) {
  MenuChoice choice;
  SetKind(choice, kind);
  return choice;
}

std::string TomlString(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + 2);
  out.push_back('"');
  for (char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    switch (byte) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\f': out += "\\f"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (byte >= 32 && byte < 127) {
      out.push_back(c);
    } else if (byte < 32 || byte == 127 || byte == 255) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", byte == 255 ? 0xA0u : static_cast<unsigned>(byte));
      out += escape;
    } else {
      // Bytes 128-254 are all within U+00A1..U+25A0: two or three UTF-8 bytes.
      const char32_t cp = Cp437ToUnicode(byte);
      // Byte 130 (U+00E9) becomes C3 A9, byte 219 (U+2588) E2 96 88.
      if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      }
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  out.push_back('"');
  return out;
}

std::optional<std::string> BytesOfText(std::string_view utf8, char32_t* bad) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    char32_t cp = 0;
    size_t length = 1;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F;
      length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F;
      length = 3;
    } else {
      cp = lead & 0x07;
      length = 4;
    }
    // The parser hands over valid UTF-8; a cut sequence still ends here safely.
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    // May step past the end after a cut sequence, which ends the loop.
    i += length;
    // ASCII skips the table, so a control character keeps its own value.
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    const std::optional<uint8_t> byte = UnicodeToCp437(cp);
    if (!byte) {
      if (bad) *bad = cp;
      return std::nullopt;
    }
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

}  // namespace tarvo
