#pragma once
// Line settings stored into a termios, in one place: raw bytes, the rate, parity, data
// and stop bits, the modem-control lines ignored for input, and no flow control.

#include <termios.h>

namespace cadence {

struct LineSettings;

/// The termios speed constant of a rate; B0 when the rate has none.
speed_t speedFor(unsigned baud);

/// The rate of a termios speed constant; 0 for one that has no rate here.
unsigned baudFor(speed_t speed);

/// Makes `mode` raw and stores the settings into it; false when the rate has no
/// termios speed (the mode is then left raw at its old rate).
bool storeLineSettings(const LineSettings& settings, termios& mode);

}  // namespace cadence
