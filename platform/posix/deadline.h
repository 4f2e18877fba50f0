#pragma once
// The one way the platform layer waits: a deadline on the monotonic clock and a poll
// that runs to it, so a wait cut short by a signal goes on with the time that is left.
// The polls let the handled signals in (see signals.h), so a signal that is
// pending when a wait starts ends it at once.

#include <poll.h>
#include <time.h>

#include <cstddef>

namespace cadence {

class Deadline {
 public:
  /// A deadline `seconds` from now; a negative number means no limit.
  explicit Deadline(double seconds);

  bool unlimited() const { return unlimited_; }
  bool passed() const;
  /// The time left, for ppoll(); nullptr when there is no limit.
  const timespec* left(timespec& into) const;

 private:
  bool unlimited_ = false;
  long long end_ = 0;  // nanoseconds on the monotonic clock
};

/// Polls the descriptors until one is ready or the deadline passes (result 0). A signal
/// makes it return -1 with errno EINTR unless `resumeAfterSignal`, when it polls on for
/// the time left. Other failures return -1 with their errno.
int pollUntil(pollfd* fds, std::size_t count, const Deadline& deadline, bool resumeAfterSignal);

/// Sleeps until the deadline; false when a signal ended the sleep early.
bool sleepUntil(const Deadline& deadline);

}  // namespace cadence
