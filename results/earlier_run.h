#pragma once
// A run beside the runs before it, as the report and the index show it: for each window,
// the same window of the last comparable run, the change of the rate between them, and
// whether that change lies outside the noise of the two windows.
//
// The comparable run of a window is the latest earlier run that measured the same pass,
// baud and command (label and text sent) and, where both runs' module types are known,
// the same module type.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "state/window_record.h"

namespace cadence {

/// One window of a run beside the same window of its comparable run.
struct WindowChange {
  std::string earlierRunStart;
  float earlierRate = 0;
  float thisRate = 0;
  double changePercent = 0;  ///< (this - earlier) / earlier, in percent
  bool flagged = false;      ///< the change lies outside the noise of the two windows
};

/// For each window of `run`, in order, its change against its comparable run among
/// `past`; empty where no earlier run measured that window.
std::vector<std::optional<WindowChange>> changesAgainstEarlier(const PastRuns& past,
                                                               const RunRecord& run);

/// `now` against `earlier`, the same window of two runs.
WindowChange windowChange(const WindowRecord& earlier, const WindowRecord& now);

/// The noise of a window's rate as one standard deviation in exchanges per second, from
/// its count and the spread of its exchange times.
double rateNoise(const WindowRecord& window);

/// The changes of every run in `past.windows`, by run start: each window against its
/// comparable run among those before it in the table.
std::map<std::string, std::vector<std::optional<WindowChange>>> changesOfPastRuns(
    const PastRuns& past);

}  // namespace cadence
