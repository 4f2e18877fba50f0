#pragma once
// The results tables read back: the window table and the runs table as the program writes
// them (results/results_table.h), turned into the runs they record. Columns are found by
// the names in the header row, so a table with columns added, or in another order, reads
// the same; columns this reader does not know are passed over. Plain text in, plain values
// out: the caller reads the files.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/window_record.h"

namespace cadence {

/// One record of CSV text: its fields with the quotes taken off, and the line it starts on
/// (from 1).
struct CsvRecord {
  std::vector<std::string> fields;
  std::size_t line = 0;
};

/// The records of RFC 4180 text. A record ends at CR LF or at a lone LF outside quotes; a
/// last record without a line end is kept. `unterminated` is set when the text ends inside
/// a quoted field (that last record is then left out).
std::vector<CsvRecord> csvRecords(std::string_view text, bool* unterminated = nullptr);

/// The bytes a reply field of the window table stands for: \\ as a backslash, \xHH as that
/// byte; anything else as it is.
std::string unescapeReplyBytes(std::string_view text);

/// Seconds since 1970-01-01 UTC of a run start as the tables write it
/// ("2026-12-24T06:10:51+01:00"); empty for any other text.
std::optional<std::int64_t> runStartSeconds(std::string_view text);

/// What the tables hold: every run, with the windows it recorded in the order they ran
/// and, when the runs table has its row, its facts (module type, settings, ending). A run
/// without a row there (killed, or still going) has only its start; its module type is
/// empty, unknown.
struct ResultsTables {
  std::vector<RunRecord> runs;        ///< in the order of their first row
  std::vector<std::string> problems;  ///< each row or table left out, and why
};

/// The runs of a window table's text, and of its runs table's text when there is one
/// (empty `runsTable`: no runs table). Rows that cannot be read are left out and named in
/// `problems` by line; a repeated header row is passed over. A window table without the
/// columns the comparison needs (run_start, pass, baud, command_sent, exchanges,
/// elapsed_s, rate_per_s) gives no runs, and says which is missing.
ResultsTables readResultsTables(std::string_view windowTable, std::string_view runsTable = {});

}  // namespace cadence
