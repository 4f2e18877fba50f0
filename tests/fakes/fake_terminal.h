#pragma once
// The terminal side of the answer reader on the fake clock: bytes that arrive at set times,
// signals that arrive at set times, and the echo as it was written. Signals are let in only
// inside a wait, as on the machine, where they are blocked outside the waits.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal_input.h"
#include "fakes/fake_platform.h"

namespace cadence::testing {

class FakeTerminal : public InputBytes, public AnswerEcho, public SignalSource {
 public:
  /// The number hangUpSignal() gives.
  static constexpr int kHangUp = 1;

  explicit FakeTerminal(FakeClock& clock) : clock_(clock) {}

  /// Bytes that arrive `delay` seconds after the clock's reading now.
  void typeAt(double delay, std::string bytes);
  /// A terminating signal that arrives `delay` seconds from now.
  void signalAt(double delay, int signo);
  /// The input ends (a pipe closed, a terminal gone) `delay` seconds from now.
  void endAt(double delay);

  /// The fake keyboard gives its keys one by one from the start.
  void takeKeyboard() override {}
  Wake waitForInput(const Deadline& deadline, bool watch) override;
  Read readInput(char* buffer, std::size_t size) override;

  void echo(std::string_view bytes) override { echoed += bytes; }
  void echoLine(std::string_view line) override {
    echoed += line;
    echoed += '\n';
  }

  bool signalPending() const override { return terminating_ != 0 || kept_ != 0; }
  int takeTerminating() override;
  int takeKept() override;
  void keep(int signo) override { kept_ = signo; }
  void ending() override { endingSeen = true; }
  int hangUpSignal() const override { return kHangUp; }

  std::string echoed;       ///< every byte of echo, in order
  bool endingSeen = false;  ///< ending() was called
  int waits = 0;            ///< waitForInput() calls

 private:
  struct Arrival {
    double at;
    std::string bytes;
  };
  struct Signal {
    double at;
    int signo;
  };

  void arrive();  // moves the bytes whose time came into arrived_
  bool readable() const;

  FakeClock& clock_;
  std::vector<Arrival> arrivals_;  // in the order they were set
  std::vector<Signal> signals_;
  std::optional<double> endAt_;
  std::string arrived_;  // bytes that came and were not read yet
  int terminating_ = 0;
  int kept_ = 0;
};

}  // namespace cadence::testing
