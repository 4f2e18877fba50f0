/*
 * Plays a scripted terminal on the fake clock. Bytes and signals are listed with the absolute time
 * at which they fall due; a wait moves the clock forward to the earliest event it may see and
 * gathers the due bytes into one buffer, which reads then drain. A signal that ends a wait is held
 * until it is taken.
 */
#include "fakes/fake_terminal.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace cadence::testing {

void FakeTerminal::typeAt(double delay, std::string bytes) {
  arrivals_.push_back({clock_.time + delay, std::move(bytes)});
}

void FakeTerminal::signalAt(double delay, int signo) {
  signals_.push_back({clock_.time + delay, signo});
}

void FakeTerminal::endAt(double delay) { endAt_ = clock_.time + delay; }

void FakeTerminal::arrive() {
  for (auto a = arrivals_.begin(); a != arrivals_.end();) {
    if (a->at <= clock_.time) {
      arrived_ += a->bytes;
      a = arrivals_.erase(a);
    } else {
      ++a;
    }
  }
}

bool FakeTerminal::readable() const {
  return !arrived_.empty() || (endAt_ && *endAt_ <= clock_.time);
}

InputBytes::Wake FakeTerminal::waitForInput(const Deadline& deadline, bool watch) {
  ++waits;
  arrive();
  const double left = deadline.left();
  // An infinite deadline stays infinite, so only a scheduled event can end such a wait.
  double next = std::isinf(left) ? left : clock_.time + left;
  if (watch) {
    if (readable()) next = clock_.time;
    for (const Arrival& a : arrivals_) next = std::min(next, a.at);
    if (endAt_) next = std::min(next, *endAt_);
  }
  for (const Signal& s : signals_) next = std::min(next, s.at);
  if (std::isinf(next)) throw std::logic_error("the reader waits for ever on a silent terminal");
  // An event already overdue must not turn the clock back.
  clock_.time = std::max(clock_.time, next);
  arrive();

  // A signal that came is let in first: the wait ends with it.
  const auto signal = std::find_if(signals_.begin(), signals_.end(),
                                   [this](const Signal& s) { return s.at <= clock_.time; });
  // One signal is taken per wait; another that is due ends the next wait at once.
  if (signal != signals_.end()) {
    terminating_ = signal->signo;
    signals_.erase(signal);
    return Wake::Signal;
  }
  return watch && readable() ? Wake::Input : Wake::Timeout;
}

InputBytes::Read FakeTerminal::readInput(char* buffer, std::size_t size) {
  arrive();
  // The end is reported only once the bytes are used up.
  if (arrived_.empty()) return {0, readable()};
  const std::size_t n = std::min(size, arrived_.size());
  arrived_.copy(buffer, n);
  arrived_.erase(0, n);
  return {n, false};
}

int FakeTerminal::takeTerminating() { return std::exchange(terminating_, 0); }

int FakeTerminal::takeKept() { return std::exchange(kept_, 0); }

}  // namespace cadence::testing
