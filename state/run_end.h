#pragma once
// The ends of a run that never return to the interrupted work. They unwind to the
// driver, which closes every channel and turns them into the exit status.

namespace cadence {

/// An orderly end (cancel, module failure) whose own work is done: unwind and exit.
struct RunEnd {
  int exitStatus = 0;
};

/// The module did not acknowledge a configuration command; the driver hands it to the
/// abort path, which lives above the link that detected it.
struct ModuleFailure {};

}  // namespace cadence
