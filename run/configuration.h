#pragma once

#include <string>

namespace cadence {

class Run;

/// The configuration file that F9 and "S" runs write.
inline constexpr const char* kConfigurationFileName = "n7cdm.cfg";

/// The configuration file a preset run reads: characters 3 to 10 of the command line
/// with ".cfg", or "n7cdm.cfg" when there are none.
std::string configurationFileName(const std::string& commandLine);

/// Reads the settings of a preset run from its configuration file, then prepares the run.
void readConfiguration(Run& run, const std::string& commandLine);

/// Writes the current settings to "n7cdm.cfg" (the F9 handler, and the end of "S" runs).
void writeConfiguration(Run& run);

}  // namespace cadence
