/*
 * Sounds the tone through the callback when one is set, else as a BEL byte to a terminal.
 */
#include "platform/posix/tone.h"

#include <unistd.h>

#include "platform/posix/write_all.h"

namespace cadence {

PosixTone::PosixTone(int output) : output_(output), terminal_(::isatty(output) == 1) {}

void PosixTone::sound(float, float) {
  if (bell_) {
    bell_();
  } else if (terminal_) {
    writeAll(output_, "\a");
  }
}

}  // namespace cadence
