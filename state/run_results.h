#pragma once
// What a run keeps beside the rates for its results files: the exchange times of the
// window under way, the record of every finished window, and how the files fared.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "state/latency_histogram.h"
#include "state/window_record.h"

namespace cadence {

struct RunResults {
  /// The window under way: its exchange times, the line's error counters at its start and
  /// at its end, and the time it ran in seconds on the window clock.
  LatencyHistogram exchangeTimes;
  std::optional<LineErrorCounts> lineErrorsBefore;
  std::optional<LineErrorCounts> lineErrorsAfter;
  double elapsedSeconds = 0;
  std::uint64_t cutReplies = 0;  ///< replies of the window cut short (see PortChannel)

  /// This run: its facts and its finished windows, in the order they ran.
  RunRecord record;
  bool adapterKnown = false;  ///< the adapter's facts are in the record
  bool begun = false;         ///< the start time is taken and the window table is open for rows
  bool ended = false;         ///< the runs table has this run's row (or failed to take it)

  /// The runs before this one as the tables held them when it began, their rows of the
  /// index (newest first), and the name of this run's own report.
  std::vector<RunRecord> history;
  std::vector<std::string> historyRows;
  std::string reportName;
  /// The window table, open from the start of the results to their end: other runs see
  /// that this one writes it.
  std::shared_ptr<SharedTable> windowTable;

  /// A file that failed once is not written again; each failure is told once, at the end.
  bool windowTableFailed = false;
  bool runsTableFailed = false;
  bool reportFailed = false;
  bool indexFailed = false;
  std::vector<std::string> failures;
  /// What the end tells beside the failures (a table kept for another run).
  std::vector<std::string> notes;
};

}  // namespace cadence
