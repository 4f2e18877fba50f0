#include "platform/posix/clock.h"

#include <chrono>

#include "platform/posix/signals.h"

namespace cadence {

double PosixClock::now() {
  const double raw =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  return time_.reading(raw, continueCount(), continuePending);
}

}  // namespace cadence
