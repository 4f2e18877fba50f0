#pragma once
// The clock of the sampling windows: seconds on the monotonic clock with the time the
// process spent stopped (Ctrl-Z, or SIGSTOP from outside) left out, so that a window
// that spans a stop goes on where it stopped instead of counting the stop as sampling.
//
// The signal handler counts the SIGCONTs it sees. A reading that finds the count moved
// since the previous reading continues from the previous reading: everything between
// the two is dropped. SIGCONT is let in only inside the platform's waits, so after a
// stop outside a wait (a SIGSTOP that lands between two waits) it may still be pending;
// a reading that comes a long while after the previous one asks for that too.

#include <cstdint>
#include <limits>

#include "platform/clock.h"

namespace cadence {

/// Seconds on the system's monotonic clock, the time that passed stops and all: the one
/// place the program reads it. Never decreases; the system time is never read or set.
double monotonicSeconds();

/// The monotonic clock as a Clock, for the deadlines of the adapters' own waits.
Clock& monotonicClock();

/// The arithmetic of leaving stops out, apart from the system calls so a test can
/// play it through.
class StopFreeTime {
 public:
  /// Gaps between readings shorter than this never ask whether a continue is pending,
  /// so the readings inside a window cost no system call.
  static constexpr double kLongGap = 0.05;

  /// How many stops the readings have left out so far.
  std::uint64_t stops() const { return stops_; }

  /// `raw` is monotonic seconds, `continues` the handler's count of SIGCONTs;
  /// `continuePending` tells whether a SIGCONT waits to be let in.
  template <class Pending>
  double reading(double raw, long continues, Pending continuePending) {
    // Inside a window the count has not moved and the gap is short: nothing to look at.
    // (Before the first reading last_ is minus infinity, so the gap is never short.)
    if (continues != seen_ || raw - last_ > kLongGap) [[unlikely]]
      notice(raw, continues, continuePending);
    last_ = raw;
    // Rounding in the subtraction must not take a reading below the one before.
    if (raw - lost_ > shown_) shown_ = raw - lost_;
    return shown_;
  }

 private:
  /// The first reading, or one after a stop: where the readings go on from.
  template <class Pending>
  void notice(double raw, long continues, Pending continuePending) {
    bool stopped = false;
    if (!started_) {
      started_ = true;
      seen_ = continues;
      shown_ = raw;
    } else if (continues > seen_) {
      stopped = true;
      seen_ = continues;
    } else if (continues == seen_ && continuePending()) {
      // Counted now; the handler's count catches up when the signal is let in.
      stopped = true;
      seen_ = continues + 1;
    }
    if (stopped) {
      lost_ = raw - shown_;  // on from the previous reading
      ++stops_;
    }
  }

  bool started_ = false;
  long seen_ = 0;  // the count of continues already accounted for
  double last_ = -std::numeric_limits<double>::infinity();  // raw time of the previous reading
  double lost_ = 0;                                         // the time left out so far
  double shown_ = 0;                                        // the previous reading returned
  std::uint64_t stops_ = 0;                                 // the stops left out so far
};

/// The window clock: monotonicSeconds() with the stops left out.
class PosixClock final : public Clock {
 public:
  /// Never decreases.
  double now() override;
  /// The same with the count of stops left out, for the window's loop.
  Reading read() override;

 private:
  StopFreeTime time_;
};

}  // namespace cadence
