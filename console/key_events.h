#pragma once
// Function-key events, latched when they arrive and acted on at step boundaries.
//
// A press of F9 or F10 is remembered (once, however often it comes) and its handler
// runs at the next call of service(). A held key keeps its press until it is released;
// a key's own handler runs with that key held, so a press during the handler leads to
// exactly one more run after it. Presses of keys that are not armed are dropped.

#include <functional>

#include "platform/key_source.h"

namespace cadence {

enum class FunctionKey { F9 = 0, F10 = 1 };

class KeyEvents {
 public:
  using Handler = std::function<void()>;

  /// Installs the handler of a key and turns its events on.
  void arm(FunctionKey key, Handler handler);
  /// Turns every key off and forgets pending presses: every ending of a run does so first,
  /// so that no handler runs while it winds up.
  void disarmAll();
  bool armed(FunctionKey key) const;

  /// Hold and release nest; a press while held waits for the last release.
  void hold(FunctionKey key);
  void release(FunctionKey key);

  /// A function key arrived (from the keyboard or a signal).
  void press(FunctionKey key);

  /// The step boundary: pulls in waiting input, then runs the handler of every
  /// pending key that is armed and not held.
  void service() {
    if (source_) source_->pump();
    serviceLatched();
  }
  /// The step boundary right after a wait that pulled the input in itself: runs the
  /// handler of every pending key that is armed and not held.
  void serviceLatched() {
    if (slots_[0].pending || slots_[1].pending) runDue();
  }
  /// True when a press waits that service() would act on now.
  bool due() const;

  void setSource(KeySource* source) { source_ = source; }

 private:
  struct Slot {
    Handler handler;
    bool pending = false;
    int holds = 0;
  };
  Slot& slot(FunctionKey key) { return slots_[static_cast<int>(key)]; }
  const Slot& slot(FunctionKey key) const { return slots_[static_cast<int>(key)]; }
  bool dueKey(FunctionKey key) const;
  void runDue();

  Slot slots_[2];
  KeySource* source_ = nullptr;
};

/// Holds a key for the life of the object.
class KeyHold {
 public:
  KeyHold(KeyEvents& keys, FunctionKey key) : keys_(keys), key_(key) { keys_.hold(key_); }
  ~KeyHold() { keys_.release(key_); }
  KeyHold(const KeyHold&) = delete;
  KeyHold& operator=(const KeyHold&) = delete;

 private:
  KeyEvents& keys_;
  FunctionKey key_;
};

}  // namespace cadence
