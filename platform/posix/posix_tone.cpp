/*
 * Answers a tone request with the terminal bell, ignoring both arguments.
 */
#include "platform/posix/posix_tone.h"

#include "platform/posix/terminal.h"

namespace cadence {

void PosixTone::sound(float, float) { terminal_.bell(); }

}  // namespace cadence
