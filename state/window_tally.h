#pragma once
// What the sampling window counts beside its rate, for the results files to read once it is
// over: the exchange times of the window under way, the line's error counters at its start
// and end, its length, the replies it cut, and the adapter's facts at the run's first window.

#include <cstdint>
#include <optional>

#include "platform/line_diagnostics.h"
#include "state/latency_histogram.h"

namespace cadence {

struct WindowTally {
  LatencyHistogram exchangeTimes;
  std::optional<LineErrorCounts> lineErrorsBefore;
  std::optional<LineErrorCounts> lineErrorsAfter;
  double elapsedSeconds = 0;     ///< the time the window ran, on the window clock
  std::uint64_t cutReplies = 0;  ///< replies of the window cut short (see PortChannel)
  /// The adapter's facts as the port gave them at the run's first window.
  std::optional<AdapterFacts> firstAdapter;
};

}  // namespace cadence
