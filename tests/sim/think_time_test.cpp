// The simulator's think times, drawn directly: no clock, so the figures can be exact.

#include "sim/think_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using n7sim::ThinkTime;

constexpr std::int64_t kMs = 1'000'000;

std::vector<std::int64_t> draw(ThinkTime& thinkTime, std::size_t count) {
  std::vector<std::int64_t> draws(count);
  for (auto& ns : draws) ns = thinkTime.nextNs();
  return draws;
}

std::int64_t medianOf(std::vector<std::int64_t> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

TEST(ThinkTimeTest, WithoutJitterEveryThinkTimeIsTheTurnaround) {
  for (const std::int64_t turnaround : {std::int64_t{0}, 2 * kMs}) {
    ThinkTime thinkTime(turnaround, 0, 1);
    EXPECT_EQ(thinkTime.alwaysZero(), turnaround == 0);
    for (const std::int64_t ns : draw(thinkTime, 100)) ASSERT_EQ(ns, turnaround);
  }
}

// Uniform over turnaround +- jitter: the draws stay inside, reach both ends, and their median
// is the turnaround even when the range reaches below zero and the low draws are clamped.
TEST(ThinkTimeTest, DrawsSpreadOverTheRangeAroundTheTurnaround) {
  struct Case {
    std::int64_t turnaround;
    std::int64_t jitter;
    double clampedShare;  // draws expected at exactly zero
  };
  const Case cases[] = {
      {2 * kMs, kMs / 2, 0.0}, {2 * kMs, 2 * kMs, 0.0},           {2 * kMs, 6 * kMs, 1.0 / 3},
      {0, kMs, 0.5},           {60'000 * kMs, 60'000 * kMs, 0.0},
  };
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message() << c.turnaround << " +- " << c.jitter);
    ThinkTime thinkTime(c.turnaround, c.jitter, 7);
    EXPECT_FALSE(thinkTime.alwaysZero());
    const std::vector<std::int64_t> draws = draw(thinkTime, 20001);
    const auto [lowest, highest] = std::minmax_element(draws.begin(), draws.end());
    const std::int64_t floor = std::max<std::int64_t>(0, c.turnaround - c.jitter);
    const std::int64_t ceiling = c.turnaround + c.jitter;
    const auto close = c.jitter / 100;
    EXPECT_GE(*lowest, floor);
    EXPECT_LE(*highest, ceiling);
    EXPECT_LE(*lowest - floor, close);
    EXPECT_LE(ceiling - *highest, close);
    EXPECT_NEAR(static_cast<double>(medianOf(draws)), static_cast<double>(c.turnaround),
                0.03 * static_cast<double>(c.jitter));
    const auto zeros = std::count(draws.begin(), draws.end(), 0);
    EXPECT_NEAR(static_cast<double>(zeros) / static_cast<double>(draws.size()), c.clampedShare,
                0.02);
  }
}

TEST(ThinkTimeTest, OneSeedGivesOneSequence) {
  ThinkTime first(2 * kMs, kMs, 42);
  ThinkTime again(2 * kMs, kMs, 42);
  ThinkTime other(2 * kMs, kMs, 43);
  const auto sequence = draw(first, 50);
  EXPECT_EQ(draw(again, 50), sequence);
  EXPECT_NE(draw(other, 50), sequence);
  // Not stuck on one value either.
  EXPECT_GT(std::count_if(sequence.begin(), sequence.end(),
                          [&](std::int64_t ns) { return ns != sequence.front(); }),
            40);
}

}  // namespace
