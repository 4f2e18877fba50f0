#include "link/port_text.h"

#include "state/run.h"

namespace cadence {

std::string portText(const Run& run, float baudRow) {
  return "com" + run.state.settings.portName + run.state.baudRow(baudRow).rateText +
         run.state.comOptions;
}

void openModulePort(Run& run, float baudRow) {
  run.ModulePort.close();
  run.ModulePort.open(portText(run, baudRow));
}

}  // namespace cadence
