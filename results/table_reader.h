#pragma once
// The window and runs tables read back from their CSV text, so a run can be set beside
// the runs before it. Columns are found by their header names, so a table written by a
// version with more or fewer columns still reads; a row that lacks a needed field or
// holds a number that does not read is left out, never guessed.

#include <string>
#include <string_view>
#include <vector>

#include "state/window_record.h"

namespace cadence {

/// The rows of an RFC 4180 text, each as its fields: quoted fields may hold commas,
/// doubled quotes and line ends; rows end with CR LF or LF. A last row without an end is
/// taken as it is (a row cut off by a kill then reads short and is left out by the readers).
std::vector<std::vector<std::string>> readCsv(std::string_view text);

/// The windows of a window table, in its order. The reply bytes and line error counts are
/// not read back.
std::vector<WindowRecord> readWindowTable(std::string_view text);

/// The runs of a runs table, in its order: start, program version, module type,
/// settings, port device and ending.
std::vector<RunFacts> readRunsTable(std::string_view text);

}  // namespace cadence
