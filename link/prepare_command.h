#pragma once

namespace cadence {

class Run;

/// Reads the next catalogue entry, works out its data-format code and, for "DATA"
/// entries, sets that format on the module at the step's own rate. A module that does
/// not acknowledge throws ModuleFailure.
void prepareCommand(Run& run);

}  // namespace cadence
