#pragma once
// The figures of a sampling window beyond its rate: the exchange times the window loop
// counts, the line's error counters around the window, and the window's record for the
// results files, put together once the window is over.

#include <cstdint>

#include "state/window_record.h"

namespace cadence {

class Run;

/// Before the window's zero, with the port open: empties the exchange times, reads the
/// line's error counters and, at the run's first window, the adapter's facts.
void startWindowFigures(Run& run);

/// After the window's last reading: its length on the window clock, the replies it cut
/// and the error counters at its end, read while the port is still open. Bytes the line
/// lost in the window (an overrun of the adapter or of the driver's buffer, which the
/// driver counts but cannot mark in the data) throw FatalError naming the device: the
/// replies the window counted are not all the module's.
void endWindowFigures(Run& run, double elapsedSeconds, std::uint64_t cutReplies);

/// The record of the window just finished (its result line written, so its label is
/// known): the run state's figures, the exchange times and the line figures at its baud.
/// The run it belongs to (start and host) is the results' to fill in.
WindowRecord windowRecord(const Run& run);

/// How far above the line limit a rate may lie and still be a figure the line carried:
/// the exchange times and the line limit are within 1 %.
inline constexpr double kAboveLineLimit = 1.01;

}  // namespace cadence
