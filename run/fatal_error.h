#pragma once

namespace cadence {

class Run;
class FatalError;

/// Reports a failure that ends the program and returns the exit status (1).
int reportFatalError(Run& run, const FatalError& error);

}  // namespace cadence
