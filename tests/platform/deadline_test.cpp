// Deadlines on the fake clock: the time left runs down to exactly zero, and a timeout
// that sets no limit never passes.

#include "platform/deadline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cadence {
namespace {

struct FakeClock : Clock {
  double now() override { return time; }
  double time = 1000.0;
};

TEST(DeadlineTest, TimeLeftRunsDownToZeroAndStaysThere) {
  FakeClock clock;
  clock.time = 100;
  const Deadline deadline(clock, 2.5);
  EXPECT_DOUBLE_EQ(deadline.left(), 2.5);
  EXPECT_FALSE(deadline.passed());
  clock.time = 102.4;
  EXPECT_NEAR(deadline.left(), 0.1, 1e-12);
  EXPECT_FALSE(deadline.passed());
  clock.time = 102.5;
  EXPECT_EQ(deadline.left(), 0);
  EXPECT_TRUE(deadline.passed());
  clock.time = 200;
  EXPECT_EQ(deadline.left(), 0);  // never below zero, so it is never taken for no limit
  EXPECT_TRUE(deadline.passed());
}

TEST(DeadlineTest, ZeroHasPassedAtOnce) {
  FakeClock clock;
  const Deadline deadline(clock, 0);
  EXPECT_TRUE(deadline.passed());
  EXPECT_EQ(deadline.left(), 0);
}

TEST(DeadlineTest, NegativeHugeAndNonFiniteTimeoutsSetNoLimit) {
  for (const double seconds : {-1.0, -1e-9, 2e9, std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()}) {
    FakeClock clock;
    const Deadline deadline(clock, seconds);
    clock.time = 1e12;
    EXPECT_FALSE(deadline.passed()) << seconds;
    EXPECT_TRUE(std::isinf(deadline.left())) << seconds;
    EXPECT_EQ(deadline.left(), Deadline::kNoLimit) << seconds;
  }
}

}  // namespace
}  // namespace cadence
