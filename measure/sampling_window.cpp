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
  port.frame(s.commandToSend);
  Clock& clock = run.services.clock;
  const float window = s.settings.windowSeconds;
  // Counted whole: a single-precision count would stop growing at 2^24 exchanges.
  std::uint64_t exchanges = 0;
  const std::uint64_t cutBefore = port.cutReplies();
  const double zero = clock.now();
  {
    // One lap an exchange; the laps go into the histogram when the recorder goes, before
    // the figures are read below.
    LatencyHistogram::Laps laps(s.results.exchangeTimes, zero);
    for (;;) {
      // A reply cut short by the reply timeout still counts, with what had arrived.
      port.exchange();
      const double now = laps.lap(clock.now());
      if (static_cast<float>(now - zero) >= window) break;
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
  endWindowFigures(run, elapsed, port.cutReplies() - cutBefore);
}

}  // namespace cadence
