#pragma once
// The configuration command of the module under test and its acknowledgement.

#include <string>

namespace cadence {

class Run;
struct RunState;

/// The configuration command "%0000" + type code + baud code + format code: the module at
/// address 00 keeps that address and takes the rate and the data format.
std::string configurationCommand(const std::string& typeCode, const std::string& baudCode,
                                 const std::string& formatCode);
/// The run's configuration command for the rate of baud table row `baudRow`: the run's type
/// code and format code.
std::string configurationCommand(const Run& run, float baudRow);

/// "4" followed by the last character of `formatCode` (the checksum form of a code).
void applyChecksumFormat(RunState& s);

/// How long the line must stay quiet before a configuration command goes out at `baud`:
/// longer than the line time of the longest reply the modules give, plus a margin for a
/// loaded machine's delivery.
double replyQuietSeconds(unsigned baud);

/// Sends a configuration command on the module port, open at the rate of baud table row
/// `portRow`, and reads its reply into `reply`. Replies still on their way from earlier
/// commands are discarded first. True when the reply came in time and begins with "!"
/// (the module acknowledged).
bool sendConfiguration(Run& run, const std::string& command, float portRow);

/// sendConfiguration, with a missing acknowledgement a module failure (never returns).
void exchangeConfiguration(Run& run, const std::string& command, float portRow);

}  // namespace cadence
