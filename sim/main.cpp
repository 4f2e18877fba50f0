// n7sim: simulated modules on a pseudo-terminal, so the tester runs without hardware.

#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <exception>

#include "exchange_log.h"
#include "line_server.h"
#include "line_timing.h"
#include "options.h"
#include "pseudo_terminal.h"
#include "slave_link.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void onStopSignal(int) { stopRequested = 1; }

// The ending signals stay blocked except while the server waits (ppoll lets them through), so a
// stop request is never lost between a check and a wait.
void prepareSignals(sigset_t& waitMask) {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGHUP);
  sigprocmask(SIG_BLOCK, &blocked, &waitMask);
  sigdelset(&waitMask, SIGTERM);
  sigdelset(&waitMask, SIGINT);
  sigdelset(&waitMask, SIGHUP);

  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t startNs = n7sim::monotonicNs();
  const n7sim::ParsedOptions parsed = n7sim::parseOptions(argc, argv);
  switch (parsed.action) {
    case n7sim::ParsedOptions::Action::Help:
      std::fputs(n7sim::usageText().c_str(), stdout);
      return 0;
    case n7sim::ParsedOptions::Action::Version:
      std::printf("n7sim %s\n", CADENCE_VERSION);
      return 0;
    case n7sim::ParsedOptions::Action::UsageError:
      std::fprintf(stderr, "%s\n", parsed.error.c_str());
      return 2;
    case n7sim::ParsedOptions::Action::Run: break;
  }
  const n7sim::Options& options = parsed.options;

  // Line timing rests on timed wake-ups; the default 50 us timer slack would add to every reply.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  sigset_t waitMask;
  prepareSignals(waitMask);

  try {
    n7sim::PseudoTerminal line;
    n7sim::ExchangeLog log;
    if (!options.logPath.empty()) log.open(options.logPath);
    n7sim::SlaveLink link;
    if (!options.linkPath.empty()) link.create(options.linkPath, line.slavePath());

    std::printf("%s\n", line.slavePath().c_str());
    std::fflush(stdout);

    n7sim::LineServer server(options, line, log.isOpen() ? &log : nullptr, startNs);
    const int status = server.run(waitMask, stopRequested);
    // How far the simulator itself fell behind the line it emulates, for whoever reads its
    // figures; a timed reply is only noted where a clock is read.
    if (server.timesReplies())
      std::fprintf(stderr, "n7sim: %s\n", server.latenessSummary().c_str());
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "n7sim: %s\n", e.what());
    return 1;
  }
}
