#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace n7sim {

/// Now on the monotonic clock, in nanoseconds.
inline std::int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

/// The time `characters` take on an 8N1 line: a start bit, 8 data bits and a stop bit each.
inline std::int64_t lineTimeNs(std::size_t characters, unsigned baud) {
  return static_cast<std::int64_t>(characters) * 10'000'000'000 / static_cast<std::int64_t>(baud);
}

/// A non-negative duration in nanoseconds as a timespec.
inline timespec toTimespec(std::int64_t ns) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return ts;
}

}  // namespace n7sim
