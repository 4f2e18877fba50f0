#pragma once
// The ends of a run other than the normal one, and the data drive's recovery.

namespace cadence {

class Run;
class PlatformError;

/// The F10 handler: ends the run, keeping the summary block of the pass under way and,
/// in an "S" run, the configuration. Never returns.
[[noreturn]] void cancelRun(Run& run);

/// The module did not acknowledge a configuration command: ends the run without a
/// summary block. Never returns.
[[noreturn]] void abortOnModuleFailure(Run& run);

/// The data file could not be opened: switches to drive C:, shows the notice and waits
/// a second; the caller then tries the open again.
void recoverDataDrive(Run& run);

/// Reports a failure that ends the program and returns the exit status (1).
int reportFatalError(Run& run, const PlatformError& error);

}  // namespace cadence
