#include "link/configuration_command.h"

#include "link/line_time.h"
#include "link/port_text.h"
#include "platform/platform_settings.h"
#include "state/run.h"
#include "state/run_end.h"

namespace cadence {

std::string configurationCommand(const std::string& typeCode, const std::string& baudCode,
                                 const std::string& formatCode) {
  return "%0000" + typeCode + baudCode + formatCode;
}

std::string configurationCommand(const Run& run, float baudRow) {
  const RunState& s = run.state;
  return configurationCommand(s.typeCode, s.baudRow(baudRow).baudCode, s.formatCode);
}

void applyChecksumFormat(RunState& s) {
  if (s.formatCode.empty()) return;
  s.formatCode = "4" + s.formatCode.substr(s.formatCode.size() - 1);
}

double replyQuietSeconds(unsigned baud) {
  constexpr std::size_t kLongestReply = 24;  // characters
  constexpr double kDeliveryMargin = 0.1;    // seconds
  return kDeliveryMargin + lineTimeSeconds(kLongestReply, baud);
}

bool sendConfiguration(Run& run, const std::string& command, float portRow) {
  // A window may leave replies on their way (a reply with a comma makes it send two
  // commands for one reply); none of them may pass for the acknowledgement.
  run.ModulePort.discardUntilQuiet(replyQuietSeconds(run.state.baudRow(portRow).baud),
                                   run.services.platform.replyTimeout);
  run.ModulePort.send(command);
  const bool complete = run.ModulePort.readField(run.state.reply);
  return complete && !run.state.reply.empty() && run.state.reply[0] == '!';
}

void exchangeConfiguration(Run& run, const std::string& command, float portRow) {
  if (!sendConfiguration(run, command, portRow)) throw ModuleFailure{};
}

}  // namespace cadence
