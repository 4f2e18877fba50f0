#pragma once
// The report of one run as one self-contained HTML page: per pass a chart of exchange rate
// against baud with the line limit over it, a table of how much of the line each command
// used, and the exchange times of every window; then the facts of the run and its adapter.
// Inline CSS and SVG only: no script, nothing fetched, so the file can be opened anywhere,
// mailed and printed. Every number is written locale-independently with a fixed number of
// decimals, so the same record always gives the same bytes.

#include <string>
#include <vector>

#include "results/rate_comparison.h"
#include "results/run_record.h"

namespace cadence {

/// The whole report page of `record`; `changes`, one per window of the record (or none),
/// sets each window beside the same window of the last comparable run.
std::string renderReport(const RunRecord& record, const std::vector<WindowChange>& changes = {});

}  // namespace cadence
