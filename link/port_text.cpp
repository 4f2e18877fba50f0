/*
 * Builds the module port's text from the run's settings and a rate, then opens or checks the port
 * with it.
 */
#include "link/port_text.h"

#include "link/catalogue.h"
#include "state/run.h"

namespace cadence {

namespace {

std::string portTextAt(const RunState& s, const std::string& rateText) {
  return "com" + s.settings.portName + rateText + s.comOptions;
}

}  // namespace

std::string portText(const Run& run, float baudRow) {
  return portTextAt(run.state, run.state.baudRow(baudRow).rateText);
}

void openModulePort(Run& run, float baudRow) {
  run.ModulePort.close();
  run.ModulePort.open(portText(run, baudRow));
}

// The rate comes from the catalogue itself, so the run's read position stays put.
void checkModulePort(Run& run) {
  run.ModulePort.check(
      portTextAt(run.state, catalogueBaudRow(static_cast<int>(kBaudChangeRow)).rateText));
}

}  // namespace cadence
