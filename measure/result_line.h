#pragma once

namespace cadence {

class Run;

/// The heading of a baud step on the console and in the data file.
void writeBaudHeader(Run& run);

/// The result line of a window on the console and in the data file; records the
/// entry's label for the summary and closes the module port.
void writeResultLine(Run& run);

}  // namespace cadence
