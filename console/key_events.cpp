/*
 * Latches function-key presses in one slot per key and runs their handlers from runDue(). The
 * latch is a flag, so repeated presses give one run, and due() is asked again on each pass, so a
 * handler that disarms the keys ends the loop.
 */
#include "console/key_events.h"

namespace cadence {

void KeyEvents::arm(FunctionKey key, Handler handler) { slot(key).handler = std::move(handler); }

void KeyEvents::disarmAll() {
  for (Slot& s : slots_) {
    s.handler = nullptr;
    s.pending = false;
  }
}

bool KeyEvents::armed(FunctionKey key) const { return static_cast<bool>(slot(key).handler); }

void KeyEvents::hold(FunctionKey key) { ++slot(key).holds; }

void KeyEvents::release(FunctionKey key) {
  Slot& s = slot(key);
  if (s.holds > 0) --s.holds;
}

void KeyEvents::press(FunctionKey key) {
  Slot& s = slot(key);
  if (s.handler) s.pending = true;
}

bool KeyEvents::dueKey(FunctionKey key) const {
  const Slot& s = slot(key);
  return s.pending && s.holds == 0 && s.handler;
}

bool KeyEvents::due() const { return dueKey(FunctionKey::F10) || dueKey(FunctionKey::F9); }

void KeyEvents::runDue() {
  // F10 first: a cancel outranks a configuration write that waits beside it.
  while (due()) {
    FunctionKey key = dueKey(FunctionKey::F10) ? FunctionKey::F10 : FunctionKey::F9;
    Slot& s = slot(key);
    s.pending = false;
    Handler handler = s.handler;  // a copy: the handler may re-arm keys
    // A service() call inside the handler can run the other key's handler but cannot re-enter this
    // one.
    KeyHold held(*this, key);
    handler();
  }
}

}  // namespace cadence
