#pragma once
// The results tables read back: the window table and the runs table as the program writes
// them (results/results_table.h), turned into the windows and runs they record. Columns
// are found by the names in the header row, so a table with columns added, or in another
// order, reads the same; columns this reader does not know are passed over. Each table is
// read as a stream: a row at a time is handed on, and nothing of the table is kept here.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "results/csv_reader.h"
#include "results/run_record.h"

namespace cadence {

/// The bytes a reply field of the window table stands for: \\ as a backslash, \xHH as that
/// byte; anything else as it is.
std::string unescapeReplyBytes(std::string_view text);

/// Milliseconds since 1970-01-01 UTC of a run start as the tables write it
/// ("2026-12-24T06:10:51.123+01:00", or without the milliseconds as earlier versions
/// wrote it); empty for any other text.
std::optional<std::int64_t> runStartMilliseconds(std::string_view text);

/// Reads the window table from `input`, handing each window to `take` in the order of the
/// table. Rows that cannot be read are left out and named in `problems` by line; a
/// repeated header row is passed over. A table without the columns the comparison needs
/// (run_start, pass, baud, command_sent, exchanges, elapsed_s, rate_per_s) gives no
/// windows, and says which is missing. A read that fails throws FatalError.
void readWindowTable(InputFile& input, const std::function<void(WindowRecord&&)>& take,
                     std::vector<std::string>& problems);

/// Reads the runs table from `input` as readWindowTable() does, handing each run's facts
/// to `take`.
void readRunsTable(InputFile& input, const std::function<void(RunFacts&&)>& take,
                   std::vector<std::string>& problems);

/// What two tables held in memory record: every run, with the windows it recorded in the
/// order they ran and, when the runs table has its row, its facts (module type, settings,
/// ending). A run without a row there (killed, or still going) has only its start and
/// host; its module type is empty, unknown. For tests and small tables: the program reads
/// its tables as streams.
struct ResultsTables {
  std::vector<RunRecord> runs;        ///< in the order of their first row
  std::vector<std::string> problems;  ///< each row or table left out, and why
};

/// The runs of a window table's text, and of its runs table's text when there is one
/// (empty `runsTable`: no runs table).
ResultsTables readResultsTables(std::string_view windowTable, std::string_view runsTable = {});

}  // namespace cadence
