#include "link/exchange.h"

#include "platform/key_events.h"
#include "platform/pause.h"
#include "state/run.h"
#include "state/run_end.h"

namespace cadence {

std::string portText(const Run& run, float baudRow) {
  return "com" + run.s.settings.portName + run.s.baudRow(baudRow).rateText + run.s.comOptions;
}

std::string configurationCommand(const Run& run, float baudRow) {
  return "%0000" + run.s.typeCode + run.s.baudRow(baudRow).baudCode + run.s.formatCode;
}

void applyChecksumFormat(RunState& s) {
  if (s.formatCode.empty()) return;
  s.formatCode = "4" + s.formatCode.substr(s.formatCode.size() - 1);
}

void openModulePort(Run& run, float baudRow) {
  run.ModulePort.close();
  run.ModulePort.open(portText(run, baudRow));
}

bool sendConfiguration(Run& run, const std::string& command) {
  // A window may leave replies on their way (a reply with a comma makes it send two
  // commands for one reply); none of them may pass for the acknowledgement.
  run.ModulePort.settle();
  run.ModulePort.send(command);
  const bool complete = run.ModulePort.readField(run.s.reply);
  return complete && !run.s.reply.empty() && run.s.reply[0] == '!';
}

void exchangeConfiguration(Run& run, const std::string& command) {
  if (!sendConfiguration(run, command)) throw ModuleFailure{};
}

void exchangeFixture(Run& run, const std::string& command) {
  run.ModulePort.send(command);
  if (!run.ModulePort.readField(run.s.reply)) run.s.reply.clear();
}

void pauseOneSecond(Run& run) {
  run.io.keys.service();
  run.io.pause.wait(1.0);
  run.io.keys.service();
}

}  // namespace cadence
