#pragma once

namespace cadence {

class Run;
class PlatformError;

/// Reports a failure that ends the program and returns the exit status (1).
int reportFatalError(Run& run, const PlatformError& error);

}  // namespace cadence
