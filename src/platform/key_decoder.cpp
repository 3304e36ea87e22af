#include "platform/key_decoder.h"

#include <optional>

#include "platform/cp437.h"

namespace tarvo {
namespace {

constexpr char32_t kEscape = 27;
constexpr char32_t kDeleteChar = 127;

std::optional<Key> DecodeNamedKey(TerminalKey key) {
  switch (key) {
    case TerminalKey::kF1: return Extended(scan::kF1);
    case TerminalKey::kF2: return Extended(scan::kF2);
    case TerminalKey::kF3: return Extended(scan::kF3);
    case TerminalKey::kF4: return Extended(scan::kF4);
    case TerminalKey::kF5: return Extended(scan::kF5);
    case TerminalKey::kF6: return Extended(scan::kF6);
    case TerminalKey::kF7: return Extended(scan::kF7);
    case TerminalKey::kF8: return Extended(scan::kF8);
    case TerminalKey::kF9: return Extended(scan::kF9);
    case TerminalKey::kF10: return Extended(scan::kF10);
    case TerminalKey::kHome: return Extended(scan::kHome);
    case TerminalKey::kUp: return Extended(scan::kUp);
    case TerminalKey::kLeft: return Extended(scan::kLeft);
    case TerminalKey::kRight: return Extended(scan::kRight);
    case TerminalKey::kEnd: return Extended(scan::kEnd);
    case TerminalKey::kDown: return Extended(scan::kDown);
    case TerminalKey::kInsert: return Extended(scan::kIns);
    case TerminalKey::kDelete: return Extended(scan::kDel);
    case TerminalKey::kBackTab: return Extended(scan::kShiftTab);
    case TerminalKey::kEnter: return Plain(13);
    case TerminalKey::kBackspace: return Plain(8);
    case TerminalKey::kCharacter:
    case TerminalKey::kOther: break;
  }
  return std::nullopt;
}

std::optional<Key> DecodeCharacter(char32_t c) {
  if (c == '\r' || c == '\n') return Plain(13);
  if (c == kDeleteChar) return Plain(8);  // what most terminals send for Backspace
  // NUL would read as the first half of an extended key, so it has no place.
  if (c == 0) return std::nullopt;
  if (c < 128) return Plain(static_cast<uint8_t>(c));  // ASCII and the control codes
  // Only the upper half: a pasted control picture (a smiling face, a note) must
  // not arrive as Ctrl+A or Ctrl+N.
  auto byte = UnicodeToCp437(c);
  if (byte && *byte >= 128) return Plain(*byte);
  return std::nullopt;
}

bool IsCharacter(const TerminalInput& input, char32_t c) {
  return input.key == TerminalKey::kCharacter && input.character == c;
}

bool IsCsiParameterOrIntermediate(const TerminalInput& input) {
  return input.key == TerminalKey::kCharacter && input.character >= 0x20 && input.character <= 0x3F;
}

bool IsCsiFinal(const TerminalInput& input) {
  return input.key == TerminalKey::kCharacter && input.character >= 0x40 && input.character <= 0x7E;
}

// Index just past an unknown sequence that starts with Escape at `start`
// (start itself when what follows is no sequence).
size_t SkipUnknownSequence(std::span<const TerminalInput> burst, size_t start) {
  size_t i = start + 1;
  if (i >= burst.size() || burst[i].key != TerminalKey::kCharacter) return start;
  if (IsCharacter(burst[i], '[')) {
    ++i;
    while (i < burst.size() && IsCsiParameterOrIntermediate(burst[i])) ++i;
    if (i < burst.size() && IsCsiFinal(burst[i])) ++i;
    return i;
  }
  if (IsCharacter(burst[i], 'O')) return i + 1 < burst.size() ? i + 2 : i + 1;
  if (IsCharacter(burst[i], kEscape)) return start;  // Escape pressed twice
  return i + 1;                                       // Alt+character
}

}  // namespace

std::vector<Key> DecodeTerminalInput(std::span<const TerminalInput> burst) {
  std::vector<Key> keys;
  for (size_t i = 0; i < burst.size();) {
    const TerminalInput& input = burst[i];
    if (IsCharacter(input, kEscape)) {
      size_t next = SkipUnknownSequence(burst, i);
      if (next != i) {
        i = next;
        continue;
      }
    }
    auto key = input.key == TerminalKey::kCharacter ? DecodeCharacter(input.character)
                                                    : DecodeNamedKey(input.key);
    if (key) keys.push_back(*key);
    ++i;
  }
  return keys;
}

}  // namespace tarvo
