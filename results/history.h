#pragma once
// What a run takes from the tables as it begins, each read once, as a stream: of every
// kind of window (pass, baud, command sent) it may measure, the latest window of an earlier
// run of its module type, which is all its report sets it beside; and the runs that the
// window table holds but the runs table has no row of (killed, or under way), for the index.
// What it keeps does not grow with the tables: a window a kind, and the unended runs.

#include <string>
#include <vector>

#include "platform/files.h"
#include "results/run_record.h"

namespace cadence {

struct History {
  /// The runs the latest windows belong to, each with only those windows.
  std::vector<RunRecord> comparable;
  /// Runs of the window table without a row in the runs table: their start and host.
  std::vector<RunFacts> unended;
  /// Rows or tables that could not be read, and why.
  std::vector<std::string> problems;
};

/// The history of `current` (its start, host and module type) in the window table read
/// from `windows` and the runs table read from `runs` (either null: no such table). A
/// read that fails throws FatalError.
History readHistory(InputFile* windows, InputFile* runs, const RunFacts& current);

}  // namespace cadence
