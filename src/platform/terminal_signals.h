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
// stops and takes the terminal back on continuing; a resize is noted. The
// stop, continue and resize signals are held back outside the wait for input
// (the wait's mask is WaitMask()), so the program never misses one between
// its check and its sleep.
void InstallTerminalSignalHandlers();
const sigset_t& WaitMask();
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
