#include "run/recover_data_drive.h"

#include "console/key_events.h"
#include "platform/pause.h"
#include "run/failure_tone.h"
#include "state/run.h"

namespace cadence {

void recoverDataDrive(Run& run, std::string why) {
  // No key is acted on during the notice; presses wait for the retried open.
  KeyHold f9(run.services.keys, FunctionKey::F9);
  KeyHold f10(run.services.keys, FunctionKey::F10);
  Screen& screen = run.screen;
  run.state.settings.dataDrive = "c:";
  run.DataFile.abandon();
  soundFailureTone(run);
  screen.at(10, 4);
  screen.print("Error in Drive A: ----  defaulting to C: ");
  screen.print(run.state.settings.dataFileName);
  screen.print(".dat");
  screen.endLine();
  // The notice is the same whatever failed; why goes to the run's facts, once while it stays
  // the same, so a drive C: that keeps failing is not told every second.
  std::vector<std::string>& failures = run.state.driveFailures;
  if (failures.empty() || failures.back() != why) failures.push_back(std::move(why));
  // Blanks fill columns 1 to 24, 1 to 29 and 1 to 34; each text starts in the column after.
  screen.at(15, 1);
  screen.toColumn(25);
  screen.print("WAIT!  ");
  screen.endLine();
  screen.endLine();
  screen.toColumn(30);
  screen.print("or press");
  screen.endLine();
  screen.endLine();
  screen.toColumn(35);
  screen.print("F10 to QUIT");
  screen.endLine();
  run.services.pause.wait(1.0);
}

}  // namespace cadence
