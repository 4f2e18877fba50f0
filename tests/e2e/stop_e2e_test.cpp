// A sampling window that spans a stop of the program (SIGSTOP from outside, or SIGTSTP
// as Ctrl-Z sends it) goes on where it stopped: the rate it records leaves the time
// stopped out.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "results/table_names.h"
#include "support/run_files.h"
#include "support/run_rig.h"

namespace cadence::testing {
namespace {

// Three-second windows: a two-second stop early in one is most of what the window
// would count if the stop were not left out.
const std::string kThreeSecondWindows = "\"50\",\"2\",\"c\",\"O\",3,1\r\n";

double rateOf(const std::string& resultLine) {
  const std::size_t start = resultLine.find_first_of("0123456789");
  return std::stod(resultLine.substr(start));
}

// True when the process is stopped (state T in /proc).
bool isStopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'T';
}

// Columns of the window table: the line's limit per second, the shortest exchange in ms.
constexpr std::size_t kLineLimitColumn = 10;
constexpr std::size_t kExchangeMinColumn = 12;

// The fields of data row `n` (from 1) of the window table in the rig's results folder,
// once it is written (empty if it never is).
std::vector<std::string> windowTableRow(const Rig& rig, std::size_t n) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    const CrLfLines table = readCrLfLines(rig.path("results/" + windowTableName("n7cadenc")));
    if (table.lines.size() > n) {
      std::vector<std::string> fields(1);
      bool quoted = false;
      for (const char c : table.lines[n]) {
        if (c == '"') {
          quoted = !quoted;
        } else if (c == ',' && !quoted) {
          fields.emplace_back();
        } else {
          fields.back().push_back(c);
        }
      }
      return fields;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return {};
}

struct StoppedRun {
  const char* name;
  int signal;  // 0: the run that is not stopped, for comparison
  std::unique_ptr<Rig> rig;
  std::unique_ptr<ChildProcess> tester;
  bool stoppedInTheWindow = false;
};

TEST(StopE2eTest, AWindowThatSpansAStopRecordsTheRateOfTheTimeItRan) {
  StoppedRun runs[] = {
      {"not stopped", 0, {}, {}}, {"SIGSTOP", SIGSTOP, {}, {}}, {"SIGTSTP", SIGTSTP, {}, {}}};
  // The three run side by side, so the one that is not stopped sees the same load.
  for (StoppedRun& run : runs) {
    run.rig = std::make_unique<Rig>(std::vector<std::string>{"--type", "50"});
    writeFile(run.rig->configurationFile(), kThreeSecondWindows);
    ProcessOptions options = run.rig->testerOptions({"P"});
    options.env["N7_RESULTS"] = run.rig->path("results");
    run.tester = std::make_unique<ChildProcess>(options);
    run.tester->closeInput();
  }
  // The first result line is out: the second entry's window has begun.
  for (StoppedRun& run : runs) {
    if (run.signal == 0) continue;
    const bool shown = run.tester->waitForOutputWhere(
        [](const std::string& out) { return !shownResultLines(out).empty(); }, kRunEnd);
    ASSERT_TRUE(shown) << run.name << "\n" << run.tester->output();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (StoppedRun& run : runs)
    if (run.signal != 0) run.tester->kill(run.signal);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (StoppedRun& run : runs) {
    if (run.signal == 0) continue;
    // Whatever it wrote before it stopped; the second window must still have been running.
    run.tester->waitForOutputWhere([](const std::string&) { return false; }, Seconds(0.2));
    run.stoppedInTheWindow =
        isStopped(run.tester->pid()) && shownResultLines(run.tester->output()).size() == 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1800));
  for (StoppedRun& run : runs)
    if (run.signal != 0) run.tester->kill(SIGCONT);

  std::vector<double> rates;
  for (StoppedRun& run : runs) {
    const bool shown = run.tester->waitForOutputWhere(
        [](const std::string& out) { return shownResultLines(out).size() >= 2; }, kRunEnd);
    ASSERT_TRUE(shown) << run.name << "\n" << run.tester->output();
    rates.push_back(rateOf(shownResultLines(run.tester->output())[1]));
  }
  ASSERT_TRUE(runs[1].stoppedInTheWindow) << "SIGSTOP did not stop the second window";
  // The exchange in flight across the stop is neither timed nor counted: no exchange time
  // of the window falls below the line time (counted, it would be one of about 0 ms), but
  // for the 1 % to which the window's figures are kept.
  for (StoppedRun& run : runs) {
    if (!run.stoppedInTheWindow) continue;
    const std::vector<std::string> window = windowTableRow(*run.rig, 2);
    ASSERT_FALSE(window.empty()) << run.name;
    const double lineTimeMs = 1000 / std::stod(window.at(kLineLimitColumn));
    EXPECT_GE(std::stod(window.at(kExchangeMinColumn)), lineTimeMs * 0.99)
        << run.name << ": the line takes " << lineTimeMs << " ms";
  }
  // Left in, the two seconds stopped would make the rate a third of the other run's or less.
  EXPECT_GE(rates[1], 0.5 * rates[0]) << rates[1] << " against " << rates[0];
  if (!runs[2].stoppedInTheWindow) {
    // SIGTSTP does not stop a process group that no shell could continue (orphaned).
    std::cout << "SIGTSTP did not stop the tester here; that case was not tried\n";
  } else {
    EXPECT_GE(rates[2], 0.5 * rates[0]) << rates[2] << " against " << rates[0];
  }
  // Ended in order (SIGTERM acts as F10), so each lets its port and the port's lock file go.
  for (StoppedRun& run : runs) EXPECT_TRUE(run.tester->stop(SIGTERM, kQuickEnd)) << run.name;
}

}  // namespace
}  // namespace cadence::testing
