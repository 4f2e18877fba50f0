#pragma once

#include <functional>

namespace cadence {

class Run;

/// The heading of a baud step on the console and in the data file.
void writeBaudHeader(Run& run);

/// The result line of a window in the data file and then on the console; records the
/// entry's label for the summary and the window's record (recordWindow()), and closes the
/// module port. The data file's line is written, and then `alsoHeld` runs (the driver
/// records the window there), with the function keys held, so nothing that ends the run
/// can cut them or leave them out.
void writeResultLine(
    Run& run, const std::function<void()>& alsoHeld = [] {});

}  // namespace cadence
