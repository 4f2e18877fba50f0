#pragma once

#include <cstdint>

namespace cadence {

class Run;

/// Sends the current entry's command again and again for `windowSeconds`, one command
/// per reply, and stores the replies per second in the rate table. Leaves the module
/// port open at the step's rate.
void runSamplingWindow(Run& run);

/// A window's count of exchanges as the single-precision number of the run state (the
/// nearest one above 2^24).
float exchangeCountAsNumber(std::uint64_t exchanges);

}  // namespace cadence
