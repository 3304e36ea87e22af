// Terminal bytes -> PC keys. Pure: the terminal backend hands it the bytes it
// read and the key sequences of the terminal description, so that it is tested
// and fuzzed without a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace tarvo {

// The keys a terminal sends as sequences.
enum class TerminalKey : uint8_t {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kHome, kUp, kLeft, kRight, kEnd, kDown, kInsert, kDelete,
  kBackTab,    // Shift+Tab
  kEnter,      // the keypad's Enter
  kBackspace,
  kOther,      // a key the programs have no use for (PgUp, F11, Ctrl+Up, ...)
};

struct KeySequence {
  std::string bytes;
  TerminalKey key;
};

// How bytes that are not part of a sequence become characters.
struct Charset {
  bool utf8 = true;
  // Outside UTF-8: the character of each byte in the locale's single-byte
  // set; kNoCharacter for a byte it does not define.
  static constexpr char32_t kNoCharacter = 0xFFFFFFFF;
  std::array<char32_t, 256> single_byte{};
};

// What the decoder makes of the bytes: keys, and mouse reports.
using DecodedKey = InputEvent;

// Known sequences come from the terminal description first, then the forms
// most terminals share (CSI and SS3 cursor keys, ESC [ n ~, ESC O P..S, the
// keypad in application mode, xterm's modifiers), so a key sent in another
// terminal's form still works. Unknown sequences are dropped whole; Escape
// followed by a character (Alt+key) is dropped, a PC key code has no place
// for it; a character without a code page 437 form drops only itself.
// Mouse reports (SGR's ESC [ < b ; x ; y M and X10's ESC [ M b x y) are read
// whole and become mouse events when they were asked for; otherwise, as a
// terminal may send them unasked, they are dropped. Never are they text.
class KeyDecoder {
 public:
  KeyDecoder(std::vector<KeySequence> terminal_keys, Charset charset);

  // Mouse reports become events (the program turned the terminal's mouse on).
  void AcceptMouse(bool accept) { accept_mouse_ = accept; }
  // Where the grid stands on a larger terminal: the rows above it and the
  // columns left of it. A report's cell is turned into the grid's.
  void SetGridOrigin(int rows_above, int columns_left) {
    rows_above_ = rows_above;
    columns_left_ = columns_left;
  }

  // Decodes what was read; a sequence cut at the end of the bytes is kept
  // until more bytes come or Flush.
  void Feed(std::string_view bytes, std::vector<DecodedKey>& out);
  // True when the bytes end in what may be the start of a longer key: the
  // caller waits a short while for the rest before calling Flush.
  bool Incomplete() const { return !tail_.empty() && !in_paste_; }
  // Nothing more came: a lone Escape is the Escape key, a cut sequence is dropped.
  void Flush(std::vector<DecodedKey>& out);
  bool InPaste() const { return in_paste_; }
  // The rest of the paste being read is not wanted (the keyboard was cleared).
  void DropRestOfPaste() { dropping_paste_ = in_paste_; }

 private:
  enum class Match { kNone, kPartial, kFull };
  // Decodes from bytes[i]; returns the bytes taken, 0 when more are needed.
  size_t DecodeOne(std::string_view bytes, size_t i, std::vector<DecodedKey>& out);
  size_t DecodeEscape(std::string_view bytes, size_t i, std::vector<DecodedKey>& out);
  size_t DecodeCharacterAt(std::string_view bytes, size_t i, bool pasted, std::vector<DecodedKey>& out);
  size_t DecodePaste(std::string_view bytes, size_t i, std::vector<DecodedKey>& out);
  // A mouse report at the start of rest (which begins ESC [ < or ESC [ M):
  // the bytes it takes, 0 when more are needed.
  size_t DecodeMouse(std::string_view rest, std::vector<DecodedKey>& out) const;
  struct Node;
  // The longest table sequence at the start of rest: its length and its node.
  Match MatchTable(std::string_view rest, size_t& length, const Node*& found) const;
  // The bytes, after a sequence cut at the end of the last read (tail_).
  void FeedAfterTail(std::string_view bytes, std::vector<DecodedKey>& out);
  // Decodes bytes whole, keeping a sequence cut at their end in tail_.
  void DecodeAll(std::string_view bytes, std::vector<DecodedKey>& out);
  // Adds the node of the sequences first..last (sorted, all alike in their
  // first depth bytes) and those below it; returns its index.
  uint16_t AddNode(const KeySequence* first, const KeySequence* last, size_t depth);

  // The terminal's sequences as a tree of their bytes: a node a prefix, its
  // children side by side in the edge arrays, so that a lookup follows the
  // bytes read and never looks at a sequence that does not begin with them.
  struct Node {
    uint16_t first_edge = 0;  // into edge_bytes_ and edge_nodes_
    uint16_t edges = 0;
    bool ends = false;  // a sequence ends here: pc_key, or none when has_pc_key is false
    bool has_pc_key = false;  // the sequence's PC key, made as the tree is built
    Key pc_key{};
  };
  std::vector<Node> nodes_;  // [0]: the root, the empty prefix
  std::vector<unsigned char> edge_bytes_;
  std::vector<uint16_t> edge_nodes_;
  Charset charset_;
  std::string tail_;
  bool in_paste_ = false;
  int pastes_ = 0;
  bool paste_cr_ = false;        // the paste's last character was CR: an LF after it is the same line end
  bool dropping_paste_ = false;  // the rest of this paste is dropped (DropRestOfPaste)
  bool accept_mouse_ = false;
  int rows_above_ = 0, columns_left_ = 0;
};

// The mouse event of a report's button byte (as SGR gives it: the button in
// its low two bits, 64 for the wheel, 32 for a drag, plus 4, 8, 16 for the
// Shift, Alt and Ctrl held) at a cell counted from 1; none for what the
// programs have no use for.
std::optional<MouseEvent> MouseEventOf(int button, int column, int row);

// The PC key of a character typed at the terminal; none when it has no PC key
// (NUL, characters outside code page 437, a control picture).
std::optional<Key> KeyOfCharacter(char32_t c);

}  // namespace tarvo
