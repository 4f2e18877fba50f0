#pragma once
// The ISO 8601 text of a wall-clock moment. Plain text from plain values: the reading of
// the system clock lives in the POSIX adapter.

#include <string>

#include "platform/wall_clock.h"

namespace cadence {

/// "2026-12-24T06:10:51+01:00": the local date and time, then the offset in hours and
/// minutes ("+00:00" for UTC). An offset that is not whole minutes (old local mean times)
/// is cut to whole minutes first, so the time and the offset always agree.
std::string iso8601(const LocalTime& time);

/// The same with the milliseconds after the seconds: "2026-12-24T06:10:51.123+01:00".
std::string iso8601Milliseconds(const LocalTime& time);

}  // namespace cadence
