#pragma once
// One command/reply exchange with the modules, as the baud-rate change and the command
// preparation make it.

#include <string>

namespace cadence {

class Run;
struct RunState;

/// The port text for a baud table row: "com" + port + rate + options.
std::string portText(const Run& run, float baudRow);

/// The configuration command "%0000" + type code + baud code of a row + format code.
std::string configurationCommand(const Run& run, float baudRow);

/// "4" followed by the last character of `formatCode` (the checksum form of a code).
void applyChecksumFormat(RunState& s);

/// Closes the module port if open and opens it at the rate of a baud table row.
void openModulePort(Run& run, float baudRow);

/// Sends a configuration command and reads its reply into `reply`. True when the reply
/// came in time and begins with "!" (the module acknowledged).
bool sendConfiguration(Run& run, const std::string& command);

/// sendConfiguration, with a missing acknowledgement a module failure (never returns).
void exchangeConfiguration(Run& run, const std::string& command);

/// Sends a fixture command and reads its reply into `reply`, which is not examined; a
/// reply that does not come in time counts as empty.
void exchangeFixture(Run& run, const std::string& command);

/// The one-second pause after an exchange; any key ends it early, and a function key
/// pressed meanwhile is acted on right after it.
void pauseOneSecond(Run& run);

}  // namespace cadence
