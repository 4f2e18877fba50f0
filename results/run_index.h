#pragma once
// The index of a table's runs: one page beside the reports that lists every run of the
// table, newest first, with a link to each run's own report and its change against the
// runs before it. Self-contained as the reports are: inline CSS, nothing fetched, and
// links only to the reports beside it.

#include <string>
#include <vector>

#include "results/rate_comparison.h"
#include "state/window_record.h"

namespace cadence {

/// The file name of a run's report: the table's name, then the run's start with the
/// colons left out, so that any file system takes it ("n7cadenc-2026-12-24T061051+0100.html");
/// `occurrence` 2, 3, ... for a second or third run of the table that started in the same
/// second.
std::string reportFileName(const std::string& table, const std::string& runStart,
                           std::size_t occurrence = 1);

/// The index page's file name: "<table>.html".
std::string indexFileName(const std::string& table);

/// One run as the index lists it.
struct IndexEntry {
  RunFacts facts;                     ///< the start and, where the runs table has them, the rest
  std::string report;                 ///< its report's file name
  std::vector<WindowChange> changes;  ///< of each window it measured
  bool current = false;               ///< the run that writes the index: still under way
};

/// The runs of `history` (the tables as read back), newest first by their start, each with
/// its changes against the runs before it.
std::vector<IndexEntry> historyEntries(const std::string& table,
                                       const std::vector<RunRecord>& history);

/// The row of the index table for one run.
std::string indexRow(const IndexEntry& entry);

/// The index page of `table` with `rows` (from indexRow), newest first.
std::string renderIndex(const std::string& table, const std::vector<std::string>& rows);

}  // namespace cadence
