#include "shared/key_wait.h"

#include "platform/ascii.h"
#include "platform/keys.h"
#include "shared/clock.h"

namespace tarvo {
namespace {

KeyPress PressOf(Key key) {
  KeyPress press;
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

// Keeps the clock running until a key is there; sleeps between polls. Keys
// typed ahead are dropped once the key is taken: each wait yields one key.
// The rest of a paste is not typed ahead: it goes on typing.
// The menu editor passes drop_quotes: no field may ever hold a double quote,
// so one is passed over before anything else.
Key ReadKeyWithClock(AppContext& app, PasteTyping& paste, bool drop_quotes) {
  Keyboard& keyboard = app.keyboard();
  for (;;) {
    // The clock is brought up to date before every sleep; a key already
    // waiting is taken without drawing it first (it is drawn at the next wait).
    if (auto key = keyboard.ReadNoWait()) {
      if (drop_quotes && *key == Plain('"')) continue;
      const int paste_number = keyboard.LastKeyPaste();
      if (paste_number == 0) {
        paste = PasteTyping{};
        keyboard.ClearKeyboard();
        return *key;
      }
      if (PasteMayType(app, paste, paste_number, *key)) {
        keyboard.ClearKeyboardKeepingPaste();
        return *key;
      }
      keyboard.ClearKeyboard();
      continue;
    }
    UpdateClock(app);
    app.console().WaitForInput();
  }
}

bool IsFunctionKey(uint8_t scan_code) { return scan_code >= scan::kF1 && scan_code <= scan::kF10; }

}  // namespace

KeyPress MenuKeyWait::Wait() {
  for (;;) {
    const Key key = ReadKeyWithClock(app_, paste_, true);
    KeyPress press = PressOf(key);
    if (!key.extended()) return press;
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
  const Key key = ReadKeyWithClock(app_, paste_, false);
  if (key.extended() && key.scan >= 128) return KeyPress{};
  return PressOf(key);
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
  if (!keyboard.ReadNoWait()) return false;
  if (keyboard.LastKeyPaste() == 0) return true;
  keyboard.ClearKeyboard();
  return false;
}

}  // namespace tarvo
