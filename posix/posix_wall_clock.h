#pragma once
// The wall clock and the local time zone of this machine, read once when a run starts
// (the run's start time in the results table).

#include "formats/local_time.h"
#include "platform/wall_clock.h"

namespace cadence {

/// Now, with the offset from UTC that the local time zone (TZ) gives for this moment.
LocalTime localTimeNow();

class PosixWallClock : public WallClock {
 public:
  LocalTime now() override { return localTimeNow(); }
};

}  // namespace cadence
