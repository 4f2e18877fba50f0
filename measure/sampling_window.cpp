#include "measure/sampling_window.h"

#include "link/checksum.h"
#include "link/exchange.h"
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
  // the exchange's time) and the key checks of the port operations.
  cadence::PortChannel& port = run.ModulePort;
  Clock& clock = run.services.clock;
  const float window = s.settings.windowSeconds;
  const double zero = clock.now();
  LatencyHistogram& times = s.results.exchangeTimes;
  double previous = zero;
  for (;;) {
    port.send(s.commandToSend);
    port.waitForInput();
    // A reply cut short by the reply timeout still counts, with what had arrived.
    port.readField(s.sampleReply);
    s.sampleCount += 1;
    if (static_cast<float>(times.recordLap(previous, clock.now()) - zero) >= window) break;
  }
  const float elapsed = static_cast<float>(clock.now() - zero);
  s.samplesPerSec = s.sampleCount / elapsed;
  s.rateCell(tableIndex(s.baudIndex, 8), tableIndex(s.commandIndex, 13)) = s.samplesPerSec;
  endWindowFigures(run, elapsed);
}

}  // namespace cadence
