#pragma once
// The results as tables a spreadsheet or a script reads without parsing fixed columns:
// RFC 4180 CSV, one header row, fields quoted where they must be, lines ended by CR LF,
// numbers written the same way whatever the locale. One table has a row per sampling
// window, the other a row per run.

#include <string>
#include <string_view>

#include "results/run_record.h"

namespace cadence {

/// A field as RFC 4180 writes it: in double quotes, its quotes doubled, when it holds a
/// comma, a double quote, a CR or a LF; as it is otherwise.
std::string csvField(std::string_view text);

/// The header row of the window table, CR LF included.
std::string windowTableHeader();
/// One window's row, CR LF included.
std::string windowTableRow(const WindowRecord& window);

/// The header row of the runs table, CR LF included.
std::string runsTableHeader();
/// The reasons of the data-drive failures the run recovered from, joined by "; " (the runs
/// table's drive_failures); empty where there were none.
std::string joinedDriveFailures(const RunFacts& run);
/// One run's row, CR LF included.
std::string runsTableRow(const RunFacts& run);

}  // namespace cadence
