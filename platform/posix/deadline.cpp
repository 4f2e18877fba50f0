/*
 * Fixes the end of a wait once, on the steady clock, and gives ppoll() whatever is left at each
 * call, so repeated interruptions do not lengthen the wait.
 */
#include "platform/posix/deadline.h"

#include <cerrno>
#include <chrono>
#include <cmath>

#include "platform/posix/signals.h"

namespace cadence {

namespace {

long long monotonicNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr long long kNanos = 1'000'000'000LL;
// About 30 years: longer waits are treated as having no limit.
constexpr double kLongest = 1e9;

}  // namespace

Deadline::Deadline(double seconds) {
  // NaN and infinity end up unlimited too. The upper bound also keeps the cast below in range: 1e9
  // seconds is 1e18 nanoseconds, and a long long holds about 9.2e18.
  if (seconds < 0 || !std::isfinite(seconds) || seconds > kLongest) {
    unlimited_ = true;
    return;
  }
  end_ = monotonicNow() + static_cast<long long>(seconds * static_cast<double>(kNanos));
}

bool Deadline::passed() const { return !unlimited_ && monotonicNow() >= end_; }

const timespec* Deadline::left(timespec& into) const {
  if (unlimited_) return nullptr;
  long long rest = end_ - monotonicNow();
  // ppoll() fails with EINVAL on a negative time; zero makes it look once and return.
  if (rest < 0) rest = 0;
  into.tv_sec = static_cast<time_t>(rest / kNanos);
  into.tv_nsec = static_cast<long>(rest % kNanos);
  return &into;
}

int pollUntil(pollfd* fds, std::size_t count, const Deadline& deadline, bool resumeAfterSignal) {
  for (;;) {
    timespec rest;
    const int ready = ::ppoll(fds, static_cast<nfds_t>(count), deadline.left(rest), waitMask());
    if (ready >= 0) return ready;
    if (errno != EINTR || !resumeAfterSignal) return -1;
    if (deadline.passed()) return 0;
  }
}

bool sleepUntil(const Deadline& deadline) {
  timespec rest;
  return !(::ppoll(nullptr, 0, deadline.left(rest), waitMask()) < 0 && errno == EINTR);
}

}  // namespace cadence
