// The one interface between the programs and the machine they run on: screen,
// keys, time and process. Two backends: the real terminal and a headless one
// for tests. Files have their own interface (file_system.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text_screen.h"

namespace tarvo {

// A PC key: an ordinary key has its character and scan code 0; an extended key
// has character 0 and its scan code.
struct Key {
  uint8_t code = 0;
  uint8_t scan = 0;
  bool extended() const { return code == 0; }
  bool operator==(const Key&) const = default;
};

constexpr Key Plain(uint8_t code) { return Key{code, 0}; }
constexpr Key Extended(uint8_t scan) { return Key{0, scan}; }

// What the mouse did, on a cell of the grid (rows and columns counted from 1,
// as the grid's). Only the left button's press and the wheel are reported: a
// release, a drag and the other buttons have no use in the programs.
enum class MouseAction : uint8_t { kClick, kWheelUp, kWheelDown };
struct MouseEvent {
  MouseAction action = MouseAction::kClick;
  int row = 1, column = 1;
  bool operator==(const MouseEvent&) const = default;
};

// One thing the user did at the terminal: a key, or (mouse set, key empty) a
// mouse event, which is never a key and so never lands in a field as text.
struct InputEvent {
  Key key{};
  int paste = 0;  // which bracketed paste the key came in (counted from 1); 0: typed
  std::optional<MouseEvent> mouse{};
  bool operator==(const InputEvent&) const = default;
};

// How the user asked the programs to use the terminal, read once from the
// command line and the environment and handed to the console.
struct ConsoleOptions {
  // Mouse reports are asked for where the terminal has a mouse; off, the
  // terminal keeps the mouse for selecting text.
  bool mouse = true;
  // For a screen reader or braille display: nothing changes on the screen
  // while nobody types (no clock ticking, no blinking), the cursor is always
  // shown where the focus is, and the highlighted choice is marked with a character.
  bool screen_reader = false;
  // Asked for outright (TARVO_MOUSE=1): on even where it is off by default,
  // under GNU screen, which holds a lone Escape while the mouse is reported.
  bool mouse_asked = false;
};

// Scan codes of the extended keys the programs use.
namespace scan {
constexpr uint8_t kShiftTab = 15, kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64,
                  kF7 = 65, kF8 = 66, kF9 = 67, kF10 = 68, kHome = 71, kUp = 72, kLeft = 75,
                  kRight = 77, kEnd = 79, kDown = 80, kIns = 82, kDel = 83;
}

// Wall-clock time of day and date, local time.
struct LocalTime {
  int year = 1990, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// A moment as milliseconds on one scale, for the time between two moments.
long long MillisecondsOf(const LocalTime& time);

// A command the menu shell runs: `/bin/sh -c command` in directory.
struct CommandRun {
  std::string command;
  std::string directory;
  // The line that stays under the output of a command that ended with this
  // (non-zero) status until a key is pressed; none: the menu comes back at once.
  std::function<std::string(int status)> failure_line;
  // Not empty when an exit password keeps the user in the menus: the
  // children's SHELL, so that a program's "shell escape" comes back to the
  // menus, and LESSSECURE=1 with it.
  std::string own_shell;
};

// What ends a wait for input besides a key (and a signal the program acts on).
enum class Wake {
  kKeyOnly,      // nothing on the screen changes with time: a second passing wakes nothing
  kKeyOrSecond,  // the next clock second as well
};

class Console {
 public:
  virtual ~Console() = default;

  // The grid everything draws on.
  virtual TextScreen& Screen() = 0;
  // Enters full-screen text mode (the terminal is taken over only here, so a
  // refused start shows nothing).
  virtual void StartScreen() = 0;
  // Shows the grid as it is now; only what changed is sent.
  virtual void Present() = 0;

  const ConsoleOptions& Options() const { return options_; }

  // A key or mouse event from the terminal, without waiting; none when nothing
  // is waiting. Keys come in the order typed; of a run of one repeated cursor
  // or function key read together (typed before the screen showed the first
  // one's effect, as a held key's repeats pile up), only the first comes.
  virtual std::optional<InputEvent> PollInput() = 0;
  // The next key, mouse events passed over; none when no key is waiting.
  std::optional<Key> PollKey();
  // A new screen (a question, a window, a menu level) is about to be shown:
  // keys typed ahead before it appears are dropped, pasted ones included,
  // and so are those that arrive before it is presented.
  virtual void DropTypeAhead() = 0;
  // Discards everything typed and not yet read, down to what the terminal
  // holds: keys typed while a program ran or a notice stood must not act on
  // the menu that comes back.
  virtual void DiscardTypedInput() { DropTypeAhead(); }
  // Presents the grid, then sleeps until a key arrives, and with
  // Wake::kKeyOrSecond until the next clock second as well (for a clock on
  // the screen). With Wake::kKeyOnly and a limit_ms of 0 or more, until that
  // many milliseconds have passed (time counted to a blanking). Never spins.
  void WaitForInput(Wake wake = Wake::kKeyOrSecond, long limit_ms = -1) { SleepUntilInput(wake, limit_ms); }
  // Takes in what input has come, without waiting: for a loop with other work
  // to do between looks at the keyboard (PollKey gives only what was taken in).
  virtual void CheckInput() {}
  // Shift states; a terminal cannot tell them, so the real backend says 0.
  virtual bool ShiftDown() { return false; }
  virtual bool CtrlDown() { return false; }
  virtual bool AltDown() { return false; }

  virtual LocalTime Now() = 0;
  // MillisecondsOf(Now()): a key wait measures its time on every pass, and a
  // backend may count it without the calendar.
  virtual long long NowMilliseconds() { return MillisecondsOf(Now()); }
  // Waits count timer ticks (18.2 a second); 0 or below returns at once.
  virtual void WaitTicks(int count) = 0;
  virtual void Beep() = 0;
  // 7 on a terminal with colours (VGA colour), 1 on one without (monochrome).
  virtual int DetectAdapter() = 0;

  // Restores the terminal and ends the program; the line, when not empty, goes
  // to stderr after the terminal is restored.
  [[noreturn]] virtual void Exit(int status, std::string_view message = {}) = 0;
  // Restores the terminal and runs the program in place of this one. When the
  // exec fails: one line on stderr and exit status 1.
  [[noreturn]] virtual void Exec(const std::string& path) = 0;

  // The menu shell's job: hands the terminal to the command (its own process
  // group in the foreground, with a scrubbed environment), waits for it and
  // takes the terminal back, with what the command may have left changed in
  // the terminal reset. Returns its exit status (127 when it could not be
  // started, 128 + n when signal n ended it). When the status is not 0 and the
  // run has a failure line, the command's output stays on the terminal's
  // normal screen with that line under it until a key is pressed. Keys typed
  // while it ran are discarded.
  virtual int RunCommand(const CommandRun& run) = 0;

 protected:
  explicit Console(ConsoleOptions options = {}) : options_(options) {}
  // WaitForInput's work: each backend's way to sleep.
  virtual void SleepUntilInput(Wake wake, long limit_ms) = 0;

 private:
  ConsoleOptions options_;
};

inline std::optional<Key> Console::PollKey() {
  while (auto event = PollInput())
    if (!event->mouse) return event->key;
  return std::nullopt;
}

}  // namespace tarvo
