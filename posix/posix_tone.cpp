/*
 * Passes each tone request on as the terminal's bell, ignoring both arguments.
 */
#include "posix/posix_tone.h"

#include "posix/posix_terminal.h"

namespace cadence {

void PosixTone::sound(float, float) { terminal_.bell(); }

}  // namespace cadence
