#pragma once
// A run as the results files know it: its facts (one row of the runs table) and its
// windows. A run is told apart from every other by its host and its start.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/line_diagnostics.h"
#include "state/window_record.h"

namespace cadence {

/// A run's change against the runs before it, in a few figures: worked out once, when
/// the run ends, and kept in its row of the runs table.
struct ChangeSummary {
  std::size_t compared = 0;                  ///< windows set beside an earlier window
  std::size_t flagged = 0;                   ///< of them, changes beyond the noise
  std::optional<double> medianPercent;       ///< the median change of those compared
  std::optional<double> largestFallPercent;  ///< the largest flagged fall (12.5: a fall of 12.5 %)
};

/// The facts of one run, one row of the runs table.
struct RunFacts {
  std::string runStart;  ///< ISO 8601 with milliseconds, as WindowRecord::runStart
  std::string host;      ///< the bench's host name
  std::string programVersion;
  std::string moduleType;
  std::string settings;  ///< the run settings as one text
  AdapterFacts adapter;
  std::string ending;  ///< "completed", "cancelled", "module failure", "interrupted", "fatal: ..."
  std::string runEnd;  ///< ISO 8601 with milliseconds; empty until the run ends
  std::optional<double> durationSeconds;
  /// Why the data file failed to open, for each failure the run recovered from on drive C:
  /// ("Disk not ready in a:n7cadenc.dat"), a repeat of the same reason kept once.
  std::vector<std::string> driveFailures;
  std::string report;  ///< the report's file name; empty where the runs table has none
  /// Against the runs before it, as its report showed at its end; empty where unknown.
  std::optional<ChangeSummary> change;
};

/// All windows of one run, in the order they ran.
struct RunRecord {
  RunFacts facts;
  std::vector<WindowRecord> windows;
};

/// Whether a window or a run belongs to the run of `facts`.
inline bool sameRun(const RunFacts& a, const RunFacts& b) {
  return a.runStart == b.runStart && a.host == b.host;
}
inline bool sameRun(const WindowRecord& w, const RunFacts& run) {
  return w.runStart == run.runStart && w.host == run.host;
}

/// A run's host and start as one number (a 64-bit hash): the tables may hold many thousand
/// runs, and a reader that must know each of them keeps this, not their texts.
inline std::uint64_t runKey(const std::string& host, const std::string& start) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  const auto mix = [&](const std::string& text) {
    for (const char c : text) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 1099511628211ull;
    }
    hash ^= 0xFF;  // a byte no text holds ends each, so the two never run together
    hash *= 1099511628211ull;
  };
  mix(host);
  mix(start);
  return hash;
}

}  // namespace cadence
