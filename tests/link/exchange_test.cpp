// One exchange as the baud-rate change and command preparation make it: the port text,
// the acknowledgement check of configuration replies and the pause after an exchange.

#include "link/exchange.h"

#include <gtest/gtest.h>

#include "link/prepared_run.h"
#include "state/run_end.h"

namespace cadence::testing {
namespace {

struct Cancelled {};

struct ExchangeTest : ::testing::Test {
  FakePlatform p;
  ExchangeTest() {
    prepareLikeTheRun(p.run, "11");
    p.settings.com1 = "/dev/test-com1";
    p.settings.com2 = "/dev/test-com2";
  }
  void replyWith(std::optional<std::string> reply) {
    p.serial.module = [reply](const std::string&, unsigned) { return reply; };
  }
};

TEST_F(ExchangeTest, PortTextNamesPortRateAndOptions) {
  EXPECT_EQ(portText(p.run, 1), "com2:19200,n,8,1,rs,ds,cs,cd");
  EXPECT_EQ(portText(p.run, 2), "com2:9600,n,8,1,rs,ds,cs,cd");
  EXPECT_EQ(portText(p.run, 7), "com2:300,n,8,1,rs,ds,cs,cd");
  p.run.state.settings.portName = "1:";
  EXPECT_EQ(portText(p.run, 3), "com1:4800,n,8,1,rs,ds,cs,cd");
}

TEST_F(ExchangeTest, OpenModulePortReopensAtTheRowsRate) {
  openModulePort(p.run, 2);
  openModulePort(p.run, 5);
  p.run.ModulePort.send("$002");
  EXPECT_EQ(p.serial.opens, 2);
  ASSERT_EQ(p.serial.sent.size(), 1u);
  EXPECT_EQ(p.serial.sent[0].baud, 1200u);
  EXPECT_EQ(p.serial.sent[0].device, "/dev/test-com2");
}

TEST_F(ExchangeTest, AConfigurationReplyMustBeginWithAnExclamationMark) {
  struct Case {
    std::optional<std::string> reply;
    bool acknowledged;
  };
  const Case cases[] = {
      {"!00\r", true},   {"!\r", true},         {"!whatever follows\r", true},
      {"  !00\r", true},  // leading blanks are not part of the field
      {"!00\r\n", true}, {"?00\r", false},      {">+1.234\r", false},
      {"\r", false},                             // an empty reply
      {"x!00\r", false}, {std::nullopt, false},  // a silent module: fails after the reply timeout
      {"!00", false},                            // a reply that never ends
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    prepareLikeTheRun(fresh.run, "11");
    fresh.serial.module = [&c](const std::string&, unsigned) { return c.reply; };
    openModulePort(fresh.run, 2);
    const double start = fresh.clock.time;
    const std::string label = c.reply ? *c.reply : "(silent)";
    if (c.acknowledged) {
      EXPECT_NO_THROW(exchangeConfiguration(fresh.run, "%0000000700")) << label;
    } else {
      EXPECT_THROW(exchangeConfiguration(fresh.run, "%0000000700"), ModuleFailure) << label;
      // A failure leaves the port open for the abort path to close.
      EXPECT_TRUE(fresh.run.ModulePort.isOpen()) << label;
    }
    // At most the quiet wait before the command and the reply timeout.
    EXPECT_LE(fresh.clock.time - start,
              0.1 + 24 * 10.0 / 9600 + fresh.run.services.platform.replyTimeout)
        << label;
    ASSERT_EQ(fresh.serial.sent.size(), 1u);
    EXPECT_EQ(fresh.serial.sent[0].command, "%0000000700");
  }
}

TEST_F(ExchangeTest, FixtureRepliesAreNeverExamined) {
  openModulePort(p.run, 2);
  replyWith("?01\r");
  exchangeFixture(p.run, "#01A001");
  EXPECT_EQ(p.run.state.reply, "?01");
  replyWith(std::nullopt);
  p.run.state.reply = "old";
  exchangeFixture(p.run, "#01A100");
  EXPECT_EQ(p.run.state.reply, "");
  replyWith(">1");  // begun but never ended: taken as no reply
  exchangeFixture(p.run, "#01A000");
  EXPECT_EQ(p.run.state.reply, "");
  EXPECT_EQ(p.serial.sent.size(), 3u);
}

TEST_F(ExchangeTest, PauseLastsOneSecondUnlessAKeyEndsIt) {
  const double start = p.clock.time;
  pauseOneSecond(p.run);
  EXPECT_DOUBLE_EQ(p.clock.time - start, 1.0);
  EXPECT_EQ(p.pause.waits, std::vector<double>{1.0});
}

TEST_F(ExchangeTest, OnlyAKeyPressedWhileThePauseRunsEndsIt) {
  // Typed before the pause began (and already taken in): the pause runs its second.
  p.keySource.pressOtherKeyAt(0);
  p.keys.service();
  double start = p.clock.time;
  pauseOneSecond(p.run);
  EXPECT_DOUBLE_EQ(p.clock.time - start, 1.0);
  // Typed but not taken in yet when the pause begins: the same.
  p.keySource.pressOtherKeyAt(0);
  start = p.clock.time;
  pauseOneSecond(p.run);
  EXPECT_DOUBLE_EQ(p.clock.time - start, 1.0);
  // Pressed while it runs: it ends there.
  p.keySource.pressOtherKeyAt(0.4);
  start = p.clock.time;
  pauseOneSecond(p.run);
  EXPECT_NEAR(p.clock.time - start, 0.4, 1e-9);
}

TEST_F(ExchangeTest, AFunctionKeyDuringThePauseIsActedOnRightAfterIt) {
  std::vector<double> f9At;
  p.keys.arm(FunctionKey::F9, [&] { f9At.push_back(p.clock.time); });
  const double start = p.clock.time;
  p.keySource.pressAt(0.25, FunctionKey::F9);
  pauseOneSecond(p.run);
  ASSERT_EQ(f9At.size(), 1u);
  EXPECT_DOUBLE_EQ(f9At[0] - start, 0.25);
  EXPECT_DOUBLE_EQ(p.clock.time - start, 0.25);

  p.keys.arm(FunctionKey::F10, [] { throw Cancelled{}; });
  p.keySource.pressAt(0.5, FunctionKey::F10);
  EXPECT_THROW(pauseOneSecond(p.run), Cancelled);
}

}  // namespace
}  // namespace cadence::testing
