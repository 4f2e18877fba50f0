#pragma once
// The time an exchange takes on the line itself, and what follows from it: how many
// exchanges a second the line allows at a baud, how much of that a module uses, and how
// long the module took to turn a command round.

#include <cstddef>

#include "platform/line_settings.h"

namespace cadence {

/// Characters one exchange puts on the line: the command and its CR, the reply and the
/// character that ends it.
constexpr std::size_t exchangeCharacters(std::size_t commandSize, std::size_t replySize) {
  return commandSize + 1 + replySize + 1;
}

/// Seconds `characters` take on the line at `baud`; 0 when the baud is 0.
double lineTimeSeconds(std::size_t characters, unsigned baud);

/// Exchanges a second the line allows at `baud` when each puts `characters` on it:
/// baud / kBitsPerCharacter / characters. 0 when either is 0.
double lineLimit(std::size_t characters, unsigned baud);

/// The line's share of one window's figures.
struct LineFigures {
  double lineTimeMs = 0;       ///< line time of one exchange
  double lineLimit = 0;        ///< exchanges a second the line allows
  double utilisation = 0;      ///< measured rate / line limit (0 without a limit)
  double turnaroundP50Ms = 0;  ///< median exchange time minus the line time
};

/// The line figures of a window at `baud` whose exchanges each put `characters` on the
/// line, measured at `rate` exchanges a second with a median exchange time of
/// `medianExchangeMs`.
LineFigures lineFigures(unsigned baud, std::size_t characters, double rate,
                        double medianExchangeMs);

}  // namespace cadence
