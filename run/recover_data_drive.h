#pragma once

namespace cadence {

class Run;

/// The data file could not be opened: switches to drive C:, shows the notice and waits
/// a second; the caller then tries the open again.
void recoverDataDrive(Run& run);

}  // namespace cadence
