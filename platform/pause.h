#pragma once

namespace cadence {

/// A wait of whole seconds that a key pressed while it runs ends early; an interface so
/// tests can run pauses on a fake clock.
class Pause {
 public:
  virtual ~Pause() = default;
  /// Waits for the given seconds or until a key is pressed. Keys typed before the wait
  /// began do not end it. Function keys, before or meanwhile, are latched in the key
  /// events, not acted on here.
  virtual void wait(double seconds) = 0;
};

}  // namespace cadence
