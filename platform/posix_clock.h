#pragma once

#include "platform/clock.h"

namespace cadence {

/// Seconds on the monotonic clock; the system time is never read or set.
class PosixClock : public Clock {
 public:
  double now() override;
};

}  // namespace cadence
