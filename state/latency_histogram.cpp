/*
 * Clears the histogram and reads quantiles back from it; both walk only the buckets between min_
 * and max_, which a Laps object delivers in its destructor, so it must be gone before either runs.
 */
#include "state/latency_histogram.h"

#include <algorithm>
#include <cmath>

namespace cadence {

void LatencyHistogram::reset() {
  if (count_ != 0) {
    // countBucket caps times in the same way, so these bounds cover each filled bucket.
    const std::size_t first = latencyBucketOf(std::min(min_, kLargestTrackedNs));
    const std::size_t last = latencyBucketOf(std::min(max_, kLargestTrackedNs));
    std::fill(counts_.begin() + static_cast<std::ptrdiff_t>(first),
              counts_.begin() + static_cast<std::ptrdiff_t>(last) + 1, 0);
  }
  count_ = 0;
  min_ = UINT64_MAX;
  max_ = 0;
}

std::uint64_t LatencyHistogram::quantileNs(double q) const {
  if (count_ == 0) return 0;
  const double wanted = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(count_));
  const std::uint64_t rank =
      std::clamp<std::uint64_t>(static_cast<std::uint64_t>(wanted), 1, count_);
  // The first and last ranks are known exactly: q 0.99 of 10 times wants rank 10, which is max_.
  if (rank == 1) return min_;
  if (rank == count_) return max_;
  std::uint64_t seen = 0;
  const std::size_t last = latencyBucketOf(std::min(max_, kLargestTrackedNs));
  for (std::size_t bucket = latencyBucketOf(std::min(min_, kLargestTrackedNs)); bucket < last;
       ++bucket) {
    seen += counts_[bucket];
    if (seen >= rank) {
      // Bucket 400 starts at 576 and is 4 wide, so it reads as 577.
      const std::uint64_t middle =
          latencyBucketStart(bucket) + (latencyBucketWidth(bucket) - 1) / 2;
      return std::clamp(middle, min_, max_);
    }
  }
  // The rank lies in the bucket of the largest time.
  const std::uint64_t middle = latencyBucketStart(last) + (latencyBucketWidth(last) - 1) / 2;
  return std::clamp(middle, min_, max_);
}

LatencyFigures LatencyHistogram::figures() const {
  constexpr double kMsPerNs = 1e-6;
  LatencyFigures f;
  f.count = count_;
  // The early return keeps minMs at 0, where min_ itself is UINT64_MAX.
  if (count_ == 0) return f;
  f.minMs = static_cast<double>(min_) * kMsPerNs;
  f.p50Ms = static_cast<double>(quantileNs(0.50)) * kMsPerNs;
  f.p90Ms = static_cast<double>(quantileNs(0.90)) * kMsPerNs;
  f.p99Ms = static_cast<double>(quantileNs(0.99)) * kMsPerNs;
  f.maxMs = static_cast<double>(max_) * kMsPerNs;
  return f;
}

}  // namespace cadence
