// The one place each program reads the keyboard: the clock runs while nobody
// types, keys typed ahead come one per wait in order, mouse events come as
// presses without a key, and F1 opens help. A wait only reads and
// decodes: whether the screen takes a function key is the field request's
// (FieldRequest::function_keys) or the caller's own question.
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

class KeyWait {
 public:
  virtual ~KeyWait() = default;
  virtual KeyPress Wait() = 0;
};

// The key wait of the menu changes editor. The double quote, the even function
// keys and scan codes of 128 and more never come out of it; F3, F5, F7 and F9
// do, for the screen to take or pass over. `help` runs on F1, after which the
// wait goes on for another key. `label_key` names the key whose label on the
// status line a click hit (none elsewhere): such a click is that key.
class MenuKeyWait : public KeyWait {
 public:
  using HelpHook = std::function<void()>;
  using LabelKey = std::function<std::optional<Key>(const MouseEvent& click)>;

  MenuKeyWait(AppContext& app, HelpHook help, LabelKey label_key = {})
      : app_(app), help_(std::move(help)), label_key_(std::move(label_key)) {}

  KeyPress Wait() override;

 private:
  AppContext& app_;
  HelpHook help_;
  LabelKey label_key_;
  PasteTyping paste_;
};

// The key wait of the program setup: every extended key below 128 is returned,
// no double-quote filter. F1 runs `help` (which itself does nothing while a
// Yes/No prompt is open) and the wait returns an empty key. A click on a
// key's label (`label_key`, as the menu editor's) is that key.
class SetupKeyWait : public KeyWait {
 public:
  using HelpHook = std::function<void()>;
  using LabelKey = MenuKeyWait::LabelKey;

  SetupKeyWait(AppContext& app, HelpHook help, LabelKey label_key = {})
      : app_(app), help_(std::move(help)), label_key_(std::move(label_key)) {}

  KeyPress Wait() override;
  // The wait of a window that is itself open: F1 is a key like any other.
  KeyPress WaitPlain();

 private:
  AppContext& app_;
  HelpHook help_;
  LabelKey label_key_;
  PasteTyping paste_;
};

// True when Shift, Ctrl or Alt is held or a key or click is waiting; it is
// read and dropped. A paste is no key press: it is dropped whole.
bool AnyKeyPressed(AppContext& app);

}  // namespace tarvo
