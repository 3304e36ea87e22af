#include "platform/key_decoder.h"

#include <algorithm>
#include <optional>

#include "platform/cp437.h"

namespace tarvo {
namespace {

constexpr char kEscape = '\x1b';
constexpr char32_t kDeleteChar = 127;
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";
constexpr std::string_view kSgrMouse = "\x1b[<";
constexpr std::string_view kX10Mouse = "\x1b[M";
// X10's report: ESC [ M and three bytes, each 32 more than its number.
constexpr size_t kX10Length = kX10Mouse.size() + 3;
constexpr int kX10Offset = 32;
// A parameter list longer than this is no key: the bytes are dropped.
constexpr size_t kLongestSequence = 32;

using K = TerminalKey;

std::optional<Key> PcKeyOf(TerminalKey key) {
  switch (key) {
    case K::kF1: return Extended(scan::kF1);
    case K::kF2: return Extended(scan::kF2);
    case K::kF3: return Extended(scan::kF3);
    case K::kF4: return Extended(scan::kF4);
    case K::kF5: return Extended(scan::kF5);
    case K::kF6: return Extended(scan::kF6);
    case K::kF7: return Extended(scan::kF7);
    case K::kF8: return Extended(scan::kF8);
    case K::kF9: return Extended(scan::kF9);
    case K::kF10: return Extended(scan::kF10);
    case K::kHome: return Extended(scan::kHome);
    case K::kUp: return Extended(scan::kUp);
    case K::kLeft: return Extended(scan::kLeft);
    case K::kRight: return Extended(scan::kRight);
    case K::kEnd: return Extended(scan::kEnd);
    case K::kDown: return Extended(scan::kDown);
    case K::kInsert: return Extended(scan::kIns);
    case K::kDelete: return Extended(scan::kDel);
    case K::kBackTab: return Extended(scan::kShiftTab);
    case K::kEnter: return Plain(13);
    case K::kBackspace: return Plain(8);
    case K::kOther: break;
  }
  return std::nullopt;
}

bool IsFunctionKey(TerminalKey key) { return key >= K::kF1 && key <= K::kF10; }

// xterm's modifier parameter: 2 Shift, 3 Alt, 5 Ctrl and their sums plus one.
// A PC's Shift+arrow gives the arrow's own code, so Shift is kept on the
// cursor keys; Ctrl and Alt forms, and Shift+F-keys, have no use here.
TerminalKey WithModifier(TerminalKey key, int modifier) {
  if (modifier <= 1) return key;
  if (modifier == 2 && !IsFunctionKey(key)) return key;
  return K::kOther;
}

TerminalKey FunctionKey(int n) { return static_cast<TerminalKey>(static_cast<int>(K::kF1) + n - 1); }

// ESC [ n ~ (and rxvt's ESC [ n $ / ^ / @).
TerminalKey TildeKey(int n) {
  switch (n) {
    case 1: case 7: return K::kHome;
    case 2: return K::kInsert;
    case 3: return K::kDelete;
    case 4: case 8: return K::kEnd;
    case 11: case 12: case 13: case 14: case 15: return FunctionKey(n - 10);
    case 17: case 18: case 19: case 20: case 21: return FunctionKey(n - 11);
    default: return K::kOther;  // PgUp 5, PgDn 6, F11 23, F12 24, ...
  }
}

// The final letters shared by CSI and SS3 forms.
std::optional<TerminalKey> LetterKey(char final) {
  switch (final) {
    case 'A': return K::kUp;
    case 'B': return K::kDown;
    case 'C': return K::kRight;
    case 'D': return K::kLeft;
    case 'H': return K::kHome;
    case 'F': return K::kEnd;
    case 'P': return K::kF1;
    case 'Q': return K::kF2;
    case 'R': return K::kF3;
    case 'S': return K::kF4;
    default: return std::nullopt;
  }
}

struct Parameters {
  int first = 0;
  int modifier = 1;
};

Parameters ParseParameters(std::string_view text) {
  Parameters p;
  size_t i = 0;
  auto number = [&](int fallback) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return fallback;
    int n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') n = std::min(n * 10 + (text[i++] - '0'), 100000);
    return n;
  };
  p.first = number(0);
  if (i < text.size() && text[i] == ';') {
    ++i;
    p.modifier = number(1);
  }
  return p;
}

TerminalKey CsiKey(std::string_view parameters, char final) {
  // A private marker first: a terminal's report (ESC [ ? 1 ; 2 c), not a key.
  if (!parameters.empty() && parameters[0] >= '<' && parameters[0] <= '?') return K::kOther;
  const Parameters p = ParseParameters(parameters);
  switch (final) {
    case '~': return WithModifier(TildeKey(p.first), p.modifier);
    case '$': return WithModifier(TildeKey(p.first), 2);  // rxvt: Shift
    case '^': case '@': return K::kOther;                 // rxvt: Ctrl, Ctrl+Shift
    case 'Z': return p.modifier <= 2 ? K::kBackTab : K::kOther;
    case 'a': return K::kUp;  // rxvt: Shift+arrows
    case 'b': return K::kDown;
    case 'c': return K::kRight;
    case 'd': return K::kLeft;
    default: break;
  }
  if (auto key = LetterKey(final)) return WithModifier(*key, p.modifier);
  return K::kOther;
}

// ESC O x: cursor and function keys, and the keypad in application mode.
struct Ss3Result {
  TerminalKey key = K::kOther;
  char32_t character = 0;  // a keypad character instead of a key
};

Ss3Result Ss3Key(std::string_view parameters, char final) {
  const int modifier = parameters.empty() ? 1 : ParseParameters(parameters).first;
  if (final == 'M') return {K::kEnter, 0};
  if (final >= 'p' && final <= 'y') return {K::kOther, static_cast<char32_t>('0' + (final - 'p'))};
  switch (final) {
    case 'j': return {K::kOther, U'*'};
    case 'k': return {K::kOther, U'+'};
    case 'l': return {K::kOther, U','};
    case 'm': return {K::kOther, U'-'};
    case 'n': return {K::kOther, U'.'};
    case 'o': return {K::kOther, U'/'};
    case 'X': return {K::kOther, U'='};
    default: break;
  }
  if (auto key = LetterKey(final)) return {WithModifier(*key, modifier), 0};
  return {};  // rxvt's Ctrl+arrows (a..d) and anything else
}

bool IsParameterByte(char c) { return c >= 0x20 && c <= 0x3F && c != '$'; }
bool IsFinalByte(char c) { return (c >= 0x40 && c <= 0x7E) || c == '$'; }

void Emit(TerminalKey key, std::vector<DecodedKey>& out) {
  if (auto pc = PcKeyOf(key)) out.push_back({*pc, 0});
}

// Bytes of the UTF-8 character whose first byte is lead; 0 when it cannot start one.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::optional<MouseEvent> MouseEventOf(int button, int column, int row) {
  constexpr int kWheel = 64, kDrag = 32, kButtonBits = 3;
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return std::nullopt;
  if ((button & kDrag) != 0) return std::nullopt;
  const int which = button & kButtonBits;
  if ((button & kWheel) != 0) {
    if (which > 1) return std::nullopt;  // sideways
    return MouseEvent{which == 0 ? MouseAction::kWheelUp : MouseAction::kWheelDown, row, column};
  }
  if (which != 0) return std::nullopt;  // the middle and right buttons, and X10's release
  return MouseEvent{MouseAction::kClick, row, column};
}

std::optional<Key> KeyOfCharacter(char32_t c) {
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

KeyDecoder::KeyDecoder(std::vector<KeySequence> terminal_keys, Charset charset)
    : charset_(charset) {
  // Only sequences that start with Escape: Backspace's ^H or ^? is read as a character anyway.
  std::vector<KeySequence> keys;
  for (KeySequence& k : terminal_keys)
    if (k.bytes.size() >= 2 && k.bytes[0] == kEscape) keys.push_back(std::move(k));
  // Sorted, so that each node's sequences are one range; of two entries of the same bytes the first given counts.
  std::stable_sort(keys.begin(), keys.end(), [](const KeySequence& a, const KeySequence& b) { return a.bytes < b.bytes; });
  keys.erase(std::unique(keys.begin(), keys.end(), [](const KeySequence& a, const KeySequence& b) { return a.bytes == b.bytes; }),
             keys.end());
  AddNode(keys.data(), keys.data() + keys.size(), 0);
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<DecodedKey>& out) {
  // A read nearly always begins a key of its own: the joining is out of its way.
  if (!tail_.empty()) {
    FeedAfterTail(bytes, out);
    return;
  }
  DecodeAll(bytes, out);
}

void KeyDecoder::FeedAfterTail(std::string_view bytes, std::vector<DecodedKey>& out) {
  const std::string joined = tail_ + std::string(bytes);
  tail_.clear();
  DecodeAll(joined, out);
}

void KeyDecoder::DecodeAll(std::string_view bytes, std::vector<DecodedKey>& out) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t taken = DecodeOne(bytes, i, out);
    if (taken == 0) {
      tail_.assign(bytes.substr(i));
      return;
    }
    i += taken;
  }
}

void KeyDecoder::Flush(std::vector<DecodedKey>& out) {
  if (tail_ == std::string_view("\x1b")) out.push_back({Plain(27), 0});
  tail_.clear();
}

size_t KeyDecoder::DecodeOne(std::string_view bytes, size_t i, std::vector<DecodedKey>& out) {
  if (in_paste_) return DecodePaste(bytes, i, out);
  if (bytes[i] == kEscape) return DecodeEscape(bytes, i, out);
  return DecodeCharacterAt(bytes, i, false, out);
}

namespace {

// The byte at depth of a table sequence, as std::string orders it (unsigned).
unsigned char ByteAt(const KeySequence& k, size_t depth) { return static_cast<unsigned char>(k.bytes[depth]); }

}  // namespace

uint16_t KeyDecoder::AddNode(const KeySequence* first, const KeySequence* last, size_t depth) {
  const auto index = static_cast<uint16_t>(nodes_.size());
  nodes_.emplace_back();
  if (first != last && first->bytes.size() == depth) {
    nodes_[index].ends = true;
    if (const std::optional<Key> pc = PcKeyOf(first->key)) {
      nodes_[index].has_pc_key = true;
      nodes_[index].pc_key = *pc;
    }
    ++first;  // sorted: the sequence that ends here comes before those it begins
  }
  // The children's edges side by side, filled in as each child's subtree is added.
  size_t edges = 0;
  for (const KeySequence* k = first; k != last; ++k)
    if (k == first || ByteAt(*k, depth) != ByteAt(k[-1], depth)) ++edges;
  const size_t first_edge = edge_bytes_.size();
  nodes_[index].first_edge = static_cast<uint16_t>(first_edge);
  nodes_[index].edges = static_cast<uint16_t>(edges);
  edge_bytes_.resize(first_edge + edges);
  edge_nodes_.resize(first_edge + edges);
  for (size_t edge = first_edge; first != last; ++edge) {
    const unsigned char byte = ByteAt(*first, depth);
    const KeySequence* end = first;
    while (end != last && ByteAt(*end, depth) == byte) ++end;
    edge_bytes_[edge] = byte;
    const uint16_t child = AddNode(first, end, depth + 1);
    edge_nodes_[edge] = child;
    first = end;
  }
  return index;
}

// From the root a byte of rest at a time: a node where a sequence ends is a
// full match (the longest one counts), bytes that run out inside the tree a
// partial one.
KeyDecoder::Match KeyDecoder::MatchTable(std::string_view rest, size_t& length, const Node*& found) const {
  Match best = Match::kNone;
  length = 0;
  const Node* node = &nodes_[0];
  for (size_t depth = 0;; ++depth) {
    if (node->ends) {
      length = depth;
      found = node;
      best = Match::kFull;
    }
    if (node->edges == 0) return best;
    if (depth == rest.size()) return best == Match::kFull ? best : Match::kPartial;
    // A node has a few children (the most, ESC [, a dozen or two): looked at in turn.
    const auto byte = static_cast<unsigned char>(rest[depth]);
    const size_t first = node->first_edge, end = first + node->edges;
    size_t edge = first;
    while (edge < end && edge_bytes_[edge] != byte) ++edge;
    if (edge == end) return best;
    node = &nodes_[edge_nodes_[edge]];
  }
}

size_t KeyDecoder::DecodeEscape(std::string_view bytes, size_t i, std::vector<DecodedKey>& out) {
  const std::string_view rest = bytes.substr(i);
  if (rest.size() == 1) return 0;
  if (rest.starts_with(kPasteStart)) {
    in_paste_ = true;
    ++pastes_;
    paste_cr_ = false;
    return kPasteStart.size();
  }
  if (rest.starts_with(kSgrMouse) || rest.starts_with(kX10Mouse)) return DecodeMouse(rest, out);
  size_t length = 0;
  const Node* found = nullptr;
  switch (MatchTable(rest, length, found)) {
    case Match::kFull:
      if (found->has_pc_key) out.push_back({found->pc_key, 0});
      return length;
    case Match::kPartial: return 0;
    case Match::kNone: break;
  }
  const char second = rest[1];
  if (second == kEscape) {  // Escape pressed twice, or Escape and then a key
    out.push_back({Plain(27), 0});
    return 1;
  }
  if (second == '[' || second == 'O') {
    if (second == '[' && rest.size() >= 3 && rest[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
      if (rest.size() < 4) return 0;
      if (rest[3] >= 'A' && rest[3] <= 'E') Emit(FunctionKey(rest[3] - 'A' + 1), out);
      return 4;
    }
    size_t j = 2;
    while (j < rest.size() && IsParameterByte(rest[j]) && j < kLongestSequence) ++j;
    if (j >= kLongestSequence) return j;
    if (j == rest.size()) return 0;
    if (!IsFinalByte(rest[j])) return j;  // broken off by a control byte: drop what came
    const std::string_view parameters = rest.substr(2, j - 2);
    if (second == '[') {
      Emit(CsiKey(parameters, rest[j]), out);
    } else {
      const Ss3Result ss3 = Ss3Key(parameters, rest[j]);
      if (ss3.character != 0) {
        out.push_back({Plain(static_cast<uint8_t>(ss3.character)), 0});
      } else {
        Emit(ss3.key, out);
      }
    }
    return j + 1;
  }
  // Alt+character: dropped together with the whole character.
  if (!charset_.utf8) return 2;
  const size_t char_length = Utf8Length(static_cast<unsigned char>(second));
  if (char_length == 0) return 2;
  if (1 + char_length > rest.size()) return 0;
  return 1 + char_length;
}

size_t KeyDecoder::DecodeCharacterAt(std::string_view bytes, size_t i, bool pasted, std::vector<DecodedKey>& out) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  char32_t c = 0;
  size_t length = 1;
  if (!charset_.utf8) {
    c = charset_.single_byte[lead];
    if (c == Charset::kNoCharacter) return 1;
  } else {
    length = Utf8Length(lead);
    if (length == 0) return 1;  // a stray byte: only it is lost
    c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
      if (i + k >= bytes.size()) return 0;  // the rest of the character has not come yet
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return 1;  // broken: drop the lead byte, read on from the next
      c = (c << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return length;
  }
  if (!pasted) {
    if (auto key = KeyOfCharacter(c)) out.push_back({*key, 0});
    return length;
  }
  // Pasted text types characters and line ends; any other control code in it
  // (an Escape, a Ctrl+key) is dropped so that a paste cannot give commands.
  if (dropping_paste_) return length;
  const bool after_cr = paste_cr_;
  paste_cr_ = c == '\r';
  if (c == '\n' && after_cr) return length;
  if (c == '\r' || c == '\n') {
    out.push_back({Plain(13), pastes_});
  } else if (c == '\t') {
    out.push_back({Plain(9), pastes_});
  } else if (c >= 32 && c != kDeleteChar) {
    if (auto key = KeyOfCharacter(c)) out.push_back({*key, pastes_});
  }
  return length;
}

size_t KeyDecoder::DecodeMouse(std::string_view rest, std::vector<DecodedKey>& out) const {
  std::optional<MouseEvent> event;
  size_t taken = 0;
  if (rest.starts_with(kX10Mouse)) {
    if (rest.size() < kX10Length) return 0;
    auto number = [&](size_t k) { return static_cast<unsigned char>(rest[kX10Mouse.size() + k]) - kX10Offset; };
    event = MouseEventOf(number(0), number(1) - columns_left_, number(2) - rows_above_);
    taken = kX10Length;
  } else {
    // ESC [ < button ; column ; row, then M for a press, m for a release.
    int numbers[3] = {0, 0, 0};
    size_t field = 0, j = kSgrMouse.size();
    for (; j < rest.size() && j < kLongestSequence; ++j) {
      const char c = rest[j];
      if (c >= '0' && c <= '9') {
        numbers[field] = std::min(numbers[field] * 10 + (c - '0'), 100000);
      } else if (c == ';' && field < 2) {
        ++field;
      } else {
        break;
      }
    }
    if (j == rest.size()) return 0;
    if (j >= kLongestSequence || (rest[j] != 'M' && rest[j] != 'm')) return j;  // not a report: dropped
    if (rest[j] == 'M' && field == 2) event = MouseEventOf(numbers[0], numbers[1] - columns_left_, numbers[2] - rows_above_);
    taken = j + 1;
  }
  if (event && accept_mouse_) out.push_back({Key{}, 0, event});
  return taken;
}

size_t KeyDecoder::DecodePaste(std::string_view bytes, size_t i, std::vector<DecodedKey>& out) {
  const std::string_view rest = bytes.substr(i);
  if (rest.starts_with(kPasteEnd)) {
    in_paste_ = false;
    dropping_paste_ = false;
    return kPasteEnd.size();
  }
  if (rest.size() < kPasteEnd.size() && kPasteEnd.starts_with(rest)) return 0;
  return DecodeCharacterAt(bytes, i, true, out);
}

}  // namespace tarvo
