#pragma once

#include "platform/tone.h"

namespace cadence {

/// The failure tone as the terminal bell. Frequency and length are the terminal's own;
/// output that is not a terminal gets no bell byte.
class PosixTone : public Tone {
 public:
  explicit PosixTone(int output = 1);
  void sound(float hertz, float ticks) override;

 private:
  int output_;
  bool terminal_;
};

}  // namespace cadence
