#pragma once

namespace cadence {

class Run;

/// Moves the module under test to the rate of the current baud step: at 9600 baud,
/// framed by fixture commands, each exchange followed by a one-second pause. A module
/// that does not acknowledge throws ModuleFailure.
void changeBaudRate(Run& run);

}  // namespace cadence
