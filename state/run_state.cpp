/*
 * Turns the run state's float counters into array indexes that stay in bounds.
 */
#include "state/run_state.h"

#include <cmath>

namespace cadence {

int tableIndex(float counter, int limit) {
  const long nearest = std::lround(counter);
  if (nearest < 0) return 0;
  // With limit 8, 7.6 rounds to 8 and gives 7.
  if (nearest >= limit) return limit - 1;
  return static_cast<int>(nearest);
}

const BaudRow& RunState::baudRow(float index) const {
  return BaudTable[static_cast<std::size_t>(tableIndex(index, kRateTableRows))];
}

}  // namespace cadence
