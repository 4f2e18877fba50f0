#pragma once
// The module's think time before each reply. Header-only and free of system calls, so the tests
// can draw from it directly instead of timing replies on the real clock.

#include <cstdint>

namespace n7sim {

/// Think times drawn uniformly from [turnaround - jitter, turnaround + jitter] in whole
/// nanoseconds, with draws below zero taken as zero. Clamping moves only draws that lie below
/// the turnaround, so the median think time stays the turnaround whatever the jitter. The draws
/// come from a fixed generator (splitmix64) on the given seed, so one seed gives one sequence on
/// every machine and build.
class ThinkTime {
 public:
  ThinkTime(std::int64_t turnaroundNs, std::int64_t jitterNs, std::uint64_t seed)
      : turnaroundNs_(turnaroundNs), jitterNs_(jitterNs), state_(seed) {}

  /// The think time before the next reply, in nanoseconds. Without jitter it is the turnaround,
  /// and nothing is drawn.
  std::int64_t nextNs() {
    if (jitterNs_ <= 0) return turnaroundNs_;
    // 53 random bits as a fraction in [0, 1), spread over the 2 * jitter + 1 whole nanoseconds
    // of the range (at most 1.2e14 of them, well inside a double's exact integers).
    const double fraction = static_cast<double>(nextBits() >> 11) * 0x1p-53;
    const double span = static_cast<double>(2 * jitterNs_ + 1);
    const auto offset = static_cast<std::int64_t>(fraction * span);
    const std::int64_t ns = turnaroundNs_ - jitterNs_ + offset;
    return ns > 0 ? ns : 0;
  }

  /// True when every think time is zero, so a reply needs no clock reading.
  bool alwaysZero() const { return turnaroundNs_ + jitterNs_ <= 0; }

 private:
  std::uint64_t nextBits() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

  std::int64_t turnaroundNs_;
  std::int64_t jitterNs_;
  std::uint64_t state_;
};

}  // namespace n7sim
