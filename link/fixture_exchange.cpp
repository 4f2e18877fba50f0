/*
 * Carries out the fixture side of a baud change: the commands, their exchange and the pause.
 */
#include "link/fixture_exchange.h"

#include "console/key_events.h"
#include "platform/pause.h"
#include "state/run.h"

namespace cadence {

void setFixtureCommands(RunState& s) {
  s.fixtureCommand1 = kFixtureCommands[0];
  s.fixtureCommand2 = kFixtureCommands[1];
  s.fixtureCommand3 = kFixtureCommands[2];
  s.fixtureCommand4 = kFixtureCommands[3];
}

void exchangeFixture(Run& run, const std::string& command) {
  run.ModulePort.send(command);
  // The clear leaves an empty reply after a timeout, whatever the failed read stored.
  if (!run.ModulePort.readField(run.state.reply)) run.state.reply.clear();
}

void pauseOneSecond(Run& run) {
  // A key already waiting is handled before the pause begins.
  run.services.keys.service();
  run.services.pause.wait(1.0);
  run.services.keys.service();
}

}  // namespace cadence
