// Giving the terminal back whatever ends or stops the program, and taking it
// again when the program continues. A signal handler cannot be handed an
// object, so the bytes and modes it needs live in the one piece of file-wide
// state of terminal_signals.cpp: filled in before the handlers are installed,
// only read by them.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string>

namespace tarvo {

// What the handlers write and set: bytes go to out_fd, modes to mode_fd.
// leave: the bytes that give the terminal back; enter: those that take it
// again after a stop.
void PrepareTerminalRestore(int out_fd, int mode_fd, const termios& saved, const termios& raw,
                            const std::string& enter, const std::string& leave);
// While armed, a signal that ends the program restores the terminal first.
void ArmTerminalRestore();
void DisarmTerminalRestore();

// Installs the handlers: the ending signals (TERM, HUP, INT, QUIT and the
// fatal ones) restore and take their default action; a stop (TSTP) restores,
// stops and takes the terminal back on continuing; a resize is noted; the
// clock's second (a timer's SIGALRM) is noted. A stop, and the modes after a
// continue, are left for the key wait when they come outside it, so that they
// never cut a screen update short.
void InstallTerminalSignalHandlers();

// The timer of the clock's second: on while a screen with the clock waits for
// keys, off while it waits without a time limit or the terminal is given back.
void SetClockTicks(bool on);
// Instead, one tick after milliseconds (at least 1): a wait with no clock but
// a time limit (the shell's blanking) sleeps until then, not from second to second.
void SetOneTick(long milliseconds);

// The key wait sleeps in read(): the terminal's raw modes make a read wait for
// the first byte. Between BeginKeyWait and EndKeyWait a signal's handler
// gives the terminal the modes of a read that returns at once, so that a
// signal that comes just before the read still ends it; EndKeyWait puts the
// raw modes back and says whether that happened.
enum class KeyWaitStart {
  kRead,         // nothing came: read
  kSignal,       // a resize, a stop or a continue came: the screen first
  kClockSecond,  // the clock's second has come
};
KeyWaitStart BeginKeyWait();
bool EndKeyWait();

// The signal mask and dispositions the program was started with, for a child
// or a program started in place of this one.
void RestoreStartSignalState();

struct TerminalEvents {
  bool resized = false;
  bool continued = false;  // the terminal may show anything: repaint it all
};
// What happened since the last call.
TerminalEvents TakeTerminalEvents();

// write() until all is written or the terminal refuses; safe in a handler.
void WriteAll(int fd, const char* bytes, size_t length);

}  // namespace tarvo
