#pragma once
// A point in time on a clock that a wait runs to: a wait cut short (by a key, a signal or
// input that is not yet enough) goes on with the time that is left.

#include <cmath>
#include <limits>

#include "platform/clock.h"

namespace cadence {

class Deadline {
 public:
  /// What left() gives for a deadline without a limit.
  static constexpr double kNoLimit = std::numeric_limits<double>::infinity();

  /// `seconds` after the clock's reading now. A negative number means no limit, and so
  /// does one too large to matter (about 30 years) or one that is not finite.
  Deadline(Clock& clock, double seconds) : clock_(&clock) {
    if (seconds >= 0 && seconds <= kLongest) end_ = clock.now() + seconds;
  }

  /// True once the clock reached the deadline; never for one without a limit.
  bool passed() const { return left() <= 0; }
  /// Seconds left: 0 once the deadline passed, kNoLimit when there is no limit.
  double left() const {
    if (std::isinf(end_)) return kNoLimit;
    const double rest = end_ - clock_->now();
    return rest > 0 ? rest : 0;
  }

 private:
  static constexpr double kLongest = 1e9;

  Clock* clock_;
  double end_ = kNoLimit;
};

}  // namespace cadence
