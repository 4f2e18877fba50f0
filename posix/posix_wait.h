#pragma once
// How the adapters wait: to a Deadline on the monotonic clock, in a poll that lets the
// handled signals in (see posix_signals.h), so a signal that is pending when a wait starts ends
// it at once and a wait cut short by a signal can go on with the time that is left.
//
// These waits run on the raw monotonic clock, not on the window clock that leaves out the
// time the process was stopped (PosixClock). What they bound goes on while the process is
// stopped: a reader of the terminal that takes nothing, a line that does not drain,
// another program that holds a lock. Nor does a wait of a few milliseconds need the
// window clock's arithmetic, which drops all the time since its previous reading and
// shares its state with the window's readings.

#include <poll.h>
#include <time.h>

#include <cstddef>

#include "platform/deadline.h"

namespace cadence {

/// A deadline `seconds` from now on the monotonic clock; a negative number means no limit.
Deadline deadlineIn(double seconds);

/// The time left to a deadline as the timeout of ppoll(); nullptr when there is no limit.
const timespec* timeLeft(const Deadline& deadline, timespec& into);

/// A timeout in seconds as the milliseconds of epoll_pwait(), rounded up so that a wait
/// never ends before its time; -1 (no limit) for a negative or infinite one.
int waitMilliseconds(double seconds);

/// Polls the descriptors until one is ready or the deadline passes (result 0). A signal
/// makes it return -1 with errno EINTR unless `resumeAfterSignal`, when it polls on for
/// the time left. Other failures return -1 with their errno.
int pollUntil(pollfd* fds, std::size_t count, const Deadline& deadline, bool resumeAfterSignal);

/// Sleeps until the deadline; false when a signal ended the sleep early.
bool sleepUntil(const Deadline& deadline);

}  // namespace cadence
