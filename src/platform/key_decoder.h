// Terminal keys -> PC keys. Pure: the terminal backend translates its curses
// key codes into TerminalInput, so that this file knows no terminal library and
// can be tested and fuzzed on its own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/console.h"

namespace tarvo {

// The keys a terminal reports by name (through terminfo) rather than as a character.
enum class TerminalKey : uint8_t {
  kCharacter,  // not a named key: see TerminalInput::character
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kHome, kUp, kLeft, kRight, kEnd, kDown, kInsert, kDelete,
  kBackTab,    // Shift+Tab
  kEnter,      // the keypad's Enter
  kBackspace,
  kOther,      // a named key the programs have no use for (PgUp, F11, ...)
};

struct TerminalInput {
  TerminalKey key = TerminalKey::kCharacter;
  char32_t character = 0;  // a Unicode character when key is kCharacter
};

inline TerminalInput NamedKey(TerminalKey key) { return TerminalInput{key, 0}; }
inline TerminalInput Character(char32_t c) { return TerminalInput{TerminalKey::kCharacter, c}; }

// The PC keys of inputs that arrived together (everything that was waiting at
// one read). An Escape followed in the same burst by '[' or 'O' starts a
// sequence the terminal description did not know: the whole sequence is
// dropped. An Escape followed by another character is Alt+character, which a
// PC key code cannot express: both are dropped. Characters without a PC key
// (NUL, characters outside code page 437, a pasted control picture) are dropped.
std::vector<Key> DecodeTerminalInput(std::span<const TerminalInput> burst);

}  // namespace tarvo
