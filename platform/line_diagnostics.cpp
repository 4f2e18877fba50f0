/*
 * Subtracts two snapshots of the line error counters field by field, each through one helper.
 */
#include "platform/line_diagnostics.h"

namespace cadence {

namespace {

// From 0xFFFFFFFE to 3 gives 5, across the wrap.
std::uint64_t change32(std::uint64_t before, std::uint64_t after) {
  return (after - before) & 0xFFFF'FFFFu;
}

}  // namespace

LineErrorCounts lineErrorChange(const LineErrorCounts& before, const LineErrorCounts& after) {
  return {change32(before.frame, after.frame), change32(before.parity, after.parity),
          change32(before.overrun, after.overrun), change32(before.brk, after.brk)};
}

}  // namespace cadence
