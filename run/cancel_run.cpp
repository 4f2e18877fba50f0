#include "run/cancel_run.h"

#include "measure/summary.h"
#include "run/configuration.h"
#include "state/run.h"
#include "state/run_end.h"

namespace cadence {

void cancelRun(Run& run) {
  run.screen.endLine();
  run.screen.print("Run canceled by user!");
  run.screen.endLine();
  run.closeAllChannels();
  // A cancel that waited for the pass's block to be written keeps that one block.
  if (!run.state.passSummaryWritten) writeSummary(run);
  if (run.state.saveOnExit == 1) writeConfiguration(run);
  throw RunEnd{0};
}

}  // namespace cadence
