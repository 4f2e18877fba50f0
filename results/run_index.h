#pragma once
// The index of a results folder's runs: one page beside the reports that lists every run
// of a table, newest first, with a link to each run's own report and its change against
// the runs before it. Self-contained as the reports are: inline CSS, nothing fetched, and
// links only to the reports beside it.

#include <optional>
#include <string>
#include <vector>

#include "results/earlier_run.h"
#include "state/window_record.h"

namespace cadence {

/// The file name of a run's report: the table's name, then the run's start with the
/// colons left out, so that any file system takes it ("n7cadenc-2026-12-24T061051+0100.html");
/// a second or third run of the table that started in the same second gets "-2", "-3".
std::string reportFileName(const std::string& table, const std::string& runStart,
                           std::size_t occurrence);

/// The index page's file name: "<table>.html".
std::string indexFileName(const std::string& table);

/// One run as the index lists it.
struct IndexEntry {
  RunFacts facts;      ///< the start and, where the runs table has them, the other facts
  std::string report;  ///< its report's file name
  std::vector<std::optional<WindowChange>> changes;  ///< of each window it measured
  bool current = false;                              ///< the run that writes the index
};

/// The runs of `past` and `current` (this run, whose report is `currentReport`), newest
/// first by their start; runs the tables list in the same second keep the tables' order.
/// A run is in the runs table once it has ended, in the window table from its first
/// window; either is enough.
std::vector<IndexEntry> indexEntries(const std::string& table, const PastRuns& past,
                                     const RunRecord& current,
                                     const std::vector<std::optional<WindowChange>>& changes,
                                     const std::string& currentReport);

/// How often `runStart` starts a run in `past`: the runs table's rows, and the window
/// table's runs that have none.
std::size_t runsStartedAt(const PastRuns& past, const std::string& runStart);

/// The index page.
std::string renderIndex(const std::string& table, const std::vector<IndexEntry>& entries);

}  // namespace cadence
