#pragma once
// What the serial adapter tells about the line: the driver's line error counters, as plain
// values, so that the port can hand them up and the results table and the report can be
// tested on fixed ones; the adapter's own facts are in platform/adapter_facts.h.

#include <cstdint>
#include <string>

#include "platform/adapter_facts.h"

namespace cadence {

/// The line's error counters as the driver keeps them (totals since the driver began
/// counting), or the change of them over one window.
struct LineErrorCounts {
  std::uint64_t frame = 0;
  std::uint64_t parity = 0;
  std::uint64_t overrun = 0;  ///< bytes lost in the adapter or in the driver's buffer
  std::uint64_t brk = 0;
};

/// The change from `before` to `after`. The driver's counters are 32 bits wide and wrap;
/// the change is taken modulo that width.
LineErrorCounts lineErrorChange(const LineErrorCounts& before, const LineErrorCounts& after);

}  // namespace cadence
