#pragma once
// The index of a table's runs: one page beside the reports that lists every run of the
// table, newest first, with a link to each run's own report and its change against the
// runs before it. Self-contained as the reports are: inline CSS, nothing fetched, and
// links only to the reports beside it. It is written from the runs table as that is when
// the page is written, read as a stream: a run's change is the one its row keeps, worked
// out when that run ended, so no run is compared again.

#include <string>
#include <vector>

#include "platform/files.h"
#include "results/rate_comparison.h"
#include "results/run_record.h"

namespace cadence {

/// The file name of a run's report: the table's name, then the run's start with the
/// colons left out, so that any file system takes it
/// ("n7cadenc-2026-12-24T061051.123+0100.html"); `occurrence` 2, 3, ... for a second or
/// third run of the table that started in the same millisecond.
std::string reportFileName(const std::string& table, const std::string& runStart,
                           std::size_t occurrence = 1);

/// The index page's file name: "<table>.html".
std::string indexFileName(const std::string& table);

/// One run as the index lists it.
struct IndexEntry {
  RunFacts facts;                       ///< the start and, where the runs table has them, the rest
  std::string report;                   ///< its report's file name
  std::optional<ChangeSummary> change;  ///< against the runs before it; empty: not known
  bool current = false;                 ///< the run that writes the index: still under way
};

/// The row of the index table for one run.
std::string indexRow(const IndexEntry& entry);

/// The index page of `table` with `rows` (from indexRow), newest first.
std::string renderIndex(const std::string& table, const std::vector<std::string>& rows);

/// Writes the index page of `table` into `out`: `current`, every run of the runs table
/// read from `runsTable` (none when null) but `current`, and the runs of `unended` that
/// the runs table has no row of; newest first by their start, ties the later row first.
/// Rows of the runs table that cannot be read are named in `problems`. Only a few
/// figures of each run are held, never a page of rows.
void writeIndex(OutputFile& out, const std::string& table, InputFile* runsTable,
                const std::vector<RunFacts>& unended, const IndexEntry& current,
                std::vector<std::string>& problems);

}  // namespace cadence
