#pragma once

namespace cadence {

class Run;

/// The module did not acknowledge a configuration command: ends the run without a
/// summary block. Never returns.
[[noreturn]] void abortOnModuleFailure(Run& run);

}  // namespace cadence
