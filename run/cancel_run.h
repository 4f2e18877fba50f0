#pragma once

namespace cadence {

class Run;

/// The F10 handler: ends the run, keeping the summary block of the pass under way and,
/// in an "S" run, the configuration. Never returns.
[[noreturn]] void cancelRun(Run& run);

}  // namespace cadence
