#include "posix/posix_wall_clock.h"

#include <ctime>

namespace cadence {

LocalTime localTimeNow() {
  LocalTime now;
  const std::time_t seconds = std::time(nullptr);
  now.unixSeconds = static_cast<std::int64_t>(seconds);
  std::tm local{};
  if (::localtime_r(&seconds, &local) != nullptr)
    now.utcOffsetSeconds = static_cast<int>(local.tm_gmtoff);
  return now;
}

}  // namespace cadence
