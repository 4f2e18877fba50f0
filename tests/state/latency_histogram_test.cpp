#include "state/latency_histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace cadence {
namespace {

// The exact value of rank ceil(q * n) in the sorted times, as the histogram defines it.
std::uint64_t sortedQuantile(std::vector<std::uint64_t> sorted, double q) {
  std::sort(sorted.begin(), sorted.end());
  const double wanted = std::ceil(q * static_cast<double>(sorted.size()));
  const std::size_t rank =
      std::clamp<std::size_t>(static_cast<std::size_t>(wanted), 1, sorted.size());
  return sorted[rank - 1];
}

// Counts each time as one lap of the window's recorder, from a reading at 0 s.
void recordNs(LatencyHistogram& h, const std::vector<std::uint64_t>& times) {
  for (const std::uint64_t ns : times) {
    LatencyHistogram::Laps laps(h, 0);
    laps.lap(static_cast<double>(ns) * 1e-9);
  }
}

struct Distribution {
  std::string name;
  std::vector<std::uint64_t> times;
};

std::vector<Distribution> distributions() {
  std::mt19937_64 random(20261224);
  std::vector<Distribution> all;
  all.push_back({"single value", std::vector<std::uint64_t>(1000, 1'234'567)});
  all.push_back({"one exchange", {987'654'321}});

  Distribution clusters{"two clusters", {}};
  std::normal_distribution<double> fast(1.0e6, 2.0e4), slow(50.0e6, 1.0e6);
  for (int i = 0; i < 7000; ++i) clusters.times.push_back(static_cast<std::uint64_t>(fast(random)));
  for (int i = 0; i < 3000; ++i) clusters.times.push_back(static_cast<std::uint64_t>(slow(random)));
  all.push_back(clusters);

  // 1 us to 100 s, evenly spread over the powers of ten.
  Distribution wide{"1 us to 100 s", {}};
  std::uniform_real_distribution<double> exponent(3.0, 11.0);
  for (int i = 0; i < 20000; ++i)
    wide.times.push_back(static_cast<std::uint64_t>(std::pow(10.0, exponent(random))));
  all.push_back(wide);

  // A turnaround of 2 ms with jitter on top of 15.625 ms of line time.
  Distribution jitter{"line time plus jittered turnaround", {}};
  std::uniform_int_distribution<std::uint64_t> turnaround(1'500'000, 2'500'000);
  for (int i = 0; i < 5000; ++i) jitter.times.push_back(15'625'000 + turnaround(random));
  all.push_back(jitter);

  // Values on and around powers of two, where a bucket layout slip shows first.
  Distribution edges{"powers of two and their neighbours", {}};
  for (unsigned bit = 0; bit < 37; ++bit)
    for (std::uint64_t v :
         {(std::uint64_t{1} << bit) - 1, std::uint64_t{1} << bit, (std::uint64_t{1} << bit) + 1})
      edges.times.push_back(v);
  all.push_back(edges);
  return all;
}

TEST(LatencyHistogramTest, QuantilesAreWithinOnePercentOfTheSortedTimes) {
  for (const Distribution& d : distributions()) {
    SCOPED_TRACE(d.name);
    LatencyHistogram h;
    recordNs(h, d.times);
    const auto [lowest, highest] = std::minmax_element(d.times.begin(), d.times.end());
    EXPECT_EQ(h.count(), d.times.size());
    EXPECT_EQ(h.minNs(), *lowest);
    EXPECT_EQ(h.maxNs(), *highest);
    for (double q : {0.0, 0.01, 0.1, 0.5, 0.9, 0.99, 0.999, 1.0}) {
      const double exact = static_cast<double>(sortedQuantile(d.times, q));
      const double got = static_cast<double>(h.quantileNs(q));
      EXPECT_LE(std::abs(got - exact), 0.01 * exact) << "q " << q << ": " << got << " vs " << exact;
    }
  }
}

TEST(LatencyHistogramTest, EveryTimeFallsIntoTheBucketThatStartsAtOrBelowIt) {
  // The buckets tile the range without gap or overlap, each at most 1/128 of its start wide.
  for (std::size_t b = 0; b < LatencyHistogram::kBuckets; ++b) {
    const std::uint64_t start = latencyBucketStart(b);
    const std::uint64_t width = latencyBucketWidth(b);
    ASSERT_EQ(latencyBucketOf(start), b);
    ASSERT_EQ(latencyBucketOf(start + width - 1), b);
    if (b + 1 < LatencyHistogram::kBuckets) {
      ASSERT_EQ(latencyBucketStart(b + 1), start + width);
    }
    if (start >= 256) {
      ASSERT_LE(width * 128, start);
    }
  }
  EXPECT_EQ(latencyBucketOf(LatencyHistogram::kLargestTrackedNs), LatencyHistogram::kBuckets - 1);
}

TEST(LatencyHistogramTest, FiguresAreInMillisecondsAndEmptyWithoutExchanges) {
  LatencyHistogram h;
  const LatencyFigures none = h.figures();
  EXPECT_EQ(none.count, 0u);
  EXPECT_EQ(none.minMs, 0.0);
  EXPECT_EQ(none.maxMs, 0.0);
  EXPECT_EQ(h.quantileNs(0.5), 0u);

  {
    // 1 ms .. 100 ms, the laps of one recorder.
    LatencyHistogram::Laps laps(h, 5.0);
    for (int i = 1; i <= 100; ++i) laps.lap(5.0 + i * (i + 1) / 2 * 1e-3);
  }
  const LatencyFigures f = h.figures();
  EXPECT_EQ(f.count, 100u);
  EXPECT_DOUBLE_EQ(f.minMs, 1.0);
  EXPECT_DOUBLE_EQ(f.maxMs, 100.0);
  EXPECT_NEAR(f.p50Ms, 50.0, 0.5);
  EXPECT_NEAR(f.p90Ms, 90.0, 0.9);
  EXPECT_NEAR(f.p99Ms, 99.0, 0.99);
}

TEST(LatencyHistogramTest, TimesBeyondTheRangeKeepMinAndMaxExact) {
  LatencyHistogram h;
  {
    LatencyHistogram::Laps laps(h, 1.0);
    laps.lap(1.0 - 1e-9);  // a clock difference can not be negative, but must not wrap
    laps.lap(501.0 - 1e-9);
  }
  EXPECT_EQ(h.minNs(), 0u);
  EXPECT_EQ(h.maxNs(), 500'000'000'000u);
  EXPECT_EQ(h.quantileNs(1.0), 500'000'000'000u);
  EXPECT_EQ(h.quantileNs(0.5), 0u);
}

TEST(LatencyHistogramTest, ResetForgetsEveryBucketOfTheLastWindow) {
  LatencyHistogram h;
  std::vector<std::uint64_t> first;
  for (std::uint64_t t = 1'000; t < 100'000'000'000; t = t * 3 / 2) first.push_back(t);
  recordNs(h, first);
  recordNs(h, {LatencyHistogram::kLargestTrackedNs * 4});
  h.reset();
  EXPECT_EQ(h.count(), 0u);
  EXPECT_EQ(h.figures().count, 0u);

  // The next window's quantiles see only its own times, even in the buckets just cleared.
  const std::vector<std::uint64_t> second = {2'000'000, 2'000'000, 3'000'000, 40'000'000};
  recordNs(h, second);
  EXPECT_EQ(h.minNs(), 2'000'000u);
  EXPECT_EQ(h.maxNs(), 40'000'000u);
  for (double q : {0.25, 0.5, 0.75, 1.0})
    EXPECT_NEAR(static_cast<double>(h.quantileNs(q)),
                static_cast<double>(sortedQuantile(second, q)),
                0.01 * static_cast<double>(sortedQuantile(second, q)))
        << q;
}

TEST(LatencyHistogramTest, StorageIsFixedWhateverTheWindowLength) {
  // Copyable as bytes, so it owns no allocated storage; its size is all it ever takes.
  static_assert(std::is_trivially_copyable_v<LatencyHistogram>);
  static_assert(sizeof(LatencyHistogram) <= 40 * 1024);
  // A 60 s window at 30,000 exchanges a second.
  LatencyHistogram h;
  {
    LatencyHistogram::Laps laps(h, 0);
    std::uint64_t at = 0;
    for (std::uint64_t i = 0; i < 1'800'000; ++i) {
      at += 30'000 + i % 7'000;
      laps.lap(static_cast<double>(at) * 1e-9);
    }
  }
  EXPECT_EQ(h.count(), 1'800'000u);
  EXPECT_NEAR(static_cast<double>(h.quantileNs(0.5)), 33'500.0, 335.0);
}

}  // namespace
}  // namespace cadence
