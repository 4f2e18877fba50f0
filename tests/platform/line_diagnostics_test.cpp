/*
 * Checks that the change between two readings of the line error counters is taken modulo 2^32.
 */
#include "platform/line_diagnostics.h"

#include <gtest/gtest.h>

namespace cadence {
namespace {

TEST(LineErrorChangeTest, TheChangeOfAWindowHoldsAcrossTheCountersWrap) {
  const LineErrorCounts before{5, 0, 0xFFFF'FFFE, 7};
  const LineErrorCounts after{9, 0, 3, 7};
  const LineErrorCounts change = lineErrorChange(before, after);
  EXPECT_EQ(change.frame, 4u);
  EXPECT_EQ(change.parity, 0u);
  // From 2^32 - 2 to 3 is five steps across the wrap.
  EXPECT_EQ(change.overrun, 5u);
  EXPECT_EQ(change.brk, 0u);
}

}  // namespace
}  // namespace cadence
