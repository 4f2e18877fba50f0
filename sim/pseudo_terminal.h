#pragma once

#include <string>

#include "posix/posix_unique_fd.h"

namespace n7sim {

/// The simulator's end of the line: a pseudo-terminal whose slave side is the port the tester
/// opens. The simulator keeps a descriptor of its own on the slave, so the tester can open and
/// close the port as often as it likes without the line hanging up, and so it can read the
/// termios settings (rate included) that the tester gave the slave.
class PseudoTerminal {
 public:
  /// Opens the pair and sets the slave raw 8N1 at 9600 baud; throws std::runtime_error.
  PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  /// Non-blocking descriptor of the master side: commands are read and replies written here.
  int master() const { return master_.get(); }

  /// The path of the slave side, which the tester opens.
  const std::string& slavePath() const { return slavePath_; }

  /// The rate currently set on the slave, in baud; 0 when it cannot be read or is not a rate.
  unsigned currentBaud() const;

  /// Bytes written to the master that the tester has not read yet.
  int unreadBySlave() const;

  /// Closes both sides: the tester's descriptor then sees a hangup.
  void hangUp();

 private:
  cadence::UniqueFd master_;
  cadence::UniqueFd slave_;
  std::string slavePath_;
};

}  // namespace n7sim
