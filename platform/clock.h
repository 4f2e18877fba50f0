#pragma once

namespace cadence {

/// Monotonic seconds; an interface so tests can run windows on a fake clock.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Seconds since an arbitrary fixed point; never decreases.
  virtual double now() = 0;
};

}  // namespace cadence
