#pragma once

#include "platform/local_time.h"

namespace cadence {

/// The wall clock and the local time zone, read when a run starts; an interface so tests
/// can start runs at a fixed time.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual LocalTime now() = 0;
};

}  // namespace cadence
