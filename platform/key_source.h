#pragma once

namespace cadence {

/// Where key presses come from (the terminal, or a script in tests).
class KeySource {
 public:
  virtual ~KeySource() = default;
  /// Moves input that has arrived into the key events without waiting.
  virtual void pump() = 0;
};

}  // namespace cadence
