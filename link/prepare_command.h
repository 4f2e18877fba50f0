#pragma once

#include <string>

namespace cadence {

class Run;
struct RunState;

/// Reads the next catalogue entry, works out its data-format code and, for "DATA"
/// entries, sets that format on the module at the step's own rate. A module that does
/// not acknowledge throws ModuleFailure.
void prepareCommand(Run& run);

/// "4" followed by the last character of `formatCode` (the checksum form of a code).
void applyChecksumFormat(RunState& s);

}  // namespace cadence
