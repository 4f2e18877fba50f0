#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

#include "command_framer.h"
#include "exchange_log.h"
#include "module_replies.h"
#include "noise_source.h"
#include "options.h"
#include "pseudo_terminal.h"
#include "think_time.h"

namespace n7sim {

/// Serves the line: reads commands from the master side of the pseudo-terminal and writes each
/// reply when a real line would have finished carrying it.
///
/// With line emulation, every character takes 10 bit times at the rate the tester has set on the
/// port. A command is complete one command-length of line time after its first byte arrived (or
/// when its CR arrives, if later); the reply starts after the turnaround and is written in one
/// piece when its last character would have left the line. Replies never overlap: one that
/// would start while another is still on the line waits for it. So no exchange ends sooner than
/// the line allows after its command reached the simulator; the time the pseudo-terminal takes
/// to carry bytes each way comes on top, as turnaround. A reply written late (the simulator
/// woke late, or was stopped) is the simulator's own lateness: every reply's is noted, one later
/// than a tenth of a millisecond goes into the log, and latenessSummary() sums them up.
///
/// Without line emulation the reply goes out as soon as the command's CR is read (after the
/// turnaround, if any), with nothing else on that path unless a log was asked for.
///
/// The turnaround is the module's think time, measured from the command's end; with jitter each
/// reply draws its own (see ThinkTime). A reply never goes out before its think time has passed.
class LineServer {
 public:
  LineServer(const Options& options, PseudoTerminal& line, ExchangeLog* log, std::int64_t startNs);

  /// Serves until `stop` is set by a signal (signals are let through only while waiting, with
  /// `waitMask`) or until the line is hung up on request. Returns the exit status.
  int run(const sigset_t& waitMask, const volatile std::sig_atomic_t& stop);

  /// One line on how late the replies went out against their due times: how many, the
  /// average and the most, and how many were later than a tenth of a millisecond.
  std::string latenessSummary() const;
  /// True when replies are timed at all (line emulation, a turnaround, a log or breaks):
  /// only then is their lateness known.
  bool timesReplies() const { return needClock_; }

 private:
  // A reply on its way: written to the master once the line time it needs has passed.
  struct Outgoing {
    std::int64_t dueNs = 0;
    std::string wire;  // noise, reply, line end
    bool hangUpAfter = false;
  };
  // A module answers the command it is on and holds one more; what arrives while both
  // wait is lost, as with the single command buffer of a real module.
  static constexpr std::size_t kQueueSize = 2;

  void handleCommand(std::string_view command, std::int64_t firstByteNs, std::int64_t nowNs);
  void sendDue(std::int64_t nowNs);
  void transmit(Outgoing& out, std::int64_t nowNs);
  void noteLateness(std::int64_t lateNs, std::int64_t nowNs);
  void hangUp();
  void pauseAfterLineError();
  void sendBreakIfDue(std::int64_t commandNs, unsigned baud, bool replies);
  void unplugIfDue(std::int64_t commandNs, unsigned baud, bool replies);

  const Options& options_;
  PseudoTerminal& line_;
  ExchangeLog* log_;
  std::int64_t startNs_;
  ThinkTime thinkTime_;
  bool needClock_;
  bool needBaud_;

  ModuleResponder responder_;
  CommandFramer framer_;
  NoiseSource noise_;
  std::string reply_;

  Outgoing queue_[kQueueSize];
  std::size_t queueHead_ = 0;
  std::size_t queueCount_ = 0;
  std::int64_t lineFreeNs_ = 0;  // when the last reply queued has left the line

  // How late the replies went out, when a clock is read at all.
  struct Lateness {
    unsigned long replies = 0;
    unsigned long late = 0;  // later than kLateNs
    std::int64_t totalNs = 0;
    std::int64_t mostNs = 0;
  } lateness_;

  const sigset_t* waitMask_ = nullptr;
  const volatile std::sig_atomic_t* stop_ = nullptr;

  unsigned long commandCount_ = 0;
  bool hungUp_ = false;
  std::int64_t firstCommandNs_ = -1;  // for --break-at
  std::size_t breaksSent_ = 0;
  bool unplugged_ = false;
};

}  // namespace n7sim
