#pragma once

#include <cstdint>

namespace cadence {

/// A moment of the wall clock with the local offset from UTC that held then.
struct LocalTime {
  std::int64_t unixSeconds = 0;  ///< seconds since 1970-01-01T00:00:00Z
  int utcOffsetSeconds = 0;      ///< local time minus UTC (+3600 for UTC+01:00)
  int milliseconds = 0;          ///< within the second, 0 to 999
};

/// The wall clock and the local time zone, read when a run starts; an interface so tests
/// can start runs at a fixed time.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual LocalTime now() = 0;
};

}  // namespace cadence
