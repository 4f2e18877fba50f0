#pragma once

#include <string>

namespace cadence {

class Run;

/// The data file could not be opened: switches to drive C:, shows the notice, keeps `why`
/// (the failure and the file) among the run's drive failures, and waits a second; the caller
/// then tries the open again.
void recoverDataDrive(Run& run, std::string why);

}  // namespace cadence
