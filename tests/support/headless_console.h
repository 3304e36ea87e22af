// The console for tests: keys come from a script, time from a virtual clock,
// and the grid, the cursor, beeps, exits and execs are open to assertions.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/input_queue.h"

namespace tarvo {

// Thrown by Exit and Exec, which never return.
struct ProgramEnded {
  int status = 0;
  std::string exec_path;  // empty for a plain exit
  std::string message;
};

// Thrown when the program waits for a key that the script does not have.
struct ScriptExhausted {};

class HeadlessConsole : public Console {
 public:
  explicit HeadlessConsole(LocalTime start = {1990, 1, 5, 9, 5, 30, 0}, int adapter_kind = 7,
                           ConsoleOptions options = {});

  // --- The script: what the user does, in order. Each key arrives on its own,
  // when the program waits for input, as a person types.
  void Type(std::string_view cp437_keys);
  void Press(Key key);
  void PressExtended(uint8_t scan_code) { Press(Extended(scan_code)); }
  // Keys that arrive together, faster than the program reads them.
  void TypeAhead(std::vector<Key> keys);
  // Text pasted at the terminal: its characters arrive together, as a paste.
  void Paste(std::string_view cp437_text);
  // A click of the left button on a cell (row and column from 1), or a turn of the wheel there.
  void Click(int row, int column) { Mouse({MouseAction::kClick, row, column}); }
  void Mouse(MouseEvent event);
  // Keys and mouse events that arrive together.
  void Burst(std::vector<InputEvent> events);
  // The user does nothing for a while; the program sees every clock second
  // pass (for a screen reader it sleeps through, as the terminal console does).
  void Pause(double seconds);
  // Runs when the script reaches this point (for example to change a file).
  void Then(std::function<void()> action);
  bool ScriptDone() const { return script_.empty() && available_.empty(); }

  // --- What the program did.
  int beeps = 0;
  int presents = 0;
  bool screen_started = false;
  struct Command {
    std::string command, directory;
    std::string failure_line;  // what stayed under the output of the failed command
    std::string own_shell;     // the children's SHELL, when set
    int status = 0;
  };
  std::vector<Command> commands;
  std::function<int(const Command&)> command_handler;  // default: exit status 0

  void SetTime(LocalTime time);
  void SetAdapterKind(int kind) { adapter_kind_ = kind; }

  // --- Console.
  TextScreen& Screen() override { return screen_; }
  void StartScreen() override { screen_started = true; }
  void Present() override { ++presents; }
  std::optional<InputEvent> PollInput() override { return available_.Next(); }
  void DropTypeAhead() override { available_.Drop(false); }
  LocalTime Now() override;
  void WaitTicks(int count) override;
  void Beep() override { ++beeps; }
  int DetectAdapter() override { return adapter_kind_; }
  [[noreturn]] void Exit(int status, std::string_view message = {}) override;
  [[noreturn]] void Exec(const std::string& path) override;
  int RunCommand(const CommandRun& run) override;
  // How often typed input was discarded, down to the terminal's.
  int input_discards = 0;
  void DiscardTypedInput() override {
    ++input_discards;
    DropTypeAhead();
  }

 private:
  void SleepUntilInput(Wake wake, long limit_ms) override;

  struct Event {
    enum Kind { kInput, kPause, kAction } kind;
    std::vector<InputEvent> input;
    std::chrono::milliseconds pause{0};
    std::function<void()> action;
  };
  void Advance(std::chrono::milliseconds amount) { now_ += amount; }

  TextScreen screen_;
  std::deque<Event> script_;
  InputQueue available_;
  int pastes_ = 0;
  std::chrono::sys_time<std::chrono::milliseconds> now_;
  int adapter_kind_;
};

}  // namespace tarvo
