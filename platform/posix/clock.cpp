/*
 * Gives steady-clock time as seconds in a double, either directly or passed through time_ together
 * with the continue count.
 */
#include "platform/posix/clock.h"

#include <chrono>

#include "platform/posix/signals.h"

namespace cadence {

namespace {

class MonotonicClock : public Clock {
 public:
  double now() override { return monotonicSeconds(); }
};

}  // namespace

// The steady clock's starting point is unspecified, so only differences between readings mean
// anything.
double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Clock& monotonicClock() {
  static MonotonicClock clock;
  return clock;
}

double PosixClock::now() {
  return time_.reading(monotonicSeconds(), continueCount(), continuePending);
}

}  // namespace cadence
