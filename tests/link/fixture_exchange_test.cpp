// The fixture exchanges of the baud change and the one-second pause after each exchange.

#include "link/fixture_exchange.h"

#include <gtest/gtest.h>

#include "link/port_text.h"
#include "support/prepared_run.h"

namespace cadence::testing {
namespace {

struct Cancelled {};

struct FixtureExchangeTest : ::testing::Test {
  FakePlatform p;
  FixtureExchangeTest() {
    prepareLikeTheRun(p.run, "11");
    p.settings.com1 = "/dev/test-com1";
    p.settings.com2 = "/dev/test-com2";
  }
  void replyWith(std::optional<std::string> reply) {
    p.serial.module = [reply](const std::string&, unsigned) { return reply; };
  }
};

TEST_F(FixtureExchangeTest, FixtureRepliesAreNeverExamined) {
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

TEST_F(FixtureExchangeTest, PauseLastsOneSecondUnlessAKeyEndsIt) {
  const double start = p.clock.time;
  pauseOneSecond(p.run);
  EXPECT_DOUBLE_EQ(p.clock.time - start, 1.0);
  EXPECT_EQ(p.pause.waits, std::vector<double>{1.0});
}

TEST_F(FixtureExchangeTest, OnlyAKeyPressedWhileThePauseRunsEndsIt) {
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

TEST_F(FixtureExchangeTest, AFunctionKeyDuringThePauseIsActedOnRightAfterIt) {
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
