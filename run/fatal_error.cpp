#include "run/fatal_error.h"

#include "console/key_events.h"
#include "console/screen_model.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "state/run.h"

namespace cadence {

int reportFatalError(Run& run, const FatalError& error) {
  run.services.keys.disarmAll();
  Screen& screen = run.screen;
  try {
    screen.endLine();
    // The place may hold bytes from outside (a port text from the configuration file).
    screen.print(printableOnly(std::string(error.what()) + " in " + error.place()));
    screen.endLine();
  } catch (...) {
    // The console itself failed; nothing more can be shown.
  }
  run.abandonAllChannels();
  if (run.services.console.interactive()) {
    try {
      screen.print("Hit any key to return to system");
      screen.endLine();
      run.services.console.waitAnyKey();
    } catch (...) {
    }
  }
  return 1;
}

}  // namespace cadence
