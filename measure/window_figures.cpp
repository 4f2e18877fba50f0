#include "measure/window_figures.h"

#include "link/line_time.h"
#include "platform/errors.h"
#include "platform/serial_port.h"
#include "state/run.h"

namespace cadence {

void startWindowFigures(Run& run) {
  WindowTally& t = run.state.tally;
  t.exchangeTimes.reset();
  t.lineErrorsBefore = run.services.serial.lineErrorCounts();
  t.lineErrorsAfter.reset();
  if (!t.firstAdapter) t.firstAdapter = run.services.serial.adapterFacts();
}

void endWindowFigures(Run& run, double elapsedSeconds, std::uint64_t cutReplies) {
  WindowTally& r = run.state.tally;
  r.elapsedSeconds = elapsedSeconds;
  r.cutReplies = cutReplies;
  r.lineErrorsAfter = run.services.serial.lineErrorCounts();
  if (r.lineErrorsBefore && r.lineErrorsAfter) {
    const std::uint64_t lost = lineErrorChange(*r.lineErrorsBefore, *r.lineErrorsAfter).overrun;
    if (lost > 0)
      throw FatalError("Receive overrun on the serial line (" + std::to_string(lost) +
                           (lost == 1 ? " byte" : " bytes") + " lost)",
                       run.ModulePort.device());
  }
}

WindowRecord windowRecord(const Run& run) {
  const RunState& s = run.state;
  const WindowTally& r = s.tally;
  WindowRecord w;
  w.checksumPass = s.settings.checksumOn == 1;
  w.baud = s.baudRow(s.baudIndex).baud;
  // The port is open at the window's rate; what its driver reported at that open.
  w.baudReadBack = run.services.serial.adapterFacts().baudReadBack;
  // The label the summary gets; a "DATA" entry without a format tag keeps its own.
  w.label = s.LabelTable[static_cast<std::size_t>(tableIndex(s.commandIndex, kRateTableColumns))];
  if (w.label.empty()) w.label = s.entryLabel;
  w.command = s.commandToSend;
  w.exchanges = static_cast<std::uint64_t>(s.sampleCount);
  w.elapsedSeconds = r.elapsedSeconds;
  w.rate = s.samplesPerSec;
  w.latency = r.exchangeTimes.figures();
  // The command goes out with its CR, the reply comes back with its end character.
  const std::size_t characters = exchangeCharacters(s.commandToSend.size(), s.sampleReply.size());
  const LineFigures line = lineFigures(w.baud, characters, w.rate, w.latency.p50Ms);
  w.lineLimit = line.lineLimit;
  w.utilisation = line.utilisation;
  w.lineTimeMs = line.lineTimeMs;
  // The median is read back from its bucket: a turnaround below zero by no more than its
  // resolution is a turnaround of 0 as far as the window can tell, not a module that
  // answered before its command had reached it. One further below stays as it is.
  const double resolutionMs =
      static_cast<double>(LatencyHistogram::resolutionNs(r.exchangeTimes.quantileNs(0.5))) * 1e-6;
  w.turnaroundP50Ms = line.turnaroundP50Ms < 0 && line.turnaroundP50Ms >= -resolutionMs
                          ? 0.0
                          : line.turnaroundP50Ms;
  if (r.lineErrorsBefore && r.lineErrorsAfter)
    w.lineErrors = lineErrorChange(*r.lineErrorsBefore, *r.lineErrorsAfter);
  w.lastReply = s.sampleReply;
  w.cutReplies = r.cutReplies;
  w.aboveLineLimit = w.lineLimit > 0 && w.rate > w.lineLimit * kAboveLineLimit;
  return w;
}

}  // namespace cadence
