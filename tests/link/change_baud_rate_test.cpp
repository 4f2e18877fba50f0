// The baud-rate change: seven exchanges at 9600 baud, each followed by a one-second
// pause, the configuration command framed by fixture commands, and its acknowledgement.

#include "link/change_baud_rate.h"

#include <gtest/gtest.h>

#include "link/catalogue.h"
#include "link/configuration_command.h"
#include "state/run_end.h"
#include "support/prepared_run.h"

namespace cadence::testing {
namespace {

// A type of its own, so that a test can tell the F10 handler's exception from a ModuleFailure.
struct Cancelled {};

struct ChangeBaudRateTest : ::testing::Test {
  FakePlatform p;
  // Refers into p, which must therefore be declared first: members are initialised in the order of
  // their declaration.
  RunState& s = p.run.state;

  ChangeBaudRateTest() {
    p.settings.com2 = "/dev/test-com2";
    prepareLikeTheRun(p.run, "11");
  }

  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    for (const auto& sent : p.serial.sent) out.push_back(sent.command);
    return out;
  }
  // The module under test answers its configuration command with `reply`; the fixture
  // module answers as the polite module does.
  void configurationReply(std::optional<std::string> reply) {
    // The reply is captured by value because the handler is called long after this function has
    // returned.
    p.serial.module = [reply](const std::string& command, unsigned baud) {
      if (command.rfind("%00", 0) == 0) return reply;
      return politeModule(command, baud);
    };
  }
  // The configuration command is the fourth of seven, with three fixture commands on either side;
  // this is why other tests look at sent[3].
  static std::vector<std::string> sequence(const std::string& configuration) {
    return {"#01A001", "#01A100", "#01A000", configuration, "#01A001", "#01A101", "#01A000"};
  }
};

TEST_F(ChangeBaudRateTest, SevenExchangesAt9600EachFollowedByAPause) {
  s.formatCode = "00";
  changeBaudRate(p.run);
  // After "%0000" come the type code 00 of type 11, the baud code 07 of 19200 baud and the format
  // code 00.
  EXPECT_EQ(commands(), sequence("%0000000700"));
  for (const auto& sent : p.serial.sent) {
    EXPECT_EQ(sent.baud, 9600u) << sent.command;
    EXPECT_EQ(sent.device, "/dev/test-com2") << sent.command;
  }
  // The last exchange is followed by a pause too, which makes seven and not six.
  EXPECT_EQ(p.pause.waits, std::vector<double>(7, 1.0));
  EXPECT_FALSE(p.run.ModulePort.isOpen());
  EXPECT_EQ(p.serial.opens, 1);
}

TEST_F(ChangeBaudRateTest, TheStepsBaudCodeGoesOutAt9600WhateverTheStep) {
  for (int step = 1; step <= kBaudSteps; ++step) {
    FakePlatform fresh;
    prepareLikeTheRun(fresh.run, "12", static_cast<float>(step));
    changeBaudRate(fresh.run);
    ASSERT_EQ(fresh.serial.sent.size(), 7u) << step;
    // Here the first 07 is the type code of type 12. Step 2 has baud code 06, so its command is
    // "%0000070600".
    EXPECT_EQ(fresh.serial.sent[3].command, "%000007" + catalogueBaudRow(step).baudCode + "00")
        << step;
    for (const auto& sent : fresh.serial.sent) EXPECT_EQ(sent.baud, 9600u) << step;
  }
}

TEST_F(ChangeBaudRateTest, ChecksumsTurnTheFormatCodeButAddNoChecksum) {
  struct Case {
    const char* formatBefore;
    float checksumOn;
    const char* formatAfter;
  };
  // Checksums set the 40 hex bit: "02" becomes "42", while "42" stays as it is, so the bit is not
  // added twice.
  const Case cases[] = {
      {"00", 0, "00"}, {"02", 0, "02"}, {"00", 1, "40"},
      {"02", 1, "42"}, {"42", 1, "42"}, {"03", 1, "43"},
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    prepareLikeTheRun(fresh.run, "11");
    fresh.run.state.settings.checksumOn = c.checksumOn;
    fresh.run.state.formatCode = c.formatBefore;
    changeBaudRate(fresh.run);
    ASSERT_EQ(fresh.serial.sent.size(), 7u);
    // The exact comparison also shows that no checksum digits follow the format code.
    EXPECT_EQ(fresh.serial.sent[3].command, std::string("%00000007") + c.formatAfter)
        << c.formatBefore << " checksums " << c.checksumOn;
    // The turned code is kept in the run state, not just sent.
    EXPECT_EQ(fresh.run.state.formatCode, c.formatAfter);
  }
}

TEST_F(ChangeBaudRateTest, AConfigurationReplyWithoutExclamationMarkIsAModuleFailure) {
  // An error reply, an empty line and silence all have to end in the same failure.
  for (std::optional<std::string> reply :
       {std::optional<std::string>("?00\r"), std::optional<std::string>("\r"),
        std::optional<std::string>()}) {
    FakePlatform fresh;
    prepareLikeTheRun(fresh.run, "11");
    fresh.serial.module = [reply](const std::string& command, unsigned baud) {
      return command.rfind("%00", 0) == 0 ? reply : politeModule(command, baud);
    };
    const std::string label = reply ? *reply : "(silent)";
    EXPECT_THROW(changeBaudRate(fresh.run), ModuleFailure) << label;
    // The failure comes after the configuration exchange and its pause; the closing
    // fixture commands are not sent, and the port is left open for the abort path.
    ASSERT_EQ(fresh.serial.sent.size(), 4u) << label;
    EXPECT_EQ(fresh.serial.sent[3].command, "%0000000700") << label;
    EXPECT_EQ(fresh.pause.waits.size(), 4u) << label;
    EXPECT_TRUE(fresh.run.ModulePort.isOpen()) << label;
  }
}

TEST_F(ChangeBaudRateTest, ASilentModuleFailsAfterTheReplyTimeout) {
  configurationReply(std::nullopt);
  // Taken after the fixture has prepared the run, so that only the change itself is timed.
  const double start = p.clock.time;
  EXPECT_THROW(changeBaudRate(p.run), ModuleFailure);
  // Three fixture exchanges and four pauses, the quiet wait before the configuration
  // command (24 character times at 9600 and 100 ms), and one reply timeout.
  const double exchange = p.serial.secondsPerExchange;
  const double settle = replyQuietSeconds(9600);
  // With exchanges of 0.05 s, the exchanges and pauses come to 4.15 s before the quiet wait and
  // the timeout are added.
  EXPECT_NEAR(p.clock.time - start,
              3 * exchange + 4 * 1.0 + settle + p.run.services.platform.replyTimeout, 1e-9);
}

TEST_F(ChangeBaudRateTest, AnyAcknowledgementLetsTheSequenceGoOn) {
  // Only the leading exclamation mark counts; the text after it is not checked.
  configurationReply("!garbage\r\n");
  changeBaudRate(p.run);
  EXPECT_EQ(commands(), sequence("%0000000700"));
}

TEST_F(ChangeBaudRateTest, FixtureRepliesAreNotExamined) {
  for (std::optional<std::string> fixtureReply :
       {std::optional<std::string>("?01\r"), std::optional<std::string>()}) {
    FakePlatform fresh;
    prepareLikeTheRun(fresh.run, "11");
    fresh.serial.module = [fixtureReply](const std::string& command, unsigned baud) {
      // The two characters after the lead sign are the address. Fixture commands carry 01 there
      // and the configuration command 00, so only the fixture's replies are spoiled.
      return command.substr(1, 2) == "01" ? fixtureReply : politeModule(command, baud);
    };
    changeBaudRate(fresh.run);
    EXPECT_EQ(fresh.serial.sent.size(), 7u);
    EXPECT_EQ(fresh.pause.waits.size(), 7u);
    EXPECT_FALSE(fresh.run.ModulePort.isOpen());
  }
}

TEST_F(ChangeBaudRateTest, APortOpenAtTheStepsRateIsClosedFirst) {
  openModulePort(p.run, 1);
  changeBaudRate(p.run);
  // One open is the test's own, the other is the change opening the port again at 9600.
  EXPECT_EQ(p.serial.opens, 2);
  EXPECT_EQ(p.serial.sent.front().baud, 9600u);
}

TEST_F(ChangeBaudRateTest, F10DuringAPauseEndsTheChangeThere) {
  // The exception leaves the pause through changeBaudRate(), so the third command is never sent.
  p.keys.arm(FunctionKey::F10, [] { throw Cancelled{}; });
  // Exchanges take 0.05 s: the second pause runs from 1.10 to 2.10.
  p.keySource.pressAt(1.5, FunctionKey::F10);
  EXPECT_THROW(changeBaudRate(p.run), Cancelled);
  EXPECT_EQ(commands(), (std::vector<std::string>{"#01A001", "#01A100"}));
}

TEST_F(ChangeBaudRateTest, F9DuringTheChangeWritesAndTheSequenceGoesOn) {
  int f9Runs = 0;
  p.keys.arm(FunctionKey::F9, [&] { ++f9Runs; });
  // This falls in the third pause, from 2.15 to 3.15, just before the configuration command.
  p.keySource.pressAt(2.5, FunctionKey::F9);
  changeBaudRate(p.run);
  EXPECT_EQ(f9Runs, 1);
  // The handler returns normally, so no command is lost or sent twice.
  EXPECT_EQ(commands(), sequence("%0000000700"));
}

}  // namespace
}  // namespace cadence::testing
