// The system timeouts of the adapters' waits, made from deadlines and seconds.

#include "posix/posix_wait.h"

#include <gtest/gtest.h>

#include <limits>

namespace cadence {
namespace {

TEST(WaitTest, SecondsBecomeMillisecondsRoundedUpAndNoLimitBecomesMinusOne) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double seconds;
    int milliseconds;
  } cases[] = {{0, 0},
               {0.0001, 1},
               {0.001, 1},
               {0.0015, 2},
               {2.5, 2500},
               {-1, -1},
               {-1e-9, -1},
               {inf, -1},
               {1e12, 86'400'000},
               {86'400.0, 86'400'000},
               {std::numeric_limits<double>::quiet_NaN(), -1}};
  for (const auto& c : cases) EXPECT_EQ(waitMilliseconds(c.seconds), c.milliseconds) << c.seconds;
}

TEST(WaitTest, TimeLeftIsATimespecOrNoneWithoutALimit) {
  timespec into{-1, -1};
  const timespec* none = timeLeft(deadlineIn(-1), into);
  EXPECT_EQ(none, nullptr);

  const timespec* passed = timeLeft(deadlineIn(0), into);
  ASSERT_EQ(passed, &into);
  EXPECT_EQ(into.tv_sec, 0);
  EXPECT_EQ(into.tv_nsec, 0);

  // Bounds that no scheduler delay breaks: the time left is at most what was asked for.
  const timespec* later = timeLeft(deadlineIn(3.25), into);
  ASSERT_EQ(later, &into);
  EXPECT_LE(into.tv_sec, 3);
  EXPECT_GE(into.tv_nsec, 0);
  EXPECT_LT(into.tv_nsec, 1'000'000'000);
  EXPECT_LE(static_cast<double>(into.tv_sec) + static_cast<double>(into.tv_nsec) * 1e-9, 3.25);
}

TEST(WaitTest, APollWithNothingReadyEndsAtItsDeadline) {
  // The deadline has passed by the time the poll returns, and the poll said nothing ready.
  const Deadline deadline = deadlineIn(0.02);
  EXPECT_EQ(pollUntil(nullptr, 0, deadline, true), 0);
  EXPECT_TRUE(deadline.passed());
  const Deadline sleep = deadlineIn(0.02);
  EXPECT_TRUE(sleepUntil(sleep));
  EXPECT_TRUE(sleep.passed());
}

}  // namespace
}  // namespace cadence
