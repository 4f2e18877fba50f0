#pragma once

namespace cadence {

/// The speaker; an interface so tests can see that the failure tone sounded.
class Tone {
 public:
  virtual ~Tone() = default;
  /// Sounds a tone of the given frequency for a duration in ticks of the 18.2 Hz clock.
  virtual void sound(float hertz, float ticks) = 0;
};

}  // namespace cadence
