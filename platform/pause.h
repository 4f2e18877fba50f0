#pragma once

namespace cadence {

/// A wait of whole seconds that any key press ends early; an interface so tests
/// can run pauses on a fake clock.
class Pause {
 public:
  virtual ~Pause() = default;
  /// Waits for the given seconds or until a key is pressed. Function keys pressed
  /// meanwhile are latched in the key events, not acted on here.
  virtual void wait(double seconds) = 0;
};

}  // namespace cadence
