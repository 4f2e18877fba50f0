// The sampling window: the command it sends, the exchange loop and its end, and the rate
// it stores.

#include "measure/sampling_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "link/checksum.h"
#include "measure/window_figures.h"
#include "platform/errors.h"
#include "support/prepared_run.h"

namespace cadence::testing {
namespace {

struct Cancelled {};

struct SamplingWindowTest : ::testing::Test {
  FakePlatform p;
  RunState& s = p.run.state;

  SamplingWindowTest() {
    prepareLikeTheRun(p.run, "11");
    p.serial.secondsPerExchange = 0.25;
  }

  // The entry of type 11 with this label.
  void entry(const std::string& label) { takeEntry(p.run, catalogueEntry("11", label)); }
  void replyWith(std::string reply) {
    p.serial.module = [reply](const std::string&, unsigned) { return reply; };
  }
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    for (const auto& sent : p.serial.sent) out.push_back(sent.command);
    return out;
  }
};

TEST_F(SamplingWindowTest, TheCommandOfTheWindow) {
  struct Case {
    std::string label;
    std::string text;
    std::string formatCode;
    float checksumOn;
    std::string sent;
  };
  const Case cases[] = {
      {"CONFIG", "%", "00", 0, "%0000000700"},
      // 528 = 210: the checksum's last two digits.
      {"CONFIG", "%", "40", 1, "%000000074010"},
      {"CFG STAT", "$002", "00", 0, "$002"},
      {"CFG STAT", "$002", "40", 1, "$002B6"},
      {"DATA", "#00", "02", 0, "#00"},
      {"DATA", "#00FFF", "42", 1, "#00FFF55"},
      // Only the exact label "CONFIG" builds the configuration command.
      {"CONFIG ", "%", "00", 0, "%"},
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    prepareLikeTheRun(fresh.run, "11");
    fresh.run.state.entryLabel = c.label;
    fresh.run.state.entryText = c.text;
    fresh.run.state.formatCode = c.formatCode;
    fresh.run.state.settings.checksumOn = c.checksumOn;
    fresh.serial.module = [](const std::string&, unsigned) { return std::string("!00\r"); };
    runSamplingWindow(fresh.run);
    ASSERT_FALSE(fresh.serial.sent.empty());
    for (const auto& sent : fresh.serial.sent) {
      EXPECT_EQ(sent.command, c.sent) << c.label << " " << c.formatCode;
      EXPECT_EQ(sent.baud, 19200u);
    }
    EXPECT_EQ(fresh.run.state.commandToSend, c.sent);
  }
  // The checksum above is the documented one.
  EXPECT_EQ(checksumOf("%0000000740"), "10");
}

TEST_F(SamplingWindowTest, ConfigCommandUsesTypeAndBaudCodeOfTheStep) {
  FakePlatform fresh;
  prepareLikeTheRun(fresh.run, "21", 4);
  takeEntry(fresh.run, catalogueEntry("21", "CONFIG"));
  fresh.run.state.formatCode = "00";
  runSamplingWindow(fresh.run);
  EXPECT_EQ(fresh.serial.sent.at(0).command, "%0000300400");
  EXPECT_EQ(fresh.serial.sent.at(0).baud, 2400u);
}

TEST_F(SamplingWindowTest, CountsRepliesUntilTheClockReachesTheWindow) {
  entry("CFG STAT");
  s.baudIndex = 3;
  s.commandIndex = 5;
  runSamplingWindow(p.run);
  // Replies every 0.25 s: the eighth completes at 2.00, which ends the window.
  EXPECT_EQ(s.sampleCount, 8);
  EXPECT_EQ(p.serial.sent.size(), 8u);
  EXPECT_EQ(s.samplesPerSec, 4.0f);
  EXPECT_EQ(s.sampleReply, "!00AB12");
  // Stored at row 3, column 5: number 13 * 3 + 5 of the block; nothing else written.
  for (std::size_t i = 0; i < s.RateTable.size(); ++i)
    EXPECT_EQ(s.RateTable[i], i == 44 ? 4.0f : 0.0f) << "cell " << i;
}

TEST_F(SamplingWindowTest, EveryWindowMakesAtLeastOneExchange) {
  entry("SPAN CAL");
  p.serial.secondsPerExchange = 3;
  runSamplingWindow(p.run);
  EXPECT_EQ(s.sampleCount, 1);
  EXPECT_NEAR(s.samplesPerSec, 1.0f / 3, 1e-6);
  EXPECT_EQ(s.rateAt(1, 1), s.samplesPerSec);
}

// A break marked in the bytes the window's last read brought after its reply ends the
// window as one in the reply would, though no exchange reads them any more.
TEST_F(SamplingWindowTest, AMarkedBreakAfterTheLastReplyIsAnErrorOfTheWindow) {
  entry("SPAN CAL");
  p.serial.secondsPerExchange = 3;  // one exchange: its read is the window's last
  replyWith(std::string("!00AB12\r\xFF\0\0", 11));
  try {
    runSamplingWindow(p.run);
    ADD_FAILURE() << "the window ended without the break";
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "Break received on the serial line");
  }
  // A doubled 0xFF there is data, not an error.
  replyWith("!00AB12\r\xFF\xFF");
  runSamplingWindow(p.run);
  EXPECT_EQ(s.sampleReply, "!00AB12");
}

TEST_F(SamplingWindowTest, TheRateDividesByASecondClockReading) {
  entry("CFG STAT");
  s.settings.windowSeconds = 60;
  s.commandIndex = 2;
  p.serial.secondsPerExchange = 0.1;
  p.clock.stepPerReading = 0.001;
  p.clock.recordReadings = true;
  runSamplingWindow(p.run);
  ASSERT_GE(p.clock.readings.size(), 3u);
  const double zero = p.clock.readings.front();
  const double last = p.clock.readings.back();
  const double ending = p.clock.readings[p.clock.readings.size() - 2];
  // The reading that ended the loop reached the window; the divisor is the one after it.
  EXPECT_GE(ending - zero, 60.0);
  EXPECT_GT(last, ending);
  EXPECT_EQ(s.samplesPerSec, s.sampleCount / static_cast<float>(last - zero));
  EXPECT_EQ(s.rateAt(1, 2), s.samplesPerSec);
}

TEST_F(SamplingWindowTest, AReplyWithACommaCountsTwice) {
  replyWith("!1,2\r");
  p.serial.secondsPerExchange = 1;
  entry("CFG STAT");
  runSamplingWindow(p.run);
  // The first command's reply gives two samples at 1.00; the third command reads the
  // second reply's first field at 2.00. Without the comma it would be two samples.
  EXPECT_EQ(s.sampleCount, 3);
  EXPECT_EQ(p.serial.sent.size(), 3u);
  EXPECT_EQ(s.sampleReply, "!1");
  EXPECT_EQ(s.samplesPerSec, 1.5f);
}

TEST_F(SamplingWindowTest, ARepliesLineFeedIsSkippedAndCountsNothing) {
  replyWith("!00\r\n");
  entry("CFG STAT");
  runSamplingWindow(p.run);
  EXPECT_EQ(s.sampleCount, 8);
  EXPECT_EQ(s.sampleReply, "!00");
}

TEST_F(SamplingWindowTest, ASlowModuleIsWaitedForWhateverItsLineEnds) {
  // Replies take longer than the reply timeout; the wait for a reply has no limit, and a
  // line feed left by the reply before does not start the next reply's time limit.
  for (const std::string reply : {"!00\r", "!00\r\n"}) {
    FakePlatform fresh;
    prepareLikeTheRun(fresh.run, "11");
    fresh.run.state.settings.windowSeconds = 10;
    fresh.serial.secondsPerExchange = 4;
    fresh.serial.module = [reply](const std::string&, unsigned) { return reply; };
    takeEntry(fresh.run, catalogueEntry("11", "CFG STAT"));
    runSamplingWindow(fresh.run);
    EXPECT_EQ(fresh.run.state.sampleCount, 3) << ::testing::PrintToString(reply);
    EXPECT_EQ(fresh.run.state.samplesPerSec, 0.25f) << ::testing::PrintToString(reply);
    EXPECT_EQ(fresh.run.state.sampleReply, "!00") << ::testing::PrintToString(reply);
  }
}

TEST_F(SamplingWindowTest, TheWindowOpensThePortAtTheStepsRateAndLeavesItOpen) {
  entry("CFG STAT");
  s.baudIndex = 5;
  openModulePort(p.run, kBaudChangeRow);
  p.run.ModulePort.send(kFixtureCommands[2]);  // its reply is never read
  runSamplingWindow(p.run);
  EXPECT_EQ(p.serial.opens, 2);
  EXPECT_TRUE(p.run.ModulePort.isOpen());
  EXPECT_EQ(p.serial.sent.back().baud, 1200u);
  EXPECT_EQ(s.sampleReply, "!00AB12");
}

TEST_F(SamplingWindowTest, F10WhileWaitingForASilentModuleEndsTheWindow) {
  p.keys.arm(FunctionKey::F10, [] { throw Cancelled{}; });
  p.serial.module = [](const std::string&, unsigned) { return std::nullopt; };
  entry("CFG STAT");
  s.rateCell(1, 1) = 7;  // a rate from the first pass stays
  p.keySource.pressAt(30, FunctionKey::F10);
  EXPECT_THROW(runSamplingWindow(p.run), Cancelled);
  EXPECT_EQ(p.serial.sent.size(), 1u);
  EXPECT_EQ(s.rateAt(1, 1), 7);
}

// The window clock's way with a stop of the process, on the fake clock: the reading after
// a stop goes on from the reading before it, so the time between the two is left out, and
// says that a stop was left out.
class StoppingClock : public Clock {
 public:
  explicit StoppingClock(FakeClock& time) : time_(time) {}
  double now() override { return read().seconds; }
  Reading read() override {
    if (stopPending) {
      stopPending = false;
      ++stops_;
      lost_ = time_.time - shown_;
    }
    shown_ = time_.now() - lost_;
    return {shown_, stops_};
  }
  bool stopPending = false;  ///< the process stops before the next reading

 private:
  FakeClock& time_;
  double lost_ = 0;
  double shown_ = 0;
  std::uint64_t stops_ = 0;
};

TEST(SamplingWindowStopTest, AnExchangeThatSpansAStopIsNeitherTimedNorCounted) {
  // Replies every 0.25 s in a window of 2 s; the third exchange spans a stop. The clock
  // leaves the stop out with the rest of that exchange's time, so the window runs on until
  // eight exchanges it could time have filled it, and its rate is the module's own: counted
  // with a time of 0, the third would make the rate 4.5 and the shortest time 0.
  FakePlatform p;
  StoppingClock clock(p.clock);
  cadence::Run run(Services{p.console, p.keys, p.serial, p.roots, clock, p.tone, p.pause,
                            p.wallClock, p.settings});
  prepareLikeTheRun(run, "11");
  takeEntry(run, catalogueEntry("11", "CFG STAT"));
  p.serial.secondsPerExchange = 0.25;
  p.serial.module = [&](const std::string&, unsigned) {
    if (p.serial.sent.size() == 3) clock.stopPending = true;
    return std::optional<std::string>("!00AB12\r");
  };
  runSamplingWindow(run);
  EXPECT_EQ(p.serial.sent.size(), 9u);
  EXPECT_EQ(run.state.sampleCount, 8);
  EXPECT_EQ(run.state.samplesPerSec, 4.0f);
  const LatencyFigures times = run.state.tally.exchangeTimes.figures();
  EXPECT_EQ(times.count, 8u);
  EXPECT_DOUBLE_EQ(times.minMs, 250.0);
  EXPECT_DOUBLE_EQ(times.maxMs, 250.0);
}

TEST_F(SamplingWindowTest, ATurnaroundBelowZeroOnlyWithinTheResolutionIsZero) {
  // "$002" and "!00AB12", each with its end: 13 characters, 6.7708 ms at 19200 baud. The
  // median of 6.7 ms lies in a bucket 32.8 us wide, so it is known to about 16.4 us.
  const double lineTime = 13 * 10.0 / 19200;
  struct Case {
    double exchangeSeconds;
    double turnaroundMs;
  };
  const Case cases[] = {
      {lineTime - 10e-6, 0.0},    // within the resolution: no negative time
      {lineTime + 0.5e-3, 0.5},   // a real turnaround
      {lineTime - 50e-6, -0.05},  // further below: shown, as it is not the resolution
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    prepareLikeTheRun(fresh.run, "11");
    takeEntry(fresh.run, catalogueEntry("11", "CFG STAT"));
    fresh.serial.secondsPerExchange = c.exchangeSeconds;
    runSamplingWindow(fresh.run);
    const WindowRecord w = windowRecord(fresh.run);
    ASSERT_EQ(w.baud, 19200u);
    EXPECT_NEAR(w.lineTimeMs, lineTime * 1e3, 1e-9);
    EXPECT_NEAR(w.turnaroundP50Ms, c.turnaroundMs, 1e-6) << c.exchangeSeconds;
  }
}

TEST(SamplingWindowCountTest, AWindowOfMoreThan2To24ExchangesCountsEveryOne) {
  // Each exchange moves the clock on by 2^-20 s, its one reading. In a window of 17 s the
  // reading one step short of 17 s already shows as 17 in single precision (a tie, rounded
  // to even), so the window ends after 17 * 2^20 - 1 exchanges: beyond 2^24, where a
  // single-precision count would have stopped growing.
  FakePlatform p;
  InstantPort module("!00\r");
  cadence::Run run(Services{p.console, p.keys, module, p.roots, p.clock, p.tone, p.pause,
                            p.wallClock, p.settings});
  prepareLikeTheRun(run, "11");
  run.state.entryLabel = "CFG STAT";
  run.state.entryText = "$002";
  run.state.settings.windowSeconds = 17;
  p.clock.time = 0;
  p.clock.stepPerReading = 1.0 / (1 << 20);
  runSamplingWindow(run);
  constexpr std::uint64_t kExchanges = (17u << 20) - 1;
  static_assert(kExchanges > (1u << 24));
  EXPECT_EQ(module.commands, kExchanges);
  EXPECT_EQ(run.state.sampleCount, static_cast<float>(kExchanges));
  // The divisor is the reading after the one that ended the loop.
  const float elapsed = static_cast<float>((kExchanges + 1) * p.clock.stepPerReading);
  EXPECT_EQ(run.state.samplesPerSec, static_cast<float>(kExchanges) / elapsed);
  EXPECT_EQ(run.state.sampleReply, "!00");
}

}  // namespace
}  // namespace cadence::testing
