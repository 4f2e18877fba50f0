/*
 * Ends a run on a module failure: notice and tone first, then channels closed, configuration
 * written if saveOnExit is 1, and RunEnd thrown.
 */
#include "run/abort_on_module_failure.h"

#include "run/configuration.h"
#include "run/failure_tone.h"
#include "state/run.h"
#include "state/run_end.h"

namespace cadence {

void abortOnModuleFailure(Run& run) {
  run.screen.endLine();
  run.screen.print("ERROR!! Module failure ... ABORTING");
  run.screen.endLine();
  soundFailureTone(run);
  run.closeAllChannels();
  if (run.state.saveOnExit == 1) writeConfiguration(run);
  throw RunEnd{0};
}

}  // namespace cadence
