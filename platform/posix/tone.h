#pragma once

#include <functional>

#include "platform/tone.h"

namespace cadence {

/// The failure tone as the terminal bell. Frequency and length are the terminal's own;
/// output that is not a terminal gets no bell byte.
class PosixTone : public Tone {
 public:
  explicit PosixTone(int output = 1);
  /// Rings with `bell` (the console's, whose writes never hang on a stalled terminal).
  explicit PosixTone(std::function<void()> bell) : bell_(std::move(bell)) {}
  void sound(float hertz, float ticks) override;

 private:
  int output_ = -1;
  bool terminal_ = false;
  std::function<void()> bell_;
};

}  // namespace cadence
