#include "measure/summary.h"

#include <cmath>

#include "console/key_events.h"
#include "formats/number_format.h"
#include "state/run.h"

namespace cadence {

namespace {

void writeBlock(Run& run) {
  const RunState& s = run.state;
  FileChannel& out = run.SummaryFile;
  out.open(kSummaryFileName, OpenMode::Append);
  out.print(s.title);
  out.endLine();
  out.endLine();

  // The baud steps the passes ran: whole steps from 1 up to the limit.
  const int steps = static_cast<int>(
      std::floor(std::fmax(0.0f, std::fmin(s.settings.baudSteps, static_cast<float>(kBaudSteps)))));
  out.print("N7" + s.settings.moduleType + (s.settings.checksumOn == 1 ? "Chksm" : ""));
  out.toColumn(20);
  for (int k = steps; k >= 1; --k) {
    const unsigned baud = s.BaudTable[static_cast<std::size_t>(k)].baud;
    out.print(" " + fixedNumber(static_cast<float>(baud), 5, 0));
  }
  out.endLine();

  const int entries = tableIndex(s.commandCount, kRateTableColumns);
  for (int c = 1; c <= entries; ++c) {
    out.print(s.LabelTable[static_cast<std::size_t>(c)]);
    for (int k = steps; k >= 1; --k) {
      if (k == steps) out.toColumn(20);
      out.print(" " + fixedNumber(s.rateAt(k, c), 5, 1));
    }
    out.endLine();
  }
  out.close();
}

}  // namespace

void writeSummary(Run& run) {
  {
    // A cancel that arrives while the block is written waits for its end, so the file
    // never holds half a block; a block that fails half-way is cut off again by the
    // channel.
    KeyHold cancelWaits(run.services.keys, FunctionKey::F10);
    writeBlock(run);
  }
  run.state.passSummaryWritten = true;
  // The cancel that waited is acted on now, before the run goes on: it ends the program
  // and finds the block written, so it writes no second copy.
  run.services.keys.service();
}

}  // namespace cadence
