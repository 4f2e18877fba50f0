/*
 * Returns steady_clock time as fractional seconds; only differences between readings carry
 * meaning.
 */
#include "platform/posix_clock.h"

#include <chrono>

namespace cadence {

double PosixClock::now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace cadence
