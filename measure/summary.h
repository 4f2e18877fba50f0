#pragma once

namespace cadence {

class Run;

/// Appends one block with the rates of the pass to the summary file "n7cdm123.wk1".
void writeSummary(Run& run);

/// The name of the summary file, in the current directory.
inline constexpr const char* kSummaryFileName = "n7cdm123.wk1";

}  // namespace cadence
