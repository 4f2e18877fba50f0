#pragma once
// The signals the program acts on: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT and
// SIGWINCH (the terminal changed its size).
//
// Their handlers only set flags. While the flags live, these signals are blocked except
// inside the waits of the platform layer, which all go through ppoll() or epoll_pwait()
// with waitMask() (see posix_wait.h): a signal is delivered there, the wait returns EINTR, and
// the step boundary looks at the flags. A signal that comes between a look at the flags and the
// start of a wait thus cannot be missed: it stays pending and ends the wait at once.
//
// A terminating signal that was ignored when the program started (nohup) stays ignored.
// SIGPIPE is ignored, so a reader of the output that went away shows as a write error
// instead of killing the program with the keyboard still in its mode. The dispositions
// and the signal mask come back when the object goes.

#include <signal.h>

namespace cadence {

// What the handlers set and the waits use, read inline at every step boundary and clock
// reading; only posix_signals.cpp writes them.
namespace signal_state {
extern volatile sig_atomic_t terminating;
extern volatile sig_atomic_t stopRequested;
extern volatile sig_atomic_t continued;
extern volatile sig_atomic_t resized;
// Counts every SIGCONT, for the clock; unlike the flags it is never reset.
extern volatile sig_atomic_t continues;
extern sigset_t waitMask;
extern bool haveWaitMask;
}  // namespace signal_state

class SignalFlags {
 public:
  SignalFlags();
  ~SignalFlags();
  SignalFlags(const SignalFlags&) = delete;
  SignalFlags& operator=(const SignalFlags&) = delete;

  /// True when some flag is set; a few loads, cheap enough for every step boundary.
  bool any() const {
    return signal_state::terminating != 0 || signal_state::stopRequested != 0 ||
           signal_state::continued != 0 || signal_state::resized != 0;
  }
  /// A terminating signal came and was not taken yet.
  bool terminatingPending() const;
  /// SIGTSTP or SIGCONT came and was not taken yet.
  bool stopPending() const;
  /// The terminating signal that came last (SIGINT, SIGTERM, SIGHUP, SIGQUIT), or 0;
  /// clears it.
  int takeTerminating();
  /// True once after SIGTSTP (Ctrl-Z) arrived.
  bool takeStop();
  /// True once after SIGCONT arrived.
  bool takeContinue();
  /// True once after SIGWINCH arrived.
  bool takeResize();

  /// Stops the process the way SIGTSTP does by default and returns once it continues.
  /// In an orphaned process group, where nobody could continue it, it does not stop.
  void stopProcess();

 private:
  sigset_t handled_;
  sigset_t oldMask_;
  struct sigaction old_[8];
};

/// How many SIGCONTs the handler has seen since the program started; it never goes back.
inline long continueCount() { return signal_state::continues; }
/// True when a SIGCONT waits to be let in: the process was continued outside a wait.
bool continuePending();

/// The signal mask for ppoll() and epoll_pwait() in every wait: the handled signals unblocked.
/// nullptr (keep the current mask) while no SignalFlags exists.
inline const sigset_t* waitMask() {
  return signal_state::haveWaitMask ? &signal_state::waitMask : nullptr;
}

}  // namespace cadence
