#pragma once

namespace cadence {

class Run;

/// Asks the eight setup questions, each on a cleared screen, and stores the answers.
void runSetupDialog(Run& run);

}  // namespace cadence
