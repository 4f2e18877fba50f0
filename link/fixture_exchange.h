#pragma once
// The exchanges with the fixture module around a baud-rate change, and the one-second
// pause that follows every exchange of the change.

#include <string>

namespace cadence {

class Run;
struct RunState;

/// The fixture commands, fixtureCommand1 to fixtureCommand4: the baud change sends 4, 1
/// and 3 before its configuration command and 4, 2 and 3 after it.
inline constexpr const char* kFixtureCommands[] = {"#01A100", "#01A101", "#01A000", "#01A001"};

/// Sets fixtureCommand1 to fixtureCommand4 (run preparation does, once per run).
void setFixtureCommands(RunState& s);

/// Sends a fixture command and reads its reply into `reply`, which is not examined; a
/// reply that does not come in time counts as empty.
void exchangeFixture(Run& run, const std::string& command);

/// The one-second pause after an exchange; any key ends it early, and a function key
/// pressed meanwhile is acted on right after it.
void pauseOneSecond(Run& run);

}  // namespace cadence
