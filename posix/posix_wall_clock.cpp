/*
 * Takes seconds, milliseconds and zone offset from a single clock reading, so the three belong to
 * the same moment.
 */
#include "posix/posix_wall_clock.h"

#include <ctime>

namespace cadence {

LocalTime localTimeNow() {
  LocalTime now;
  timespec exact{};
  ::clock_gettime(CLOCK_REALTIME, &exact);
  const std::time_t seconds = exact.tv_sec;
  now.unixSeconds = static_cast<std::int64_t>(seconds);
  now.milliseconds = static_cast<int>(exact.tv_nsec / 1000000);
  std::tm local{};
  // When the conversion fails, the offset keeps its default.
  if (::localtime_r(&seconds, &local) != nullptr)
    now.utcOffsetSeconds = static_cast<int>(local.tm_gmtoff);
  return now;
}

}  // namespace cadence
