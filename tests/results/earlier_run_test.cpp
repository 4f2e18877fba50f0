// A run beside the runs before it: which earlier window is the comparable one, and which
// changes lie outside the noise of the two windows.

#include "results/earlier_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "measure/report_records.h"

namespace cadence::testing {
namespace {

// The start string is what ties a window to its run: it equals the runStart of a RunFacts row, and
// the turnaround gives the windows of different runs different rates.
WindowRecord windowOf(const std::string& start, bool checksum, unsigned baud,
                      const std::string& label, double turnaroundMs = 2.0) {
  WindowRecord w = reportWindow(checksum, baud, label, "#00", 8, turnaroundMs);
  w.runStart = start;
  return w;
}

RunFacts runOf(const std::string& start, const std::string& module) {
  RunFacts f = reportFacts();
  f.runStart = start;
  f.moduleType = module;
  return f;
}

TEST(EarlierRunTest, TheComparableWindowIsTheLatestEarlierRunsOfTheSameWindow) {
  const std::string a = "2026-12-20T10:00:00+01:00", b = "2026-12-21T10:00:00+01:00",
                    c = "2026-12-22T10:00:00+01:00", now = "2026-12-24T06:10:51+01:00";
  // The turnaround differs from run to run (1, 3, 5 and 4 ms), so a rate taken from the wrong run
  // would show in the rate checks at the end.
  PastRuns past;
  past.runs = {runOf(a, "12"), runOf(b, "12"), runOf(c, "21")};
  past.windows = {
      windowOf(a, false, 9600, "DATA", 1.0),
      windowOf(a, false, 19200, "DATA", 1.0),
      windowOf(b, false, 9600, "DATA", 3.0),
      windowOf(b, true, 19200, "DATA", 3.0),
      windowOf(c, false, 19200, "DATA", 5.0),                           // another module type
      windowOf("2026-12-23T10:00:00+01:00", false, 4800, "DATA", 4.0),  // no runs row
  };
  RunRecord run;
  run.facts = runOf(now, "12");
  // These six windows stand in the same order as the six rows of expected below; a window added
  // here needs its row there.
  run.windows = {windowOf(now, false, 9600, "DATA"), windowOf(now, false, 19200, "DATA"),
                 windowOf(now, true, 19200, "DATA"), windowOf(now, false, 4800, "DATA"),
                 windowOf(now, false, 2400, "DATA"), windowOf(now, false, 9600, "GCS")};
  const std::vector<std::optional<WindowChange>> changes = changesAgainstEarlier(past, run);
  ASSERT_EQ(changes.size(), run.windows.size());
  struct Expected {
    const char* what;
    std::optional<std::string> earlierStart;
  } expected[] = {
      {"the latest run that measured it", b},
      {"the other module type's run left out", a},
      {"the pass counts", b},
      {"a run of unknown module type still compares", "2026-12-23T10:00:00+01:00"},
      {"no earlier run at that baud", std::nullopt},
      {"no earlier run of that command", std::nullopt},
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(expected[i].what);
    // This has to be an ASSERT: the next line dereferences both optionals once changes[i] holds a
    // value, so the two must agree first.
    ASSERT_EQ(changes[i].has_value(), expected[i].earlierStart.has_value());
    if (changes[i]) EXPECT_EQ(changes[i]->earlierRunStart, *expected[i].earlierStart);
  }
  // The rates and the change as the windows hold them.
  EXPECT_EQ(changes[0]->earlierRate, past.windows[2].rate);
  // The first window is plain DATA at 9600, and its match is past.windows[2], run b's window with
  // the same three properties.
  EXPECT_EQ(changes[0]->thisRate, run.windows[0].rate);
  // The change is relative to the earlier rate: 10 exchanges per second before and 12 now give (12
  // / 10 - 1) * 100 = +20. The cast keeps the division in double, which the 1e-9 tolerance needs.
  EXPECT_NEAR(changes[0]->changePercent,
              (static_cast<double>(run.windows[0].rate) / past.windows[2].rate - 1.0) * 100.0,
              1e-9);
}

// The same 1 ms is judged against the length of an exchange. With ten bits to a character, one
// character lasts about 0.5 ms at 19200 baud but 33 ms at 300, where 1 ms more hardly moves the
// rate.
TEST(EarlierRunTest, AChangeIsFlaggedOnlyOutsideTheNoiseOfBothWindows) {
  struct Case {
    const char* what;
    unsigned baud;
    double earlierTurnaround, turnaround;
    bool flagged;
  } cases[] = {
      {"the same module", 19200, 2.0, 2.0, false},
      {"1 ms more where the line is short", 19200, 2.0, 3.0, true},
      {"1 ms less where the line is short", 19200, 3.0, 2.0, true},
      {"1 ms more where the line takes longer than the window's noise", 300, 2.0, 3.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // windowChange is handed its two windows directly and looks up no run, so "a" and "b" can
    // stand in for real start times.
    const WindowRecord earlier = windowOf("a", false, c.baud, "DATA", c.earlierTurnaround);
    const WindowRecord now = windowOf("b", false, c.baud, "DATA", c.turnaround);
    EXPECT_EQ(windowChange(earlier, now).flagged, c.flagged);
  }
  // A window without exchanges has no rate to compare: its noise has no bound.
  WindowRecord empty = windowOf("a", false, 19200, "DATA");
  // The count and the rate are cleared together, as a window that completed no exchange would hold
  // them. With infinite noise no change can lie outside it, hence flagged stays false.
  empty.exchanges = 0;
  empty.rate = 0;
  EXPECT_FALSE(windowChange(empty, windowOf("b", false, 19200, "DATA")).flagged);
  EXPECT_TRUE(std::isinf(rateNoise(empty)));
}

TEST(EarlierRunTest, EachPastRunIsSetBesideTheRunsBeforeIt) {
  // The last argument is the extra turnaround in milliseconds: the second run is 1 ms slower than
  // the first, which gives the negative change expected at the end.
  const RunRecord first = earlierRunOf(smallReportRecord(), "2026-12-20T10:00:00+01:00", 0.0);
  const RunRecord second = earlierRunOf(smallReportRecord(), "2026-12-21T10:00:00+01:00", 1.0);
  PastRuns past;
  past.runs = {first.facts, second.facts};
  past.windows = first.windows;
  past.windows.insert(past.windows.end(), second.windows.begin(), second.windows.end());
  const auto changes = changesOfPastRuns(past);
  ASSERT_EQ(changes.size(), 2u);
  // The first run has nothing before it, so its entries are all empty; a value here would mean
  // that the later run had been taken for an earlier one.
  for (const auto& change : changes.at(first.facts.runStart)) EXPECT_FALSE(change);
  for (const auto& change : changes.at(second.facts.runStart)) {
    // An ASSERT again, because the lines after it dereference the optional.
    ASSERT_TRUE(change);
    EXPECT_EQ(change->earlierRunStart, first.facts.runStart);
    EXPECT_LT(change->changePercent, 0);  // slower
  }
}

}  // namespace
}  // namespace cadence::testing
