/*
 * Turns CLOCK_MONOTONIC into seconds, raw for plain deadlines, or passed through the stop
 * arithmetic for the window clock.
 */
#include "posix/posix_clock.h"

#include <time.h>

#include "posix/posix_signals.h"

namespace cadence {

namespace {

class MonotonicClock : public Clock {
 public:
  double now() override { return monotonicSeconds(); }
};

}  // namespace

double monotonicSeconds() {
  // The clock and the arithmetic of std::chrono::steady_clock, without its call.
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  constexpr long long kNanoseconds = 1000000000;
  // Summed as integers, so rounding starts only at the conversion: 2 s and 500000000 ns give
  // 2500000000, then 2.5.
  return static_cast<double>(static_cast<long long>(t.tv_sec) * kNanoseconds + t.tv_nsec) /
         static_cast<double>(kNanoseconds);
}

Clock& monotonicClock() {
  static MonotonicClock clock;
  return clock;
}

double PosixClock::now() { return read().seconds; }

Clock::Reading PosixClock::read() {
  // Must run before stops(), since this call may itself count a stop.
  const double seconds = time_.reading(monotonicSeconds(), continueCount(), continuePending);
  return {seconds, time_.stops()};
}

}  // namespace cadence
