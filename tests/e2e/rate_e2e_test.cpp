// The program's own sampling window over the real serial adapter and clock, against the
// simulator's line emulation, at the fastest baud step and at a slow one. The slow steps are
// far into a whole run, so the run's steps are driven here directly, with the run prepared as
// usual. On a loaded machine the measured rate can fall anywhere below the line limit, so
// only what no delay can change is asserted: the window counts every exchange the simulator
// saw, its rate is that count over at least the window's length, and it never beats the line.
// How close it comes to the line limit is a figure of bench/run.sh.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "console/key_events.h"
#include "link/catalogue.h"
#include "link/prepare_command.h"
#include "measure/result_line.h"
#include "measure/sampling_window.h"
#include "platform/line_settings.h"
#include "platform/platform_settings.h"
#include "posix/posix_clock.h"
#include "posix/posix_files.h"
#include "posix/posix_serial_port.h"
#include "posix/posix_terminal.h"
#include "posix/posix_tone.h"
#include "posix/posix_wall_clock.h"
#include "run/prepare_run.h"
#include "state/run.h"
#include "state/run_state.h"
#include "support/run_rig.h"

namespace cadence::testing {
namespace {

/// /dev/null for the console: the run's screen output is not what this test looks at, and
/// the terminal the tests were started from (if any) stays untouched.
struct NullDevice {
  int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ~NullDevice() {
    ::close(in);
    ::close(out);
  }
};

PlatformSettings settingsFor(const std::string& port, const std::string& driveC) {
  PlatformSettings settings;
  settings.com2 = port;
  settings.driveC = driveC;
  return settings;
}

/// A run over the POSIX services that the program's main builds, on the simulator's line,
/// prepared as run preparation leaves it.
struct RateE2eTest : ::testing::Test {
  Rig rig{{"--type", "50"}};
  NullDevice null;
  PlatformSettings settings = settingsFor(rig.port(), rig.dir().path().string());
  KeyEvents keys;
  PosixTerminal terminal{keys, null.in, null.out};
  PosixSerialPort serial{terminal};
  PosixFiles files{settings};
  PosixClock clock;
  PosixTone tone{terminal};
  PosixWallClock wallClock;
  cadence::Run run{
      Services{terminal, keys, serial, files, clock, tone, terminal, wallClock, settings}};

  RateE2eTest() {
    keys.setSource(&terminal);
    RunSettings& s = run.state.settings;
    s.moduleType = "50";
    s.portName = "2";
    s.dataDrive = "c:";
    s.dataFileMode = "O";
    s.windowSeconds = 2;
    s.baudSteps = 7;
    prepareRun(run);
  }
};

struct Measured {
  unsigned baud;
  std::string command;
  float rate;
};

TEST_F(RateE2eTest, TheWindowCountsEveryExchangeAndNeverBeatsTheLineAtFastAndSlowRates) {
  // Entries 1 and 2 of type 50 ("CONFIG" and "CFG STAT") need no configuration exchange,
  // and their command/reply pairs differ in length. Baud steps 1 and 4: the fastest rate and
  // a slow one.
  std::vector<Measured> measured;
  std::vector<float> counts;
  for (const int baudStep : {1, 4}) {
    run.state.baudIndex = static_cast<float>(baudStep);
    ASSERT_TRUE(selectCatalogue(run.state));
    for (run.state.commandIndex = 1; run.state.commandIndex <= 2; run.state.commandIndex += 1) {
      prepareCommand(run);
      runSamplingWindow(run);
      measured.push_back(
          {catalogueBaudRow(baudStep).baud, run.state.commandToSend, run.state.samplesPerSec});
      counts.push_back(run.state.sampleCount);
      writeResultLine(run);
    }
  }

  const std::vector<LoggedCommand> log = rig.commandLog();
  const double window = run.state.settings.windowSeconds;
  for (std::size_t i = 0; i < measured.size(); ++i) {
    const Measured& m = measured[i];
    SCOPED_TRACE(m.command + " at " + std::to_string(m.baud));
    std::vector<const LoggedCommand*> exchanges;
    for (const LoggedCommand& c : log)
      if (c.baud == m.baud && c.command == m.command) exchanges.push_back(&c);
    ASSERT_GE(exchanges.size(), 1u);
    const std::string reply = exchanges.front()->reply;
    for (const LoggedCommand* c : exchanges) ASSERT_EQ(c->reply, reply) << "not a fixed pair";
    // Every command sent in the window was counted, and nothing else.
    EXPECT_EQ(counts[i], static_cast<float>(exchanges.size()));

    // The count over a second clock reading that is at least the window's length.
    EXPECT_GT(m.rate, 0.0f);
    EXPECT_LE(m.rate, counts[i] / window * (1 + 1e-6));

    // kBitsPerCharacter bit times a character; the command and the reply each end with one CR. The
    // line emulation times each exchange from its command's arrival, so every exchange of the
    // window takes at least its line time.
    const double charactersPerExchange =
        static_cast<double>(m.command.size() + 1 + reply.size() + 1);
    const double lineLimit =
        m.baud / static_cast<double>(kBitsPerCharacter) / charactersPerExchange;
    EXPECT_LE(m.rate, lineLimit * (1 + 1e-6)) << m.command << " / " << reply;
    std::cout << m.command << " at " << m.baud << " baud: " << m.rate << "/s, line limit "
              << lineLimit << "/s\n";
  }
}

}  // namespace
}  // namespace cadence::testing
