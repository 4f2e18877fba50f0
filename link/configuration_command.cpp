#include "link/configuration_command.h"

#include "state/run.h"
#include "state/run_end.h"

namespace cadence {

std::string configurationCommand(const Run& run, float baudRow) {
  return "%0000" + run.state.typeCode + run.state.baudRow(baudRow).baudCode + run.state.formatCode;
}

void applyChecksumFormat(RunState& s) {
  if (s.formatCode.empty()) return;
  s.formatCode = "4" + s.formatCode.substr(s.formatCode.size() - 1);
}

bool sendConfiguration(Run& run, const std::string& command) {
  // A window may leave replies on their way (a reply with a comma makes it send two
  // commands for one reply); none of them may pass for the acknowledgement.
  run.ModulePort.settle();
  run.ModulePort.send(command);
  const bool complete = run.ModulePort.readField(run.state.reply);
  return complete && !run.state.reply.empty() && run.state.reply[0] == '!';
}

void exchangeConfiguration(Run& run, const std::string& command) {
  if (!sendConfiguration(run, command)) throw ModuleFailure{};
}

}  // namespace cadence
