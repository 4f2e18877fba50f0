#include "results/rate_comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "state/latency_histogram.h"

namespace cadence {
namespace {

// Windows as the window loop makes them: exchanges back to back until the window's length
// is reached, each time counted in the real histogram, the rate as the run state keeps it.
struct WindowMaker {
  std::mt19937_64 random{20};
  double medianMs = 10;
  double sigmaMs = 0.3;
  double stallChance = 0;  // of one exchange stalling
  double stallMeanMs = 0;  // the mean extra time of a stall (exponential)

  WindowRecord window(double seconds = 2) {
    std::normal_distribution<double> body(medianMs, sigmaMs);
    std::bernoulli_distribution stalls(stallChance);
    std::exponential_distribution<double> stall(stallMeanMs > 0 ? 1 / stallMeanMs : 1.0);
    LatencyHistogram histogram;
    double now = 0;
    std::uint64_t exchanges = 0;
    {
      LatencyHistogram::Laps laps(histogram, 0);
      while (now < seconds) {
        double ms = std::max(body(random), 0.1);
        if (stallChance > 0 && stalls(random)) ms += stall(random);
        now += ms / 1000;
        laps.lap(now);
      }
      exchanges = laps.count();
    }
    WindowRecord w;
    w.runStart = "2026-12-24T06:10:51+01:00";
    w.baud = 19200;
    w.command = "$006BA";
    w.exchanges = exchanges;
    w.elapsedSeconds = now;
    w.rate = static_cast<float>(static_cast<double>(exchanges) / now);
    w.latency = histogram.figures();
    return w;
  }
};

double standardDeviation(const std::vector<double>& values) {
  double mean = 0, squares = 0;
  for (const double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  for (const double v : values) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

RunRecord runOf(const std::vector<WindowRecord>& windows, const std::string& start = "s") {
  RunRecord run;
  run.facts.runStart = start;
  run.windows = windows;
  for (WindowRecord& w : run.windows) w.runStart = start;
  return run;
}

// The noise a window reports against the rate's real spread over many windows of the same
// kind: the spread and stall terms follow it (the count term is a floor on top), and two
// windows of the same kind are almost never flagged while a shift of the median is.
TEST(RateComparisonTest, TheNoiseFollowsTheRatesRealSpread) {
  struct Case {
    const char* name;
    double sigmaMs, stallChance, stallMeanMs;
  };
  const Case cases[] = {
      {"a line-paced window", 0.05, 0, 0},
      {"wide exchange times", 2.0, 0, 0},
      {"one exchange in fifty stalls 20 ms", 0.2, 0.02, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowMaker maker;
    maker.sigmaMs = c.sigmaMs;
    maker.stallChance = c.stallChance;
    maker.stallMeanMs = c.stallMeanMs;
    std::vector<WindowRecord> windows;
    std::vector<double> rates;
    double randomNoise = 0;
    for (int i = 0; i < 400; ++i) {
      windows.push_back(maker.window());
      rates.push_back(windows.back().rate);
      const RateNoise noise = rateNoise(windows.back());
      randomNoise += std::hypot(noise.spread, noise.stall) / 400;
      EXPECT_DOUBLE_EQ(noise.count, 1 / windows.back().elapsedSeconds);
    }
    const double spread = standardDeviation(rates);
    if (c.sigmaMs > 0.1) {
      // Where the exchange times vary, the estimate is of their size: not below the real
      // spread (that would flag noise), and not far above it (that would hide changes).
      EXPECT_GE(randomNoise, 0.8 * spread) << spread;
      EXPECT_LE(randomNoise, 1.5 * spread) << spread;
    }
    // With the count's term on top, pairs of windows of the same kind are not flagged.
    int flagged = 0;
    for (std::size_t i = 0; i + 1 < windows.size(); i += 2)
      flagged += compareRuns(runOf({windows[i]}), runOf({windows[i + 1]})).front().flagged;
    EXPECT_EQ(flagged, 0);

    // A change of 8 times the real noise of a difference (the spread of two windows, with
    // one exchange in each as the floor) is twice the threshold, and flagged nearly always;
    // the few misses are windows whose own noise, itself a sample, came out high (a long
    // stall). A noise overstated twice over would miss one in two.
    double meanRate = 0;
    for (const double r : rates) meanRate += r / static_cast<double>(rates.size());
    const double change = 8 * std::sqrt(2.0) * std::hypot(spread, 0.5);
    WindowMaker slower = maker;
    slower.medianMs += change / (meanRate * meanRate) * 1000;
    int found = 0;
    for (int i = 0; i < 100; ++i) {
      const std::vector<WindowChange> changes =
          compareRuns(runOf({maker.window()}), runOf({slower.window()}));
      found += changes.front().flaggedFall();
    }
    EXPECT_GE(found, 90) << "a change of " << change << "/s";
  }
}

TEST(RateComparisonTest, TheNoiseOfAWindowAsDerived) {
  WindowRecord w;
  w.exchanges = 200;
  w.elapsedSeconds = 2;
  w.rate = 100;
  w.latency = {200, 9.8, 10.0, 10.2563, 12.0, 20.0};
  const RateNoise noise = rateNoise(w);
  // (p90 - p50) / 1.2816 = 0.2 ms; rate^2 * sigma / sqrt(n) = 10000 * 0.0002 / 14.14.
  EXPECT_NEAR(noise.spread, 2.0 / std::sqrt(200.0), 1e-4);
  // 2 s less 200 median exchanges: nothing lost to stalls, whatever the slowest one took.
  EXPECT_NEAR(noise.stall, 0, 1e-9);
  EXPECT_DOUBLE_EQ(noise.count, 0.5);

  // 0.1 s lost, in stalls of at most 10 ms: sqrt(0.1 * 0.01) s of spread in T.
  w.elapsedSeconds = 2.1;
  w.rate = static_cast<float>(200 / 2.1);
  EXPECT_NEAR(rateNoise(w).stall, w.rate * std::sqrt(0.1 * 0.01) / 2.1, 1e-3);

  // Quantiles that share a bucket still leave the bucket's width of doubt.
  w.latency.p90Ms = w.latency.p50Ms;
  EXPECT_GT(rateNoise(w).spread, 0);

  // A window without exchange times has only its count to go by; one without exchanges
  // or without a length cannot be compared at all.
  w.latency = {};
  EXPECT_EQ(rateNoise(w).spread, 0);
  EXPECT_EQ(rateNoise(w).total, rateNoise(w).count);
  w.exchanges = 0;
  EXPECT_TRUE(std::isinf(rateNoise(w).total));
  w.exchanges = 200;
  w.elapsedSeconds = 0;
  EXPECT_TRUE(std::isinf(rateNoise(w).total));
}

WindowRecord steady(bool checksum, unsigned baud, const std::string& command, float rate) {
  WindowRecord w;
  w.checksumPass = checksum;
  w.baud = baud;
  w.label = command;
  w.command = command;
  w.elapsedSeconds = 2;
  w.exchanges = static_cast<std::uint64_t>(rate * 2);
  w.rate = rate;
  w.latency = {w.exchanges, 1000 / rate, 1000 / rate, 1000 / rate, 1000 / rate, 1000 / rate};
  return w;
}

TEST(RateComparisonTest, WindowsAreMatchedByPassBaudAndCommandAndFlaggedOutsideTheNoise) {
  const RunRecord earlier =
      runOf({steady(false, 19200, "$006", 100), steady(true, 19200, "$006", 100),
             steady(false, 9600, "$006", 50), steady(false, 19200, "#00A", 130)},
            "2026-12-24T06:00:00+01:00");
  const RunRecord current =
      runOf({steady(false, 19200, "$006", 100.5), steady(true, 19200, "$006", 80),
             steady(false, 9600, "$006", 60), steady(false, 4800, "$006", 25)},
            "2026-12-24T07:00:00+01:00");
  const std::vector<WindowChange> changes = compareRuns(earlier, current);
  ASSERT_EQ(changes.size(), 4u);
  // Half a percent: inside the noise of two 2-second windows (about 0.7/s, so 2.8/s).
  EXPECT_EQ(changes[0].earlierRate, 100);
  EXPECT_NEAR(*changes[0].changePercent, 0.5, 1e-9);
  EXPECT_FALSE(changes[0].flagged);
  EXPECT_NEAR(changes[0].noise, std::sqrt(0.5), 0.01);
  // The checksum pass is another window than the plain one.
  EXPECT_NEAR(*changes[1].changePercent, -20, 1e-9);
  EXPECT_TRUE(changes[1].flaggedFall());
  EXPECT_EQ(changes[1].earlierRunStart, earlier.facts.runStart);
  EXPECT_TRUE(changes[2].flagged);
  EXPECT_FALSE(changes[2].flaggedFall());
  EXPECT_FALSE(changes[3].earlierRate);
  EXPECT_FALSE(changes[3].changePercent);
  EXPECT_FALSE(changes[3].flagged);
  EXPECT_EQ(changes[3].earlierRunStart, "");
  EXPECT_NEAR(*largestFlaggedFall(changes), 20, 1e-9);

  // A rate of 0 before gives no percentage; a flagged rise is no fall.
  RunRecord stopped = earlier;
  stopped.windows[0].rate = 0;
  EXPECT_FALSE(compareRuns(stopped, current).front().changePercent);
  EXPECT_FALSE(largestFlaggedFall({changes[0], changes[2], changes[3]}));

  // A window whose rate is no real figure (replies cut, above the line limit), on either
  // side, is set beside the other but never flagged.
  for (const bool inEarlier : {false, true}) {
    RunRecord before = earlier, after = current;
    WindowRecord& marked = inEarlier ? before.windows[1] : after.windows[1];
    marked.cutReplies = 3;
    const WindowChange change = compareRuns(before, after)[1];
    EXPECT_NEAR(*change.changePercent, -20, 1e-9) << inEarlier;
    EXPECT_FALSE(change.flagged) << inEarlier;
  }
}

TEST(RateComparisonTest, EachWindowIsComparedWithTheLatestEarlierRunOfItsTypeThatRecordedIt) {
  const auto run = [](const std::string& start, const std::string& type,
                      std::vector<WindowRecord> windows) {
    RunRecord r = runOf(windows, start);
    r.facts.moduleType = type;
    return r;
  };
  // In table order; the second run started first (its clock an hour behind, its offset
  // says so), the fourth is of another type, the last is the current run itself.
  const std::vector<RunRecord> history = {
      run("2026-12-24T06:30:00+01:00", "50",
          {steady(true, 19200, "$006", 100), steady(true, 9600, "$006", 50)}),
      run("2026-12-24T05:00:00+00:00", "50",
          {steady(true, 19200, "$006", 90), steady(true, 2400, "$006", 12)}),
      run("2026-12-24T06:40:00+01:00", "50", {steady(true, 19200, "$006", 101)}),
      run("2026-12-24T06:50:00+01:00", "11",
          {steady(true, 19200, "$006", 70), steady(true, 9600, "$006", 30)}),
      run("not a time", "50", {steady(true, 9600, "$006", 40)}),
      run("2026-12-24T07:00:00+01:00", "50",
          {steady(true, 19200, "$006", 99), steady(true, 9600, "$006", 49),
           steady(true, 2400, "$006", 12), steady(true, 1200, "$006", 6)}),
      run("2026-12-24T08:00:00+01:00", "50", {steady(true, 19200, "$006", 10)}),
  };
  const RunRecord& current = history[5];
  const std::vector<WindowChange> changes = compareWithHistory(history, current);
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes[0].earlierRunStart, "2026-12-24T06:40:00+01:00");
  EXPECT_EQ(changes[0].earlierRate, 101);
  EXPECT_EQ(changes[1].earlierRunStart, "2026-12-24T06:30:00+01:00");
  EXPECT_EQ(changes[2].earlierRunStart, "2026-12-24T05:00:00+00:00");
  EXPECT_FALSE(changes[3].earlierRate);

  // The current run need not be in the history (the report holds it in memory).
  RunRecord outside = current;
  const std::vector<RunRecord> before(history.begin(), history.begin() + 5);
  EXPECT_EQ(compareWithHistory(before, outside)[0].earlierRunStart, "2026-12-24T06:40:00+01:00");
  // A run of unknown type (no row in the runs table) is compared only with its kind.
  outside.facts.moduleType = "";
  EXPECT_FALSE(compareWithHistory(history, outside)[0].earlierRate);

  EXPECT_EQ(latestRun(history), &history[6]);
  EXPECT_EQ(latestRun({}), nullptr);
}

}  // namespace
}  // namespace cadence
