#pragma once

#include <cstdint>

namespace cadence {

/// Monotonic seconds; an interface so tests can run windows on a fake clock.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Seconds since an arbitrary fixed point; never decreases.
  virtual double now() = 0;

  /// A reading, and how many stops of the process the readings have left out so far.
  struct Reading {
    double seconds;
    std::uint64_t stops;
  };
  /// now(), with the count of stops. A reading whose count has moved since the reading
  /// before it took the time between the two out, stop and all: whatever ran across it
  /// was not timed. A clock that leaves nothing out keeps the count at 0.
  virtual Reading read() { return {now(), 0}; }
};

}  // namespace cadence
