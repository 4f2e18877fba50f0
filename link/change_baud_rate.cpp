#include "link/change_baud_rate.h"

#include "link/configuration_command.h"
#include "link/fixture_exchange.h"
#include "link/port_text.h"
#include "state/run.h"
#include "state/run_end.h"

namespace cadence {

void changeBaudRate(Run& run) {
  RunState& s = run.state;
  auto fixture = [&run](const std::string& command) {
    exchangeFixture(run, command);
    pauseOneSecond(run);
  };

  openModulePort(run, kBaudChangeRow);
  fixture(s.fixtureCommand4);
  fixture(s.fixtureCommand1);
  fixture(s.fixtureCommand3);
  if (s.settings.checksumOn == 1) applyChecksumFormat(s);
  // The module takes its new rate without a checksum, in both passes. Its reply is
  // judged after the exchange's pause, like every exchange of the sequence.
  const bool acknowledged =
      sendConfiguration(run, configurationCommand(run, s.baudIndex), kBaudChangeRow);
  pauseOneSecond(run);
  if (!acknowledged) throw ModuleFailure{};
  fixture(s.fixtureCommand4);
  fixture(s.fixtureCommand2);
  fixture(s.fixtureCommand3);
  run.ModulePort.close();
}

}  // namespace cadence
