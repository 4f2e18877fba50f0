#pragma once

namespace cadence {

class Run;

/// Sends the current entry's command again and again for `windowSeconds`, one command
/// per reply, and stores the replies per second in the rate table. Leaves the module
/// port open at the step's rate.
void runSamplingWindow(Run& run);

}  // namespace cadence
