#pragma once
// A run's rates against an earlier run's: per window the earlier rate, this rate, the
// change in percent, and whether the change lies outside the noise of the two windows.
// The noise of a window comes from what it recorded, its count, its length and the spread
// of its exchange times; README "Comparing runs" gives the rule and its derivation.
//
// The report and cadencemeter-compare both call this, so both flag the same windows.

#include <optional>
#include <string>
#include <vector>

#include "results/run_record.h"

namespace cadence {

/// A change is flagged when it exceeds this many standard uncertainties of the difference.
inline constexpr double kFlagSigmas = 4;

/// The normal quantile of 0.9: (p90 - p50) / 1.2816 estimates the standard deviation of
/// exchange times from the upper half of their distribution.
inline constexpr double kP90Sigmas = 1.2815516;

/// The noise of one window's rate, in exchanges per second, as standard uncertainties.
struct RateNoise {
  double spread = 0;  ///< from the spread of the usual exchange times (p50 to p90)
  double stall = 0;   ///< from the time lost to stalls, the exchanges far beyond the median
  double count = 0;   ///< the count's resolution: one exchange in the window's length
  double total = 0;   ///< all three together (the root of the sum of squares)
};

/// The noise of `window`'s rate; infinite when it recorded no exchange or no length.
RateNoise rateNoise(const WindowRecord& window);

/// One window of this run beside the same window of the earlier run.
struct WindowChange {
  bool checksumPass = false;
  unsigned baud = 0;
  std::string label;
  std::string command;  ///< the command sent
  double rate = 0;      ///< this run's rate
  /// The earlier run's rate and start; empty when no earlier run covered this window.
  std::optional<double> earlierRate;
  std::string earlierRunStart;
  /// (rate - earlierRate) / earlierRate in percent; empty without an earlier rate, or
  /// when that rate is 0.
  std::optional<double> changePercent;
  /// The standard uncertainty of rate - earlierRate (exchanges per second).
  double noise = 0;
  /// |rate - earlierRate| > kFlagSigmas * noise.
  bool flagged = false;
  /// This window is marked (its rate is no figure of the module: replies cut, above the
  /// line limit) where the earlier one was not: the module behaves otherwise now.
  bool newlyMarked = false;
  std::string mark;            ///< this window's mark (windowMark()), empty for a real figure
  bool earlierMarked = false;  ///< the earlier window's rate is no figure of the module

  bool flaggedFall() const { return flagged && rate < *earlierRate; }
};

/// Each window of `current` against the window of `earlier` with the same pass, baud and
/// command sent (no earlier rate where `earlier` has none), in the order of `current`.
std::vector<WindowChange> compareRuns(const RunRecord& earlier, const RunRecord& current);

/// Each window of `current` against its comparable run in `history`: the latest run that
/// started before `current`, has the same module type, and recorded a window with the same
/// pass, baud and command sent. `history` may hold `current` itself (a window table read
/// during the run); a run is told by its host and start. Runs are ordered by their start
/// instant, ties by their place in `history`; a run whose start is no such time is not
/// compared.
std::vector<WindowChange> compareWithHistory(const std::vector<RunRecord>& history,
                                             const RunRecord& current);

/// The run of `history` that started last (ties: the later in `history`); null when empty.
const RunRecord* latestRun(const std::vector<RunRecord>& history);

/// The changes in a few figures: how many windows were compared, how many flagged, their
/// median change and the largest flagged fall.
ChangeSummary summarise(const std::vector<WindowChange>& changes);

/// The largest fall among the flagged changes, in percent (a fall of 12.5 % is 12.5);
/// empty when no flagged change is a fall.
std::optional<double> largestFlaggedFall(const std::vector<WindowChange>& changes);

}  // namespace cadence
