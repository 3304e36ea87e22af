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
InputEvent ReadInputWithClock(AppContext& app, PasteTyping& paste, bool drop_quotes) {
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
    if (app.idle_work && app.idle_work()) {
      app.console().CheckInput();
      continue;
    }
    app.console().WaitForInput(wake);
  }
}

bool IsFunctionKey(uint8_t scan_code) { return scan_code >= scan::kF1 && scan_code <= scan::kF10; }

// A click on a key's label on the screen's line of keys is that key.
void TakeLabelClick(InputEvent& event, const MenuKeyWait::LabelKey& label_key) {
  if (!event.mouse || event.mouse->action != MouseAction::kClick || !label_key) return;
  if (auto key = label_key(*event.mouse)) event = InputEvent{*key};
}

}  // namespace

KeyPress MenuKeyWait::Wait() {
  for (;;) {
    InputEvent event = ReadInputWithClock(app_, paste_, true);
    TakeLabelClick(event, label_key_);
    const KeyPress press = PressOf(event);
    const Key key = event.key;
    if (event.mouse || !key.extended()) return press;
    const uint8_t s = key.scan;
    if (s == scan::kF1) {
      if (help_) help_();
      continue;
    }
    if (s >= 128) continue;
    if (IsFunctionKey(s) && s % 2 == 0) continue;
    return press;
  }
}

KeyPress SetupKeyWait::WaitPlain() {
  InputEvent event = ReadInputWithClock(app_, paste_, false);
  TakeLabelClick(event, label_key_);
  if (!event.mouse && event.key.extended() && event.key.scan >= 128) return KeyPress{};
  return PressOf(event);
}

KeyPress SetupKeyWait::Wait() {
  KeyPress press = WaitPlain();
  if (press.IsExtended(scan::kF1)) {
    if (help_) help_();
    return KeyPress{};
  }
  return press;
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
