// The one place each program reads the keyboard: the clock runs while nobody
// types, keys typed ahead come one per wait in order, mouse events come as
// presses without a key, and F1 opens help. A wait only reads and
// decodes, and calls up into the program through its declared hooks alone
// (KeyWaitHooks): whether the screen takes a function key is the field
// request's (FieldRequest::function_keys) or the caller's own question.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/console.h"
#include "shared/app_context.h"

namespace tarvo {

// Where a paste at the terminal is typing: it types into the field it was
// pasted in as fast typing would, and nothing else.
struct PasteTyping {
  int paste = 0;  // the paste being typed; 0: none
  int row = 0, column = 0;
  bool left_field = false;  // its last key was Enter or Tab, which go on to the next field
  int refused = 0;  // the paste that met a place it may not type in: the rest of it is dropped
};

// One key as a wait hands it over, or a mouse event (raw empty, mouse set).
struct KeyPress {
  Key raw;            // the key as read (ordinary: code; extended: code 0 + scan)
  uint8_t upper = 0;  // an ordinary key with a-z upper-cased; 0 for an extended key
  std::optional<MouseEvent> mouse{};

  bool extended() const { return raw.extended(); }
  bool Is(uint8_t code) const { return !raw.extended() && raw.code == code; }
  bool IsExtended(uint8_t scan_code) const { return raw.extended() && raw.scan == scan_code; }
  // A wait that ended without a key the caller should act on (help was shown,
  // or the mouse: a caller that takes no clicks passes it over as nothing).
  bool empty() const { return raw.code == 0 && raw.scan == 0; }
  bool Clicked() const { return mouse && mouse->action == MouseAction::kClick; }
};

// What a wait may call while it waits, filled in by the program that owns it.
// These are the only calls that go from the wait up into a program: each runs
// the program's own code and comes back to the wait. An empty hook is not called.
struct KeyWaitHooks {
  // F1: shows the help of what the wait is for.
  std::function<void()> help{};
  // A click: the key whose label on the status line it hit, if any; the click is then that key.
  std::function<std::optional<Key>(const MouseEvent& click)> label_key{};
  // While no key waits: one step of the program's idle work; true while more is left.
  std::function<bool()> idle_step{};
};

// Which keys a program's wait never hands over, and what it does instead.
enum class KeyFilter {
  // The menu and script editors: the double quote, the even function keys and
  // scan codes of 128 and more are passed over, and so is F1 once its help has
  // shown; the wait goes on for another key. F3, F5, F7 and F9 come out, for
  // the screen to take or pass over.
  kMenuEditor,
  // The program setup: every extended key below 128 comes out, the double
  // quote too; a higher scan code, or F1 once its help has shown, ends the
  // wait with no key.
  kSetup,
};

// The one key wait of each program: the program's filter and its hooks.
class KeyWait {
 public:
  KeyWait(AppContext& app, KeyFilter filter, KeyWaitHooks hooks = {})
      : app_(app), filter_(filter), hooks_(std::move(hooks)) {}

  // A key for a field, a question or a list: F1 runs the help hook.
  KeyPress WaitForKey() { return Next(true); }
  // The wait of a window that is itself open: F1 is a key like any other.
  KeyPress WaitPlain() { return Next(false); }

 private:
  KeyPress Next(bool f1_opens_help);

  AppContext& app_;
  KeyFilter filter_;
  KeyWaitHooks hooks_;
  PasteTyping paste_;
};

// True when Shift, Ctrl or Alt is held or a key or click is waiting; it is
// read and dropped. A paste is no key press: it is dropped whole.
bool AnyKeyPressed(AppContext& app);

}  // namespace tarvo
