/*
 * Converts between characters, baud and time on the line, with a zero baud or length giving 0
 * instead of a division by zero.
 */
#include "link/line_time.h"

namespace cadence {

double lineTimeSeconds(std::size_t characters, unsigned baud) {
  if (baud == 0) return 0;
  return static_cast<double>(characters) * kBitsPerCharacter / baud;
}

double lineLimit(std::size_t characters, unsigned baud) {
  if (characters == 0 || baud == 0) return 0;
  return static_cast<double>(baud) / kBitsPerCharacter / static_cast<double>(characters);
}

LineFigures lineFigures(unsigned baud, std::size_t characters, double rate,
                        double medianExchangeMs) {
  LineFigures f;
  f.lineTimeMs = lineTimeSeconds(characters, baud) * 1000.0;
  f.lineLimit = lineLimit(characters, baud);
  f.utilisation = f.lineLimit > 0 ? rate / f.lineLimit : 0;
  // This is not clamped: a median below the computed line time gives a negative turnaround.
  f.turnaroundP50Ms = medianExchangeMs - f.lineTimeMs;
  return f;
}

}  // namespace cadence
