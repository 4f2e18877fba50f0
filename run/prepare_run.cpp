#include "run/prepare_run.h"

#include "console/key_events.h"
#include "console/screen_model.h"
#include "link/catalogue.h"
#include "link/fixture_exchange.h"
#include "link/port_text.h"
#include "platform/errors.h"
#include "platform/pause.h"
#include "run/cancel_run.h"
#include "run/configuration.h"
#include "run/failure_tone.h"
#include "run/recover_data_drive.h"
#include "run/setup_dialog.h"
#include "state/run.h"

namespace cadence {

namespace {

void armKeys(Run& run) {
  run.services.keys.arm(FunctionKey::F10, [&run] { cancelRun(run); });
  run.services.keys.arm(FunctionKey::F9, [&run] { writeConfiguration(run); });
}

// A type the catalogue lacks would be measured from the wrong list: say so and ask again.
void refuseModuleType(Run& run) {
  std::string known;
  for (std::string_view type : kModuleTypes)
    known += (known.empty() ? "" : ", ") + std::string(type);
  // The type may come from the configuration file: its bytes must not steer the console.
  run.screen.print("Module type N7" + printableOnly(run.state.settings.moduleType) +
                   " is not known; the known types are " + known);
  run.screen.endLine();
  soundFailureTone(run);
  run.services.pause.wait(1.0);
}

void openDataFile(Run& run) {
  const RunSettings& settings = run.state.settings;
  for (;;) {
    // The mode's first letter: "O" writes over, anything else appends.
    const OpenMode mode = replacesDataFile(settings) ? OpenMode::Create : OpenMode::Append;
    // Pending keys are acted on before the open and held during it: a failure of their
    // handlers (a configuration or summary file that cannot be written) is not the data
    // file's, and must end the program rather than switch the drive.
    run.services.keys.service();
    try {
      KeyHold f9(run.services.keys, FunctionKey::F9);
      KeyHold f10(run.services.keys, FunctionKey::F10);
      run.DataFile.open(settings.dataDrive + settings.dataFileName + ".dat", mode);
      return;
    } catch (const FatalError& error) {
      recoverDataDrive(run, std::string(error.what()) + " in " + error.place());
    }
  }
}

void drawRunScreen(Run& run) {
  const RunState& s = run.state;
  Screen& screen = run.screen;
  screen.clear();
  screen.at(Screen::kStatusRow, 1);
  screen.print(s.title);
  screen.blanks(15);
  screen.print("Press F10 to QUIT");
  screen.at(2, 1);
  if (s.presetUsed == 1) {
    screen.print("Using Pre-Set configurations");
    screen.endLine();
  }
  screen.endLine();
  screen.print("Duration of sampling each command is ");
  screen.printNumber(s.settings.windowSeconds);
  screen.print(" seconds per baud");
  screen.endLine();
}

void writeDataHeading(Run& run) {
  FileChannel& file = run.DataFile;
  file.print(run.state.title);
  file.endLine();
  file.print("Duration of sampling each command is ");
  file.nextZone();
  file.printNumber(run.state.settings.windowSeconds);
  file.nextZone();
  file.print(" seconds per baud");
  file.endLine();
}

}  // namespace

void applySettingLimits(RunSettings& settings) {
  settings.portName = settings.portName.empty() ? "2:" : settings.portName + ":";
  settings.dataFileName =
      settings.dataFileName.empty() ? "n7cadenc" : settings.dataFileName.substr(0, 8);
  if (settings.baudSteps < 1 || settings.baudSteps > kBaudSteps) settings.baudSteps = kBaudSteps;
  if (settings.windowSeconds < 2 || settings.windowSeconds > 3600) settings.windowSeconds = 2;
}

void setRunConstants(RunState& s) {
  s.comOptions = kPortOptions;
  s.formatCode = "00";
  setFixtureCommands(s);
}

void loadRunCatalogue(RunState& s) {
  loadBaudTable(s);
  selectCatalogue(s);
}

void prepareRun(Run& run) {
  RunState& s = run.state;
  for (;;) {
    armKeys(run);
    applySettingLimits(s.settings);
    if (s.settings.moduleType.empty()) {
      runSetupDialog(run);
      continue;
    }
    if (!knownModuleType(s.settings.moduleType)) {
      refuseModuleType(run);
      runSetupDialog(run);
      continue;
    }
    break;
  }
  setRunConstants(s);
  // A missing adapter ends the run here, before the data file is emptied.
  checkModulePort(run);
  openDataFile(run);
  drawRunScreen(run);
  writeDataHeading(run);
  loadRunCatalogue(s);
}

}  // namespace cadence
