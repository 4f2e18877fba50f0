#pragma once
// Exchange times of one sampling window in a fixed log-linear histogram: every power of
// two is cut into 128 equal sub-buckets, so a quantile read back is within 1/256 of the
// true value, whatever the window's length or rate. The storage is a member array and
// recording is a few instructions without a branch that can miss, because it runs once
// per exchange inside the window loop.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "state/window_record.h"

namespace cadence {

/// Sub-buckets per power of two, as bits: 2^7 = 128, a bucket at most 1/128 of its value wide.
inline constexpr unsigned kLatencySubBits = 7;
inline constexpr std::uint64_t kLatencySubBuckets = std::uint64_t{1} << kLatencySubBits;

/// The bucket of a time in nanoseconds. Below 2^8 ns it is the time itself; above, the
/// power of two (from the leading zeros) picks a run of 128 buckets and the 7 bits below
/// the leading one pick the bucket in it.
constexpr std::size_t latencyBucketOf(std::uint64_t ns) {
  const unsigned shift = 56u - static_cast<unsigned>(std::countl_zero(ns | 0xFF));
  return static_cast<std::size_t>((std::uint64_t{shift} << kLatencySubBits) + (ns >> shift));
}

/// The smallest time that falls into `bucket`.
constexpr std::uint64_t latencyBucketStart(std::size_t bucket) {
  const std::uint64_t b = bucket;
  if (b < 2 * kLatencySubBuckets) return b;
  const unsigned shift = static_cast<unsigned>(b >> kLatencySubBits) - 1;
  return (kLatencySubBuckets + (b & (kLatencySubBuckets - 1))) << shift;
}

/// How many times fall into `bucket`: 1 below 2^8 ns, doubling with each power of two.
constexpr std::uint64_t latencyBucketWidth(std::size_t bucket) {
  const std::uint64_t b = bucket;
  return b < 2 * kLatencySubBuckets ? 1 : std::uint64_t{1} << ((b >> kLatencySubBits) - 1);
}

class LatencyHistogram {
 public:
  /// Times up to this (2^37 ns, about 137 s) get their own bucket; longer ones share the top
  /// bucket (min and max stay exact).
  static constexpr std::uint64_t kLargestTrackedNs = (std::uint64_t{1} << 37) - 1;
  static constexpr std::size_t kBuckets = latencyBucketOf(kLargestTrackedNs) + 1;

  /// Records the exchanges of one window from its loop: each lap is the time between two
  /// consecutive clock readings. The count, the smallest and the largest time are kept
  /// in the recorder, where the loop can hold them in registers, and are added to the
  /// histogram when the recorder goes (also when the loop is left by an exception).
  class Laps {
   public:
    Laps(LatencyHistogram& histogram, double zero) : histogram_(histogram), previous_(zero) {}
    Laps(const Laps&) = delete;
    Laps& operator=(const Laps&) = delete;
    ~Laps() { histogram_.addCounts(count_, min_, max_); }

    /// Counts the time from the previous reading to `now` (in seconds; a negative
    /// difference counts as 0) and makes `now` the previous one.
    void lap(double now) {
      const std::uint64_t ns = nanosecondsOf(now - previous_);
      previous_ = now;
      histogram_.countBucket(ns);
      ++count_;
      min_ = ns < min_ ? ns : min_;
      max_ = ns > max_ ? ns : max_;
    }
    /// Makes `now` the previous reading without counting a lap: for an exchange whose
    /// time the clock could not tell (it spanned a stop of the process).
    void skip(double now) { previous_ = now; }
    /// The laps counted so far.
    std::uint64_t count() const { return count_; }

   private:
    LatencyHistogram& histogram_;
    double previous_;
    std::uint64_t count_ = 0;
    std::uint64_t min_ = UINT64_MAX;
    std::uint64_t max_ = 0;
  };

  /// Empties the histogram; clears only the buckets between the smallest and the largest
  /// time recorded, so a window of a few exchanges does not pay for the whole array.
  void reset();

  std::uint64_t count() const { return count_; }
  /// Smallest and largest time recorded, exact; 0 when nothing was.
  std::uint64_t minNs() const { return count_ ? min_ : 0; }
  std::uint64_t maxNs() const { return max_; }

  /// The time below or at which a fraction `q` (0..1) of the exchanges lie: the value of
  /// rank ceil(q * count) in the sorted times (at least rank 1), read from its bucket as
  /// the bucket's middle and kept within min and max. Within 1/256 of the true value for
  /// times up to kLargestTrackedNs. 0 when nothing was recorded.
  std::uint64_t quantileNs(double q) const;

  /// Count, min, p50, p90, p99 and max in milliseconds; all 0 when nothing was recorded.
  LatencyFigures figures() const;

  /// How far a quantile read back near `ns` may lie from the true time: half its bucket's
  /// width, and the nanosecond to which each lap is rounded.
  static constexpr std::uint64_t resolutionNs(std::uint64_t ns) {
    return latencyBucketWidth(latencyBucketOf(ns < kLargestTrackedNs ? ns : kLargestTrackedNs)) /
               2 +
           1;
  }

 private:
  /// Whole nanoseconds of a time in seconds, rounded; 0 for a negative time.
  static std::uint64_t nanosecondsOf(double seconds) {
    // Through a signed conversion: one instruction, where an unsigned one takes several.
    const double ns = seconds * 1e9 + 0.5;
    return ns >= 1 ? static_cast<std::uint64_t>(static_cast<std::int64_t>(ns)) : 0;
  }
  /// Adds `count` times, the smallest `min` and the largest `max`, to the exact figures.
  void addCounts(std::uint64_t count, std::uint64_t min, std::uint64_t max) {
    count_ += count;
    min_ = min < min_ ? min : min_;
    max_ = max > max_ ? max : max_;
  }
  void countBucket(std::uint64_t ns) {
    const std::uint64_t tracked = ns < kLargestTrackedNs ? ns : kLargestTrackedNs;
    counts_[latencyBucketOf(tracked)] += 1;
  }

  std::array<std::uint64_t, kBuckets> counts_{};
  std::uint64_t count_ = 0;
  std::uint64_t min_ = UINT64_MAX;
  std::uint64_t max_ = 0;
};

}  // namespace cadence
