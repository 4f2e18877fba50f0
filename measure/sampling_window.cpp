#include "measure/sampling_window.h"

#include <cstdint>

#include "link/checksum.h"
#include "link/configuration_command.h"
#include "link/port_text.h"
#include "measure/window_figures.h"
#include "platform/clock.h"
#include "state/run.h"

namespace cadence {

void runSamplingWindow(Run& run) {
  RunState& s = run.state;
  s.sampleCount = 0;
  openModulePort(run, s.baudIndex);
  s.commandToSend = s.entryLabel == "CONFIG" ? configurationCommand(run, s.baudIndex) : s.entryText;
  if (s.settings.checksumOn == 1) appendChecksum(s);
  startWindowFigures(run);

  // Everything above happens before the window's zero; inside the loop only the
  // exchange, the count, one clock reading (its difference to the one before counted as
  // the exchange's time) and the key check before each send.
  //
  // The loop's call chain for the usual reply (one read that is the whole reply), named
  // by function and file (scripts/check_hot_path.sh checks that each is still there):
  //   PortChannel::exchange             channels/port_channel.h, inline
  //     PortChannel::actOnKeys          channels/port_channel.h, the latched presses only
  //     PosixSerialPort::writeWaitRead  posix/posix_serial_port.cpp, virtual
  //       PosixSerialPort::writeBytes   posix/posix_serial_port.cpp, write
  //       PosixSerialPort::waitFor      posix/posix_serial_port.cpp, epoll_pwait (port and
  //                                     keyboard, signals let in)
  //       PosixSerialPort::readBytes    posix/posix_serial_port.cpp, read
  //     PortChannel::takeUsualReply     channels/port_channel.h
  //       ReplyField::usualReply        channels/reply_field.h, one 16-byte compare
  //   PosixClock::read                  posix/posix_clock.cpp, virtual
  //     StopFreeTime::reading           posix/posix_clock.h
  //   LatencyHistogram::Laps::lap       state/latency_histogram.h
  // Anything else (a reply in pieces, more than one field, a key that woke the wait) goes
  // to the out-of-line rest, and so does a read that holds a 0xFF, where the port marks
  // receive errors (ReplyField::feed decodes them):
  //   PortChannel::finishExchange       channels/port_channel.cpp
  //
  // Budget, from bench/run.sh: at most 250 user instructions per exchange ("user
  // instructions / exchange, window", for replies of 10, 4 and 13 bytes) and 3.00 system
  // calls ("system calls / exchange, window"): one write, one epoll_pwait, one read.
  //
  // What it relies on, and the tests that guard it:
  //   - the usual reply is the field readField() would give: ReplyFieldTest.
  //     TheUsualReplyIsWhatAFreshFieldMakesOfTheBytes, TheEndByteIsFoundAlikeInWordsAndInAVector,
  //     TheUsualReplyIsNeverAReadWithAMark,
  //     PortChannelTest.AnExchangeGivesEachReplyAsReadFieldWould;
  //   - a wait that watched the keyboard spares the next key check its poll, and presses
  //     are still acted on before the next command: PortChannelKeysTest.
  //     AnExchangeRightAfterAWaitThatWatchedTheKeysPullsNoneIn, PosixSerialKeyboard.*;
  //   - F10 ends a wait for a silent module: SamplingWindowTest.
  //     F10WhileWaitingForASilentModuleEndsTheWindow;
  //   - the window ends at the first reading of windowSeconds or more and divides by a
  //     second reading: SamplingWindowTest.CountsRepliesUntilTheClockReachesTheWindow,
  //     TheRateDividesByASecondClockReading;
  //   - the count is whole beyond 2^24: SamplingWindowCountTest.*;
  //   - an exchange that spans a stop is neither timed nor counted: SamplingWindowStopTest.*,
  //     StopFreeTimeTest.*, StopE2eTest.*.
  cadence::PortChannel& port = run.ModulePort;
  const FramedCommand command(s.commandToSend);
  Clock& clock = run.services.clock;
  const float window = s.settings.windowSeconds;
  // Counted whole: a single-precision count would stop growing at 2^24 exchanges.
  std::uint64_t exchanges = 0;
  const std::uint64_t cutBefore = port.cutReplies();
  const Clock::Reading start = clock.read();
  const double zero = start.seconds;
  {
    // One lap an exchange; the laps go into the histogram when the recorder goes, before
    // the figures are read below.
    LatencyHistogram::Laps laps(s.tally.exchangeTimes, zero);
    std::uint64_t stops = start.stops;
    for (;;) {
      // A reply cut short by the reply timeout still counts, with what had arrived.
      port.exchange(command);
      const Clock::Reading now = clock.read();
      if (now.stops == stops) [[likely]] {
        laps.lap(now.seconds);
      } else {
        // The process stopped since the reading before: the clock has left the time
        // between the two readings out, so this exchange is neither timed nor counted.
        stops = now.stops;
        laps.skip(now.seconds);
      }
      if (static_cast<float>(now.seconds - zero) >= window) break;
    }
    exchanges = laps.count();
  }
  const float elapsed = static_cast<float>(clock.now() - zero);
  // The reply of the last exchange, still in the channel.
  s.sampleReply.assign(port.reply());
  // A receive error in what the last read brought beyond that reply is one of the window's.
  port.checkUnreadForErrors();
  // Converted once: the nearest single-precision number, as the run state holds counts.
  s.sampleCount = static_cast<float>(exchanges);
  s.samplesPerSec = s.sampleCount / elapsed;
  s.rateCell(tableIndex(s.baudIndex, kRateTableRows),
             tableIndex(s.commandIndex, kRateTableColumns)) = s.samplesPerSec;
  endWindowFigures(run, elapsed, port.cutReplies() - cutBefore);
}

}  // namespace cadence
