#pragma once

#include <string>

namespace cadence {

class Run;

/// Moves the module under test to the rate of the current baud step: at 9600 baud,
/// framed by fixture commands, each exchange followed by a one-second pause. A module
/// that does not acknowledge throws ModuleFailure.
void changeBaudRate(Run& run);

/// The configuration command "%0000" + type code + baud code of a row + format code.
std::string configurationCommand(const Run& run, float baudRow);

}  // namespace cadence
