/*
 * Turns deadlines and timeouts in seconds into the forms that ppoll() and epoll_pwait() take, and
 * waits on them. pollUntil() and sleepUntil() hand waitMask() to ppoll(), which swaps the signal
 * mask in atomically with the wait. Both get their timeout from timeLeft(), where a null pointer
 * means no limit.
 */
#include "posix/posix_wait.h"

#include <cerrno>
#include <cmath>

#include "posix/posix_clock.h"
#include "posix/posix_signals.h"

namespace cadence {

namespace {

// A day: epoll_pwait() takes an int of milliseconds, and a longer wait simply goes round.
constexpr double kLongestWaitMilliseconds = 86'400'000.0;
constexpr double kNanosecondsPerSecond = 1e9;

}  // namespace

Deadline deadlineIn(double seconds) { return Deadline(monotonicClock(), seconds); }

const timespec* timeLeft(const Deadline& deadline, timespec& into) {
  const double left = deadline.left();
  if (std::isinf(left)) return nullptr;
  // Whole nanoseconds rounded up, so that a wait never ends before its deadline.
  double whole = 0;
  const double nanoseconds = std::ceil(std::modf(left, &whole) * kNanosecondsPerSecond);
  into.tv_sec = static_cast<time_t>(whole);
  into.tv_nsec = static_cast<long>(nanoseconds);
  // A fraction just under a second can round up to a full one: 0.9999999999 s gives 1000000000 ns,
  // which ppoll() refuses with EINVAL, so it is carried into tv_sec.
  if (nanoseconds >= kNanosecondsPerSecond) {
    ++into.tv_sec;
    into.tv_nsec = 0;
  }
  return &into;
}

int waitMilliseconds(double seconds) {
  // Written as a negated test so that NaN also gives -1.
  if (!(seconds >= 0) || std::isinf(seconds)) return -1;
  const double ms = std::ceil(seconds * 1000.0);
  return ms > kLongestWaitMilliseconds ? static_cast<int>(kLongestWaitMilliseconds)
                                       : static_cast<int>(ms);
}

int pollUntil(pollfd* fds, std::size_t count, const Deadline& deadline, bool resumeAfterSignal) {
  for (;;) {
    // Worked out afresh each round, so repeated signals cannot stretch the wait.
    timespec rest;
    const int ready =
        ::ppoll(fds, static_cast<nfds_t>(count), timeLeft(deadline, rest), waitMask());
    if (ready >= 0) return ready;
    if (errno != EINTR || !resumeAfterSignal) return -1;
    if (deadline.passed()) return 0;
  }
}

bool sleepUntil(const Deadline& deadline) {
  timespec rest;
  return !(::ppoll(nullptr, 0, timeLeft(deadline, rest), waitMask()) < 0 && errno == EINTR);
}

}  // namespace cadence
