#pragma once
// A moment of the wall clock with the local offset from UTC that held then, and its
// ISO 8601 text. Plain values: the reading of the system clock lives in the POSIX
// adapter (platform/posix/wall_clock.h).

#include <cstdint>
#include <string>

namespace cadence {

struct LocalTime {
  std::int64_t unixSeconds = 0;  ///< seconds since 1970-01-01T00:00:00Z
  int utcOffsetSeconds = 0;      ///< local time minus UTC (+3600 for UTC+01:00)
};

/// "2026-12-24T06:10:51+01:00": the local date and time, then the offset in hours and
/// minutes ("+00:00" for UTC). An offset that is not whole minutes (old local mean times)
/// is cut to whole minutes first, so the time and the offset always agree.
std::string iso8601(const LocalTime& time);

}  // namespace cadence
