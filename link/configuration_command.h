#pragma once
// The configuration command of the module under test and its acknowledgement.

#include <string>

namespace cadence {

class Run;
struct RunState;

/// The configuration command "%0000" + type code + baud code of a row + format code.
std::string configurationCommand(const Run& run, float baudRow);

/// "4" followed by the last character of `formatCode` (the checksum form of a code).
void applyChecksumFormat(RunState& s);

/// Sends a configuration command and reads its reply into `reply`. True when the reply
/// came in time and begins with "!" (the module acknowledged).
bool sendConfiguration(Run& run, const std::string& command);

/// sendConfiguration, with a missing acknowledgement a module failure (never returns).
void exchangeConfiguration(Run& run, const std::string& command);

}  // namespace cadence
