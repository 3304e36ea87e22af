// Terminal bytes -> PC keys: through the real decoder, with each common
// terminal's own description, read whole or a byte at a time.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/terminal/terminal_capabilities.h"
#include "platform/terminal/terminal_input.h"

namespace tarvo {
namespace {

using K = TerminalKey;
using Keys = std::vector<Key>;

Charset Utf8() { return Charset{}; }

Keys KeysOf(const std::vector<DecodedKey>& decoded) {
  Keys keys;
  for (const DecodedKey& d : decoded) keys.push_back(d.key);
  return keys;
}

// The bytes as one read, then Flush (the escape wait passed with nothing more).
std::vector<DecodedKey> DecodeAll(KeyDecoder& decoder, std::string_view bytes) {
  std::vector<DecodedKey> out;
  decoder.Feed(bytes, out);
  decoder.Flush(out);
  return out;
}

Keys Decode(std::string_view bytes, std::vector<KeySequence> table = {}, Charset charset = Utf8()) {
  KeyDecoder decoder(std::move(table), charset);
  return KeysOf(DecodeAll(decoder, bytes));
}

// The same bytes arriving one read per byte, each read complete before the next.
Keys DecodeByteByByte(std::string_view bytes, std::vector<KeySequence> table = {}) {
  KeyDecoder decoder(std::move(table), Utf8());
  std::vector<DecodedKey> out;
  for (char c : bytes) decoder.Feed(std::string_view(&c, 1), out);
  decoder.Flush(out);
  return KeysOf(out);
}

TEST(KeyDecoder, CharactersBecomeTheirCodes) {
  struct Case { std::string bytes; Keys keys; };
  const Case cases[] = {
      {"\r", {Plain(13)}},   {"\n", {Plain(13)}},   {"\x7f", {Plain(8)}},  {"\x08", {Plain(8)}},
      {"\t", {Plain(9)}},    {"\x01", {Plain(1)}},  {"\x14", {Plain(20)}}, {"\x1a", {Plain(26)}},
      {"a", {Plain('a')}},   {"Z", {Plain('Z')}},   {" ", {Plain(' ')}},   {"~", {Plain('~')}},
      {"\"", {Plain('"')}},
      {"\xc3\xa9", {Plain(130)}},       // é
      {"\xc3\x84", {Plain(142)}},       // Ä
      {"\xc2\xbb", {Plain(175)}},       // »
      {"\xe2\x95\x90", {Plain(205)}},   // ═
      {"\xc3\x9f", {Plain(225)}},       // ß
      {"\xc2\xa0", {Plain(255)}},       // no-break space
      {std::string(1, '\0'), {}},       // would read as half an extended key
      {"\xe2\x82\xac", {}},             // € is not in the code page
      {"\xe2\x98\xba", {}},             // ☺, a control picture: not Ctrl+A
      {"\xe2\x99\xaa", {}},             // ♪
      {"\xc2\x85", {}},                 // a C1 control character
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);
}

TEST(KeyDecoder, BrokenUtf8DropsOnlyItsOwnBytes) {
  struct Case { std::string bytes; Keys keys; };
  const Case cases[] = {
      {"\xff" "ab", {Plain('a'), Plain('b')}},          // a byte that starts nothing
      {"\xc3(x", {Plain('('), Plain('x')}},             // a lead byte without its continuation
      {"\xa9z", {Plain('z')}},                          // a continuation byte alone
      {"\xe0\x80\xaf" "q", {Plain('q')}},               // an overlong form
      {"\xc3", {}},                                     // cut off at the end
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);
  // A character split over two reads still arrives whole.
  EXPECT_EQ(DecodeByteByByte("\xc3\xa9" "\xe2\x95\x90"), (Keys{Plain(130), Plain(205)}));
}

TEST(KeyDecoder, EscapeAloneTwiceOrBeforeAKey) {
  EXPECT_EQ(Decode("\x1b"), Keys{Plain(27)});
  EXPECT_EQ(Decode("\x1b\x1b"), (Keys{Plain(27), Plain(27)}));
  EXPECT_EQ(Decode("\x1b\x1b[A"), (Keys{Plain(27), Extended(scan::kUp)}));
  // A lone Escape at the end of a read waits for what follows.
  KeyDecoder decoder({}, Utf8());
  std::vector<DecodedKey> out;
  decoder.Feed("x\x1b", out);
  EXPECT_TRUE(decoder.Incomplete());
  EXPECT_EQ(KeysOf(out), Keys{Plain('x')});
  decoder.Feed("OB", out);
  EXPECT_FALSE(decoder.Incomplete());
  EXPECT_EQ(KeysOf(out), (Keys{Plain('x'), Extended(scan::kDown)}));
}

TEST(KeyDecoder, UnknownSequencesAndAltKeysAreDroppedWholly) {
  struct Case { std::string bytes; Keys keys; };
  const Case cases[] = {
      {"\x1b[6~", {}},                         // Page Down: no PC key here
      {"\x1b[1;5P", {}},                       // Ctrl+F1
      {"\x1b[1;5A", {}},                       // Ctrl+Up
      {"\x1b[99~x", {Plain('x')}},             // what follows the sequence stays
      {"\x1b[?1;2cq", {Plain('q')}},           // a terminal's answer, not a key
      {"\x1bO", {}},                           // cut short at the end of the input
      {"\x1b[12", {}},
      {"\x1bx", {}},                           // Alt+x has no PC key here
      {"\x1b\xc3\xa9z", {Plain('z')}},         // Alt+é: Escape and the whole character
      {"a\x1b[Zb", {Plain('a'), Extended(scan::kShiftTab), Plain('b')}},
      {"\x1b[23~\x1b[24~", {}},                // F11, F12
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);
    EXPECT_EQ(DecodeByteByByte(c.bytes), c.keys) << "byte by byte: " << testing::PrintToString(c.bytes);
  }
}

// The forms most terminals share, known without any terminal description.
struct KeyCase {
  std::string bytes;
  Keys keys;
};
const KeyCase kSharedForms[] = {
    {"\x1b[A", {Extended(scan::kUp)}},      {"\x1bOA", {Extended(scan::kUp)}},
    {"\x1b[B", {Extended(scan::kDown)}},    {"\x1bOB", {Extended(scan::kDown)}},
    {"\x1b[C", {Extended(scan::kRight)}},   {"\x1bOC", {Extended(scan::kRight)}},
    {"\x1b[D", {Extended(scan::kLeft)}},    {"\x1bOD", {Extended(scan::kLeft)}},
    {"\x1b[H", {Extended(scan::kHome)}},    {"\x1bOH", {Extended(scan::kHome)}},
    {"\x1b[F", {Extended(scan::kEnd)}},     {"\x1bOF", {Extended(scan::kEnd)}},
    {"\x1b[1~", {Extended(scan::kHome)}},   {"\x1b[4~", {Extended(scan::kEnd)}},
    {"\x1b[7~", {Extended(scan::kHome)}},   {"\x1b[8~", {Extended(scan::kEnd)}},
    {"\x1b[2~", {Extended(scan::kIns)}},    {"\x1b[3~", {Extended(scan::kDel)}},
    {"\x1bOP", {Extended(scan::kF1)}},      {"\x1bOQ", {Extended(scan::kF2)}},
    {"\x1bOR", {Extended(scan::kF3)}},      {"\x1bOS", {Extended(scan::kF4)}},
    {"\x1b[11~", {Extended(scan::kF1)}},    {"\x1b[15~", {Extended(scan::kF5)}},
    {"\x1b[17~", {Extended(scan::kF6)}},    {"\x1b[21~", {Extended(scan::kF10)}},
    {"\x1b[[A", {Extended(scan::kF1)}},     {"\x1b[[E", {Extended(scan::kF5)}},
    {"\x1b[Z", {Extended(scan::kShiftTab)}},
    {"\x1bOM", {Plain(13)}},                // the keypad's Enter
    // The keypad in application mode (7, 9, 1, 3 and 5 are Home, PgUp... where the description says so).
    {"\x1bOp\x1bOr\x1bOx\x1bOk\x1bOm\x1bOn", {Plain('0'), Plain('2'), Plain('8'), Plain('+'), Plain('-'), Plain('.')}},
    {"\x1b[1;2A", {Extended(scan::kUp)}},   // Shift+Up: a PC gives the arrow's own code
    {"\x1b[3;2~", {Extended(scan::kDel)}},
    {"\x1b[a", {Extended(scan::kUp)}},      // rxvt's Shift+Up
    {"\x1b[1;3B\x1bOa", {}},                // Alt+Down, rxvt's Ctrl+Up
    {"\x1b[1;2P", {}},                      // Shift+F1
};

TEST(KeyDecoder, SharedFormsWithoutADescription) {
  for (const KeyCase& c : kSharedForms) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);
    EXPECT_EQ(DecodeByteByByte(c.bytes), c.keys) << "byte by byte: " << testing::PrintToString(c.bytes);
  }
}

// What each terminal sends for its keys, as a user of that terminal meets it.
struct TerminalCase {
  const char* term;
  std::vector<KeyCase> own;  // besides the shared forms, which every terminal also takes
};

const TerminalCase kTerminals[] = {
    {"xterm", {{"\x1bOH", {Extended(scan::kHome)}}, {"\x1bOF", {Extended(scan::kEnd)}}, {"\x1bOM", {Plain(13)}},
               {"\x7f", {Plain(8)}}, {"\x1b[24~", {}}}},
    {"xterm-256color", {{"\x1bOP", {Extended(scan::kF1)}}, {"\x1b[21~", {Extended(scan::kF10)}},
                        {"\x1b[1;5D", {}}}},
    // tmux and screen send the keypad's Enter as ESC O M though their entries have no kent.
    {"tmux-256color", {{"\x1bOM", {Plain(13)}}, {"\x1b[1~", {Extended(scan::kHome)}},
                       {"\x1b[4~", {Extended(scan::kEnd)}}, {"\x1b[Z", {Extended(scan::kShiftTab)}}}},
    {"screen-256color", {{"\x1bOM", {Plain(13)}}, {"\x1b[1~", {Extended(scan::kHome)}},
                         {"\x1b[4~", {Extended(scan::kEnd)}}, {"\x1bOB", {Extended(scan::kDown)}}}},
    {"linux", {{"\x1b[[A", {Extended(scan::kF1)}}, {"\x1b[[E", {Extended(scan::kF5)}},
               {"\x1b[A", {Extended(scan::kUp)}}, {"\x1b\t", {Extended(scan::kShiftTab)}}}},
    {"rxvt-unicode-256color", {{"\x1b[7~", {Extended(scan::kHome)}}, {"\x1b[8~", {Extended(scan::kEnd)}},
                               {"\x1b[11~", {Extended(scan::kF1)}}, {"\x1b[2$", {Extended(scan::kIns)}},
                               {"\x1b[7^", {}}}},
    {"vt220", {{"\x08", {Plain(8)}}, {"\x1b[1~", {Extended(scan::kHome)}}, {"\x1b[4~", {Extended(scan::kEnd)}},
               {"\x1bOP", {Extended(scan::kF1)}}}},
};

// The PC key each named key stands for, written out apart from the decoder's own table.
std::optional<Key> PcKeyOfTerminalKey(TerminalKey key) {
  switch (key) {
    case K::kF1: return Extended(scan::kF1);   case K::kF2: return Extended(scan::kF2);
    case K::kF3: return Extended(scan::kF3);   case K::kF4: return Extended(scan::kF4);
    case K::kF5: return Extended(scan::kF5);   case K::kF6: return Extended(scan::kF6);
    case K::kF7: return Extended(scan::kF7);   case K::kF8: return Extended(scan::kF8);
    case K::kF9: return Extended(scan::kF9);   case K::kF10: return Extended(scan::kF10);
    case K::kHome: return Extended(scan::kHome); case K::kEnd: return Extended(scan::kEnd);
    case K::kUp: return Extended(scan::kUp);   case K::kDown: return Extended(scan::kDown);
    case K::kLeft: return Extended(scan::kLeft); case K::kRight: return Extended(scan::kRight);
    case K::kInsert: return Extended(scan::kIns); case K::kDelete: return Extended(scan::kDel);
    case K::kBackTab: return Extended(scan::kShiftTab);
    case K::kEnter: return Plain(13);          case K::kBackspace: return Plain(8);
    case K::kOther: break;
  }
  return std::nullopt;
}

TEST(KeyDecoder, EachTerminalsKeysThroughItsDescription) {
  for (const TerminalCase& t : kTerminals) {
    SCOPED_TRACE(t.term);
    const TerminalCapabilities caps = ReadTerminalCapabilities(t.term, -1);
    if (!caps.known) {
      // The entries beyond xterm, linux and vt220 come with ncurses-term.
      std::printf("note: no terminfo entry for %s is installed (package ncurses-term): not tested\n", t.term);
      continue;
    }
    ASSERT_FALSE(caps.keys.empty());
    for (const KeyCase& c : t.own) {
      EXPECT_EQ(Decode(c.bytes, caps.keys), c.keys) << testing::PrintToString(c.bytes);
      EXPECT_EQ(DecodeByteByByte(c.bytes, caps.keys), c.keys) << "byte by byte: " << testing::PrintToString(c.bytes);
    }
    for (const KeyCase& c : kSharedForms) EXPECT_EQ(Decode(c.bytes, caps.keys), c.keys) << testing::PrintToString(c.bytes);
    // Every key the description names comes out as that key, even amid typing.
    for (const KeySequence& k : caps.keys) {
      Keys expected{Plain('a')};
      if (auto pc = PcKeyOfTerminalKey(k.key)) expected.push_back(*pc);
      expected.push_back(Plain('b'));
      EXPECT_EQ(Decode("a" + k.bytes + "b", caps.keys), expected) << testing::PrintToString(k.bytes);
    }
  }
}

// A description's sequences may begin one another or come twice: the longest
// that the bytes hold is the key, and of two entries of the same bytes the
// first given. Read a byte at a time, a sequence that is whole is the key
// before a longer one could follow.
TEST(KeyDecoder, OverlappingAndRepeatedSequencesOfADescription) {
  const std::vector<KeySequence> table = {
      {"\x1bX", K::kF1}, {"\x1bXY", K::kF2}, {"\x1b[5~", K::kF5}, {"\x1b[5~", K::kF6},
      {"\x1b[5;", K::kF7}, {"\x1bXYZW", K::kF3},
  };
  struct Case { std::string bytes; Keys whole, byte_by_byte; };
  const Case cases[] = {
      {"\x1bXY", {Extended(scan::kF2)}, {Extended(scan::kF1), Plain('Y')}},
      {"\x1bXZ", {Extended(scan::kF1), Plain('Z')}, {Extended(scan::kF1), Plain('Z')}},
      {"\x1bXYZ", {Extended(scan::kF2), Plain('Z')}, {Extended(scan::kF1), Plain('Y'), Plain('Z')}},
      {"\x1bXYZW", {Extended(scan::kF3)}, {Extended(scan::kF1), Plain('Y'), Plain('Z'), Plain('W')}},
      {"\x1b[5~", {Extended(scan::kF5)}, {Extended(scan::kF5)}},
      {"\x1b[5;", {Extended(scan::kF7)}, {Extended(scan::kF7)}},
      {"\x1b[5x", {}, {}},  // begun in the table, ended outside it: the shared forms drop it
      {"a\x1b[5~b", {Plain('a'), Extended(scan::kF5), Plain('b')}, {Plain('a'), Extended(scan::kF5), Plain('b')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes, table), c.whole) << testing::PrintToString(c.bytes);
    EXPECT_EQ(DecodeByteByByte(c.bytes, table), c.byte_by_byte) << "byte by byte: " << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoder, BracketedPasteArrivesAsTypedCharacters) {
  KeyDecoder decoder({}, Utf8());
  std::vector<DecodedKey> out;
  // Cut anywhere, the end marker too; line ends become Enter, control codes go.
  decoder.Feed("x\x1b[200~Pa", out);
  decoder.Feed("st\x1b\x03" "ed\r\nl\xc3", out);
  decoder.Feed("\xa9\tz\x1b[20", out);
  EXPECT_TRUE(decoder.InPaste());
  EXPECT_FALSE(decoder.Incomplete()) << "a paste's rest is not waited for as a key's";
  decoder.Feed("1~y\x1b[200~q\x1b[201~", out);
  const std::vector<DecodedKey> expected = {
      {Plain('x'), 0}, {Plain('P'), 1}, {Plain('a'), 1}, {Plain('s'), 1}, {Plain('t'), 1}, {Plain('e'), 1},
      {Plain('d'), 1}, {Plain(13), 1},  {Plain('l'), 1}, {Plain(130), 1}, {Plain(9), 1},   {Plain('z'), 1},
      {Plain('y'), 0}, {Plain('q'), 2}};
  EXPECT_EQ(out, expected);
  EXPECT_FALSE(decoder.InPaste());
}

TEST(KeyDecoder, TheRestOfADroppedPasteIsNotTyped) {
  KeyDecoder decoder({}, Utf8());
  std::vector<DecodedKey> out;
  decoder.Feed("\x1b[200~ab", out);
  decoder.DropRestOfPaste();
  decoder.Feed("cd\x1b[201~e", out);
  EXPECT_EQ(KeysOf(out), (Keys{Plain('a'), Plain('b'), Plain('e')}));
}

InputEvent Click(int row, int column) { return {Key{}, 0, MouseEvent{MouseAction::kClick, row, column}}; }
InputEvent Wheel(MouseAction action, int row, int column) { return {Key{}, 0, MouseEvent{action, row, column}}; }

// Reports as tmux, xterm and their kind send them, in the SGR form (1006) and
// X10's; the coordinates are the terminal's, from 1.
TEST(KeyDecoder, MouseReportsBecomeMouseEventsNeverKeys) {
  struct Case {
    std::string bytes;
    std::vector<InputEvent> events;
  };
  const Case cases[] = {
      {"\x1b[<0;5;3M", {Click(3, 5)}},
      {"\x1b[<0;5;3m", {}},                                // the release
      {"\x1b[<0;80;25M\x1b[<0;5;3m", {Click(25, 80)}},
      {"\x1b[<16;1;1M", {Click(1, 1)}},                    // with Ctrl held: a click all the same
      {"\x1b[<64;10;2M", {Wheel(MouseAction::kWheelUp, 2, 10)}},
      {"\x1b[<65;10;2M", {Wheel(MouseAction::kWheelDown, 2, 10)}},
      {"\x1b[<66;10;2M\x1b[<2;1;1M\x1b[<1;1;1M", {}},       // sideways wheel, right and middle buttons
      {"\x1b[<32;4;4M\x1b[<35;4;4M", {}},                  // a drag, a move
      {"\x1b[<0;81;3M\x1b[<0;3;26M\x1b[<0;0;0M", {}},      // beyond the grid
      {"\x1b[<0;5M", {}},                                  // too few numbers
      {"\x1b[M !!", {Click(1, 1)}},                        // X10: each byte 32 above
      {"\x1b[M#!!", {}},                                   // X10's release
      {"\x1b[Ma*\"", {Wheel(MouseAction::kWheelDown, 2, 10)}},
      {"\x1b[M \x70\x39", {Click(25, 80)}},
  };
  for (const Case& c : cases) {
    for (bool byte_by_byte : {false, true}) {
      KeyDecoder decoder({}, Utf8());
      decoder.AcceptMouse(true);
      std::vector<DecodedKey> out;
      std::string bytes = "a" + c.bytes + "b";
      if (byte_by_byte) {
        for (char ch : bytes) decoder.Feed(std::string_view(&ch, 1), out);
      } else {
        decoder.Feed(bytes, out);
      }
      decoder.Flush(out);
      std::vector<InputEvent> expected{InputEvent{Plain('a')}};
      expected.insert(expected.end(), c.events.begin(), c.events.end());
      expected.push_back(InputEvent{Plain('b')});
      EXPECT_EQ(out, expected) << testing::PrintToString(c.bytes) << (byte_by_byte ? " byte by byte" : "");
    }
  }
}

// With the grid centred on a larger terminal (3 rows above it, 10 columns
// left of it) a report's cell is the grid's; the margins around it are no cell.
TEST(KeyDecoder, MouseReportsOfACentredGridCountFromItsCorner) {
  struct Case {
    std::string bytes;
    std::vector<InputEvent> events;
  };
  const Case cases[] = {
      {"\x1b[<0;11;4M", {Click(1, 1)}},
      {"\x1b[<0;90;28M", {Click(25, 80)}},
      {"\x1b[<65;50;10M", {Wheel(MouseAction::kWheelDown, 7, 40)}},
      {"\x1b[M +$", {Click(1, 1)}},                          // X10: column 11, row 4
      {"\x1b[<0;10;4M\x1b[<0;11;3M\x1b[<0;91;28M\x1b[<0;90;29M", {}},  // in the margins
  };
  for (const Case& c : cases) {
    KeyDecoder decoder({}, Utf8());
    decoder.AcceptMouse(true);
    decoder.SetGridOrigin(3, 10);
    std::vector<DecodedKey> out;
    decoder.Feed(c.bytes, out);
    decoder.Flush(out);
    EXPECT_EQ(out, c.events) << testing::PrintToString(c.bytes);
  }
}

// A terminal may report the mouse unasked (left on by a program before): the
// report is dropped whole, and none of its bytes lands in a field as text.
TEST(KeyDecoder, MouseReportsNotAskedForAreDroppedWhole) {
  for (std::string_view report : {"\x1b[<0;5;3M", "\x1b[<0;5;3m", "\x1b[<64;10;2M", "\x1b[M !!", "\x1b[M#!!"}) {
    EXPECT_EQ(Decode("x" + std::string(report) + "y"), (Keys{Plain('x'), Plain('y')})) << testing::PrintToString(report);
    const TerminalCapabilities caps = ReadTerminalCapabilities("xterm-256color", -1);
    if (caps.known) {
      EXPECT_EQ(Decode("x" + std::string(report) + "y", caps.keys), (Keys{Plain('x'), Plain('y')}));
    }
  }
}

// The mouse is asked for only where the description names a mouse (kmous),
// and every way of giving the terminal back turns it off again.
TEST(TerminalCapabilities, MouseModeOnlyWhereTheTerminalHasAMouse) {
  const std::string on = "\x1b[?1000h\x1b[?1006h", off = "\x1b[?1006l\x1b[?1000l";
  for (const char* term : {"xterm-256color", "tmux-256color", "vt220"}) {
    TerminalCapabilities caps = ReadTerminalCapabilities(term, -1);
    if (!caps.known) continue;
    SCOPED_TRACE(term);
    EXPECT_EQ(caps.EnterSequence().find("\x1b[?1000"), std::string::npos) << "not before it is asked for";
    const bool mouse = UseMouse(caps);
    EXPECT_EQ(mouse, std::string_view(term) != "vt220");
    EXPECT_EQ(caps.EnterSequence().find(on) != std::string::npos, mouse);
    EXPECT_EQ(caps.LeaveSequence().find(off) != std::string::npos, mouse);
  }
}

// GNU screen holds a lone Escape while the mouse is reported: the mouse is off
// by default there, and only there, whatever screen's type is called.
TEST(TerminalCapabilities, MouseHoldsEscapeUnderGnuScreenOnly) {
  struct Case {
    const char *term, *sty, *tmux;
    bool holds;
  };
  const Case cases[] = {
      {"screen", "4711.pts-0.host", nullptr, true},          // screen's own window
      {"screen.xterm-256color", "1.x", nullptr, true},       // its type for an xterm outside
      {"xterm-256color", "1.x", nullptr, true},              // screen told to call itself xterm
      {"screen", "1.x", "/tmp/tmux-0/default,1,0", true},    // screen inside tmux
      {"tmux-256color", "1.x", "/tmp/tmux-0/default,1,0", false},  // tmux inside screen
      {"screen", nullptr, nullptr, true},                    // screen over ssh
      {"screen-256color", nullptr, "/tmp/tmux-0/default,1,0", false},  // tmux naming itself screen
      {"tmux-256color", nullptr, nullptr, false},
      {"xterm-256color", nullptr, nullptr, false},
      {"xterm-256color", "", "", false},
      {nullptr, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MouseHoldsEscape(c.term, c.sty, c.tmux), c.holds)
        << (c.term ? c.term : "no TERM") << " STY=" << (c.sty ? c.sty : "unset") << " TMUX=" << (c.tmux ? c.tmux : "unset");
  }
}

// Without UTF-8 each byte is a character of the locale's set, or nothing.
TEST(KeyDecoder, SingleByteLocaleDropsOnlyTheByteWithoutACharacter) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  const Charset c_locale = LocaleCharset();
  std::setlocale(LC_ALL, before.c_str());
  ASSERT_FALSE(c_locale.utf8);
  // One non-ASCII key (é typed in a UTF-8 terminal: two bytes), then letters and Escape.
  EXPECT_EQ(Decode("\xc3\xa9" "abc\x1b", {}, c_locale), (Keys{Plain('a'), Plain('b'), Plain('c'), Plain(27)}));
  EXPECT_EQ(Decode("\xe9xy", {}, c_locale), (Keys{Plain('x'), Plain('y')}));
  Charset latin1;
  latin1.utf8 = false;
  for (int b = 0; b < 256; ++b) latin1.single_byte[static_cast<size_t>(b)] = static_cast<char32_t>(b);
  EXPECT_EQ(Decode("\xe9" "a\xa4" "b", {}, latin1), (Keys{Plain(130), Plain('a'), Plain('b')}))
      << "é is 130 in the code page; ¤ has no place there";
}

}  // namespace
}  // namespace tarvo
