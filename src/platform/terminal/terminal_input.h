// Reading the terminal: the raw mode, whole bursts read at once, the short
// wait that tells a lone Escape from the start of a key's sequence, and the
// decoded keys waiting to be taken.
#pragma once

#include <termios.h>

#include <optional>

#include "platform/input_queue.h"
#include "platform/key_decoder.h"

namespace tarvo {

// The terminal modes of a full-screen program: no echo, no line editing, no
// signals from keys (Ctrl+C and Ctrl+Z are keys of the programs), reads that
// return what is there.
termios RawModesOf(const termios& saved);

// The locale's character set, as the key decoder reads it (setlocale done).
bool LocaleIsUtf8();
Charset LocaleCharset();

// Milliseconds to wait for the rest of a sequence after Escape: ESCDELAY when
// the user set it, else 25.
int EscapeDelayMs();

class TerminalReader {
 public:
  TerminalReader(int fd, KeyDecoder decoder, int escape_delay_ms)
      : fd_(fd), decoder_(std::move(decoder)), escape_delay_ms_(escape_delay_ms) {
    // Room for a burst of keys made once, so that the first key does not allocate.
    keys_.Reserve(kKeysRoom);
  }

  enum class Outcome { kInput, kTimeout, kInterrupted, kEnd };
  // Sleeps until input comes (at most timeout_ms; -1: no limit) or a signal
  // arrives, then reads and decodes everything waiting.
  // kEnd: end of file or an error on the terminal.
  Outcome Wait(int timeout_ms);
  // The same in one read, with the signal handlers of terminal_signals.h
  // installed: sleeps until input comes, a resize, stop or continue signal
  // (kInterrupted), or with clock, the clock's next second (kTimeout); with
  // no clock and a limit_ms of 0 or more, that many milliseconds (kTimeout).
  Outcome WaitForKey(bool clock, long limit_ms = -1);
  // Reads what is there without sleeping.
  Outcome CheckForKey();

  std::optional<InputEvent> Next() { return keys_.Next(); }
  bool HasKeys() const { return !keys_.empty(); }
  // Where the grid stands on the terminal, for the mouse (see KeyDecoder).
  void SetGridOrigin(int rows_above, int columns_left) { decoder_.SetGridOrigin(rows_above, columns_left); }
  // Drops the keys read and not yet taken; with keep_paste, those of a paste stay.
  void Drop(bool keep_paste);
  // Reads what the terminal has waiting, without sleeping, and drops it: keys
  // typed before the screen about to be shown appeared.
  void DropUnread();

 private:
  // Reads until the terminal has nothing more; false at its end.
  bool ReadAvailable();
  // After a read: waits a few milliseconds for the rest of a sequence begun; false at the terminal's end.
  bool ReadRestOfSequence();

  static constexpr size_t kKeysRoom = 64;
  int fd_;
  KeyDecoder decoder_;
  int escape_delay_ms_;
  InputQueue keys_;  // the decoder appends to it as it reads
};

}  // namespace tarvo
