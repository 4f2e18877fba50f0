#pragma once

#include "platform/tone.h"

namespace cadence {

class PosixTerminal;

/// The failure tone as the terminal bell. Frequency and length are the terminal's own;
/// output that is not a terminal gets no bell byte.
class PosixTone : public Tone {
 public:
  /// Rings the terminal's bell, whose writes never hang on a stalled terminal.
  explicit PosixTone(PosixTerminal& terminal) : terminal_(terminal) {}
  void sound(float hertz, float ticks) override;

 private:
  PosixTerminal& terminal_;
};

}  // namespace cadence
