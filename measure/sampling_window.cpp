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
  cadence::PortChannel& port = run.ModulePort;
  const FramedCommand command(s.commandToSend);
  Clock& clock = run.services.clock;
  const float window = s.settings.windowSeconds;
  // Counted whole: a single-precision count would stop growing at 2^24 exchanges.
  std::uint64_t exchanges = 0;
  const Clock::Reading start = clock.read();
  const double zero = start.seconds;
  {
    // One lap an exchange; the laps go into the histogram when the recorder goes, before
    // the figures are read below.
    LatencyHistogram::Laps laps(s.results.exchangeTimes, zero);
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
  // Converted once: the nearest single-precision number, as the run state holds counts.
  s.sampleCount = static_cast<float>(exchanges);
  s.samplesPerSec = s.sampleCount / elapsed;
  s.rateCell(tableIndex(s.baudIndex, kRateTableRows),
             tableIndex(s.commandIndex, kRateTableColumns)) = s.samplesPerSec;
  endWindowFigures(run, elapsed);
}

}  // namespace cadence
