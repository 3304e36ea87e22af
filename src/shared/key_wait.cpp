#include "shared/key_wait.h"

#include "shared/clock.h"

namespace tarvo {
namespace {

uint8_t UpperOf(uint8_t code) { return code >= 'a' && code <= 'z' ? static_cast<uint8_t>(code - 32) : code; }

KeyPress PressOf(Key key) {
  KeyPress press;
  press.raw = key;
  if (key.extended()) {
    press.pending = key.scan;
  } else {
    press.upper = UpperOf(key.code);
  }
  return press;
}

// Keeps the clock running until a key is there; sleeps between polls.
Key ReadKeyWithClock(AppContext& app) {
  for (;;) {
    UpdateClock(app);
    if (auto key = app.keyboard().ReadNoWait()) return *key;
    app.console().WaitForInput();
  }
}

bool IsFunctionKey(uint8_t scan_code) { return scan_code >= scan::kF1 && scan_code <= scan::kF10; }

}  // namespace

KeyPress MenuKeyWait::Wait() {
  for (;;) {
    const Key key = ReadKeyWithClock(app_);
    // No field may ever hold a double quote.
    if (!key.extended() && key.code == '"') continue;
    app_.keyboard().Clear();
    KeyPress press = PressOf(key);
    if (!key.extended()) return press;
    const uint8_t s = key.scan;
    if (s == scan::kF1) {
      if (help_) help_();
      continue;
    }
    if (s >= 128) continue;
    if (IsFunctionKey(s)) {
      if (s % 2 == 0) continue;
      press.accepted = accept_ ? accept_(s) : false;
    }
    return press;
  }
}

KeyPress SetupKeyWait::WaitPlain() {
  const Key key = ReadKeyWithClock(app_);
  app_.keyboard().Clear();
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
  return app.keyboard().ReadNoWait().has_value();
}

}  // namespace tarvo
