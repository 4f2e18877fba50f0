#include "posix/posix_signals.h"

#include <poll.h>

#include <cstddef>

namespace cadence {

namespace signal_state {
volatile sig_atomic_t terminating = 0;
volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continues = 0;
sigset_t waitMask;
bool haveWaitMask = false;
}  // namespace signal_state

namespace {

// SIGQUIT (Ctrl-\) ends the program as SIGTERM does: its default, a core dump, would
// leave the keyboard in our mode and the scrolling region set.
// SIGWINCH only sets its flag: the console lays the screen out again at the next step.
constexpr int kHandled[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGPIPE, SIGWINCH};

extern "C" void noteSignal(int signo) {
  switch (signo) {
    case SIGTSTP: signal_state::stopRequested = 1; break;
    case SIGWINCH: signal_state::resized = 1; break;
    case SIGCONT:
      signal_state::continued = 1;
      signal_state::continues = signal_state::continues + 1;
      break;
    default: signal_state::terminating = signo; break;
  }
}

}  // namespace

bool continuePending() {
  sigset_t pending;
  return signal_state::haveWaitMask && ::sigpending(&pending) == 0 &&
         sigismember(&pending, SIGCONT) == 1;
}

SignalFlags::SignalFlags() {
  static_assert(sizeof old_ / sizeof old_[0] == sizeof kHandled / sizeof kHandled[0]);
  signal_state::terminating = 0;
  signal_state::stopRequested = 0;
  signal_state::continued = 0;
  signal_state::resized = 0;
  sigemptyset(&handled_);
  for (std::size_t i = 0; i < sizeof kHandled / sizeof kHandled[0]; ++i) {
    const int signo = kHandled[i];
    ::sigaction(signo, nullptr, &old_[i]);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait must return EINTR
    if (signo == SIGPIPE) {
      action.sa_handler = SIG_IGN;
    } else if (old_[i].sa_handler == SIG_IGN && signo != SIGCONT && signo != SIGWINCH) {
      continue;
    } else {
      action.sa_handler = noteSignal;
      sigaddset(&handled_, signo);
    }
    ::sigaction(signo, &action, nullptr);
  }
  ::sigprocmask(SIG_BLOCK, &handled_, &oldMask_);
  signal_state::waitMask = oldMask_;
  for (int signo : kHandled)
    if (sigismember(&handled_, signo)) sigdelset(&signal_state::waitMask, signo);
  signal_state::haveWaitMask = true;
}

SignalFlags::~SignalFlags() {
  // Signals still pending go to our handlers, which the ending program no longer reads;
  // delivered after the old dispositions were back, they could kill it after an
  // orderly end.
  const timespec now{0, 0};
  ::ppoll(nullptr, 0, &now, &signal_state::waitMask);
  signal_state::haveWaitMask = false;
  for (std::size_t i = 0; i < sizeof kHandled / sizeof kHandled[0]; ++i)
    ::sigaction(kHandled[i], &old_[i], nullptr);
  ::sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
}

bool SignalFlags::terminatingPending() const { return signal_state::terminating != 0; }

bool SignalFlags::stopPending() const {
  return signal_state::stopRequested != 0 || signal_state::continued != 0;
}

int SignalFlags::takeTerminating() {
  const int signo = signal_state::terminating;
  signal_state::terminating = 0;
  return signo;
}

bool SignalFlags::takeStop() {
  const bool was = signal_state::stopRequested != 0;
  signal_state::stopRequested = 0;
  return was;
}

bool SignalFlags::takeResize() {
  const bool was = signal_state::resized != 0;
  signal_state::resized = 0;
  return was;
}

bool SignalFlags::takeContinue() {
  const bool was = signal_state::continued != 0;
  signal_state::continued = 0;
  return was;
}

void SignalFlags::stopProcess() {
  // The default action of SIGTSTP, not SIGSTOP: the kernel drops it in an orphaned
  // process group, where a stopped program would wait forever.
  struct sigaction fallback {};
  struct sigaction ours {};
  sigemptyset(&fallback.sa_mask);
  fallback.sa_handler = SIG_DFL;
  ::sigaction(SIGTSTP, &fallback, &ours);
  // SIGCONT is let through too, so its flag is set by the time this returns.
  sigset_t stopAndContinue, before;
  sigemptyset(&stopAndContinue);
  sigaddset(&stopAndContinue, SIGTSTP);
  sigaddset(&stopAndContinue, SIGCONT);
  ::sigprocmask(SIG_UNBLOCK, &stopAndContinue, &before);
  ::raise(SIGTSTP);  // returns after SIGCONT
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace cadence
