#include "shared/key_wait.h"

#include "platform/ascii.h"
#include "platform/keys.h"
#include "shared/clock.h"

namespace tarvo {
namespace {

KeyPress PressOf(const InputEvent& event) {
  KeyPress press;
  press.mouse = event.mouse;
  if (event.mouse) return press;
  const Key key = event.key;
  press.raw = key;
  if (!key.extended()) press.upper = UpperAscii(key.code);
  return press;
}

// A pasted key types only into a field being edited (never into a question, a
// window or a choice list), and only into the field the paste began in, or
// the next one after a pasted Enter or Tab: where typing fast would leave a
// full field, the paste stops.
bool PasteMayType(AppContext& app, PasteTyping& paste, int paste_number, Key key) {
  const FieldCursor& field = app.field_cursor;
  bool types = field.active;
  if (types && paste.paste == paste_number && !paste.left_field) {
    types = field.row == paste.row && (field.column == paste.column || field.column == paste.column + 1);
  }
  if (!types) {
    paste = PasteTyping{};
    return false;
  }
  paste = PasteTyping{paste_number, field.row, field.column, !key.extended() && (key.code == keys::kEnter || key.code == keys::kTab)};
  return true;
}

// Keeps the clock running until a key or a mouse event is there; sleeps
// between polls. Keys typed ahead are kept and come one per wait, in order,
// as if typed slowly (the screens that must not take a key typed before they
// appeared clear the keyboard when they open). A pasted key that may not type
// where the paste is (see PasteMayType) is dropped with the rest of its paste.
// The menu editor passes drop_quotes: no field may ever hold a double quote,
// so one is passed over before anything else.
InputEvent ReadInputWithClock(AppContext& app, PasteTyping& paste, const std::function<bool()>& idle_step,
                              bool drop_quotes) {
  Keyboard& keyboard = app.keyboard();
  for (;;) {
    // The clock is brought up to date before every sleep; a key already
    // waiting is taken without drawing it first (it is drawn at the next wait),
    // so a burst is shown in one update.
    if (auto event = keyboard.ReadInputNoWait()) {
      if (drop_quotes && !event->mouse && event->key == Plain('"')) continue;
      if (event->mouse || event->paste == 0) {
        paste = PasteTyping{};
        return *event;
      }
      if (event->paste == paste.refused) continue;
      if (PasteMayType(app, paste, event->paste, event->key)) return *event;
      paste.refused = event->paste;
      continue;
    }
    const Wake wake = UpdateClock(app);
    // While work is left for idle moments, the keyboard is looked at again after each step instead of slept on.
    if (idle_step && idle_step()) {
      app.console().CheckInput();
      continue;
    }
    app.console().WaitForInput(wake);
  }
}

bool IsFunctionKey(uint8_t scan_code) { return scan_code >= scan::kF1 && scan_code <= scan::kF10; }

}  // namespace

KeyPress KeyWait::Next(bool f1_opens_help) {
  const bool menu = filter_ == KeyFilter::kMenuEditor;
  for (;;) {
    InputEvent event = ReadInputWithClock(app_, paste_, hooks_.idle_step, menu);
    if (event.mouse && event.mouse->action == MouseAction::kClick && hooks_.label_key) {
      if (auto key = hooks_.label_key(*event.mouse)) event = InputEvent{*key};
    }
    if (event.mouse || !event.key.extended()) return PressOf(event);
    const uint8_t s = event.key.scan;
    const bool help = f1_opens_help && s == scan::kF1;
    if (help && hooks_.help) hooks_.help();
    const bool passed_over = help || s >= 128 || (menu && IsFunctionKey(s) && s % 2 == 0);
    if (!passed_over) return PressOf(event);
    if (!menu) return KeyPress{};
  }
}

bool AnyKeyPressed(AppContext& app) {
  Console& console = app.console();
  if (console.ShiftDown() || console.CtrlDown() || console.AltDown()) return true;
  Keyboard& keyboard = app.keyboard();
  if (!keyboard.ReadInputNoWait()) return false;
  if (keyboard.LastKeyPaste() == 0) return true;
  keyboard.ClearKeyboard();
  return false;
}

}  // namespace tarvo
