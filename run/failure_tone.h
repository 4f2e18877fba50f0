#pragma once
// The tone that comes with every failure notice: 3000 Hz for 10 ticks of the system clock.

#include "platform/tone.h"
#include "state/run.h"

namespace cadence {

inline constexpr float kFailureToneHz = 3000;
inline constexpr float kFailureToneTicks = 10;

inline void soundFailureTone(Run& run) {
  run.services.tone.sound(kFailureToneHz, kFailureToneTicks);
}

}  // namespace cadence
