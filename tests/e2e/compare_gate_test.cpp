// cadencemeter-compare as a gate, on tables written here by the program's own writers: it
// fails a later run that did not complete or compared nothing, with a status of its own;
// it orders runs by their starts, refuses runs of two module types, counts a newly marked
// window as a failure, takes its options in the usual forms, and never passes on part of a
// table (a read that fails part-way, a directory, an empty file, a FIFO).

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "results/results_table.h"
#include "results/table_names.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace cadence::testing {
namespace {

struct Outcome {
  int code = -1;
  std::string output;
  std::string errors;
};

Outcome compare(const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {}) {
  ProcessOptions options;
  options.program = CADENCE_BINARY_DIR "/cadencemeter-compare";
  options.args = args;
  options.env = env;
  ChildProcess child(options);
  child.closeInput();
  const auto end = child.waitExit(Seconds(20));
  if (!end) return {-1, child.output(), child.errors() + " (still running)"};
  return {end->code(), child.output(), child.errors()};
}

// A run of three windows at 19200 baud, `rate` exchanges a second, of module type `type`.
struct GateRun {
  RunFacts facts;
  std::vector<WindowRecord> windows;
};

GateRun run(const std::string& start, double rate, const std::string& ending = "completed",
            const std::string& type = "50", const std::string& host = "bench-1") {
  GateRun r;
  r.facts.runStart = start;
  r.facts.host = host;
  r.facts.moduleType = type;
  r.facts.ending = ending;
  for (const char* command : {"$002B6", "$006BA", "#01A7"}) {
    WindowRecord w;
    w.runStart = start;
    w.host = host;
    w.checksumPass = true;
    w.baud = 19200;
    w.label = command;
    w.command = command;
    w.elapsedSeconds = 2.0;
    w.exchanges = static_cast<std::uint64_t>(rate * 2);
    w.rate = static_cast<float>(rate);
    w.lineLimit = 300;
    const double ms = 1000 / rate;
    w.latency = {w.exchanges, ms * 0.98, ms, ms * 1.01, ms * 1.02, ms * 1.05};
    r.windows.push_back(w);
  }
  return r;
}

// Writes the tables of `runs` as <name>-windows.csv and <name>-runs.csv in `dir`; runs
// with an empty ending get no row in the runs table (killed).
std::string tables(const TempDir& dir, const std::string& name, const std::vector<GateRun>& runs) {
  std::string windows = windowTableHeader(), facts = runsTableHeader();
  for (const GateRun& r : runs) {
    for (const WindowRecord& w : r.windows) windows += windowTableRow(w);
    if (!r.facts.ending.empty()) facts += runsTableRow(r.facts);
  }
  writeFile(dir / runsTableName(name), facts);
  writeFile(dir / windowTableName(name), windows);
  return dir / windowTableName(name);
}

const std::string kFirst = "2026-12-24T06:10:51.000+01:00";
const std::string kSecond = "2026-12-24T06:21:51.500+01:00";

TEST(CompareGateTest, ALaterRunThatDidNotCompleteOrComparedNothingFailsWithStatus3) {
  TempDir dir;
  GateRun failed = run(kSecond, 100, "module failure");
  failed.windows.clear();  // the module refused the first configuration command
  GateRun killed = run(kSecond, 100, "");
  GateRun other = run(kSecond, 100);
  for (WindowRecord& w : other.windows) w.command += "X";  // no window the earlier run had
  struct Case {
    const char* what;
    GateRun later;
    std::string says;
  };
  const Case cases[] = {
      {"module failure", failed, "did not complete: it ended: module failure"},
      {"cancelled", run(kSecond, 100, "cancelled"), "did not complete: it ended: cancelled"},
      {"interrupted", run(kSecond, 100, "interrupted"), "it ended: interrupted"},
      {"fatal", run(kSecond, 100, "fatal: Device I/O error in /dev/pts/7"),
       "it ended: fatal: Device I/O error"},
      {"killed", killed, "did not end in order (no row in "},
      {"nothing in common", other, "no window compared: no earlier run of module type 50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = compare({tables(dir, c.what, {run(kFirst, 100), c.later})});
    EXPECT_EQ(outcome.code, 3) << outcome.output << outcome.errors;
    EXPECT_NE(outcome.errors.find(c.says), std::string::npos) << outcome.errors;
  }
  // A table of one run alone compares nothing, and says so.
  const Outcome alone = compare({tables(dir, "alone", {run(kFirst, 100)})});
  EXPECT_EQ(alone.code, 3);
  EXPECT_NE(alone.errors.find("no window compared"), std::string::npos) << alone.errors;
  // The same later run, completed: it passes.
  const Outcome passed = compare({tables(dir, "passed", {run(kFirst, 100), run(kSecond, 100)})});
  EXPECT_EQ(passed.code, 0) << passed.output << passed.errors;
  EXPECT_NE(passed.output.find("3 of 3 windows compared, 0 flagged"), std::string::npos);
}

TEST(CompareGateTest, RunsAreOrderedByTheirStartsAndOfOneModuleType) {
  TempDir dir;
  // The table named first holds the later run (eleven minutes after the other).
  const std::string slow = tables(dir, "slow", {run(kSecond, 50)});
  const std::string fast = tables(dir, "fast", {run(kFirst, 100)});
  const Outcome outcome = compare({slow, fast});
  EXPECT_EQ(outcome.code, 1) << outcome.output << outcome.errors;
  EXPECT_NE(outcome.output.find("earlier: " + kFirst), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("this:    " + kSecond), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("regression: a flagged fall of 50.0%"), std::string::npos);
  // Named the wrong way round in one table: the same.
  const std::string both = tables(dir, "both", {run(kFirst, 100), run(kSecond, 50)});
  EXPECT_EQ(compare({"--earlier", kSecond, "--later", kFirst, both}).code, 1);

  const std::string other = tables(dir, "other", {run(kFirst, 100, "completed", "21")});
  const Outcome types = compare({other, slow});
  EXPECT_EQ(types.code, 2);
  EXPECT_NE(types.errors.find("different module types (21 and 50): not compared"),
            std::string::npos)
      << types.errors;
  EXPECT_EQ(types.output, "");
}

// A module that stops ending its replies: every window is marked, its rate no figure of the
// module; the gate fails it although no marked change is ever flagged.
TEST(CompareGateTest, AWindowNewlyMarkedFailsTheGate) {
  TempDir dir;
  GateRun cut = run(kSecond, 0.333);
  for (WindowRecord& w : cut.windows) w.cutReplies = 1;
  const Outcome outcome = compare({tables(dir, "cut", {run(kFirst, 146.764), cut})});
  EXPECT_EQ(outcome.code, 1) << outcome.output << outcome.errors;
  EXPECT_NE(outcome.output.find("regression: 3 windows newly marked"), std::string::npos)
      << outcome.output;
  EXPECT_NE(outcome.output.find("marked  (this: replies cut) 2026-12-24T06:10:51.000+01:00"),
            std::string::npos)
      << outcome.output;
}

TEST(CompareGateTest, OptionsInTheUsualForms) {
  TempDir dir;
  const std::string table = tables(dir, "t", {run(kFirst, 100), run(kSecond, 80)});
  EXPECT_EQ(compare({table}).code, 1);  // a fall of 20 %
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--max-fall=50", table},
                                               {"--max-fall", "50", table},
                                               {"-m50", table},
                                               {table, "-m", "50"}})
    EXPECT_EQ(compare(args).code, 0) << args[0];
  for (const char* help : {"-h", "--help"}) {
    const Outcome outcome = compare({help});
    EXPECT_EQ(outcome.code, 0);
    EXPECT_TRUE(outcome.output.starts_with("Usage: cadencemeter-compare")) << outcome.output;
  }
  const Outcome version = compare({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(version.output.starts_with("cadencemeter-compare ")) << version.output;
}

// Every table it cannot read whole, and every run it cannot find, is status 2 with one line
// naming the file or the run and why; nothing is printed on standard output.
TEST(CompareGateTest, WhatCannotBeReadWholeOrFoundIsStatus2) {
  TempDir dir;
  const std::string good = tables(dir, "good", {run(kFirst, 100), run(kSecond, 100)});
  // A run that ended before its first window: in the runs table, with no windows.
  GateRun failed = run("2026-12-24T06:30:00.000+01:00", 100, "module failure");
  failed.windows.clear();
  const std::string withFailed = tables(dir, "wf", {run(kFirst, 100), run(kSecond, 100), failed});
  const std::string empty = dir / windowTableName("empty");
  writeFile(empty, "");
  const std::string folder = dir / windowTableName("folder");
  ::mkdir(folder.c_str(), 0755);
  const std::string fifo = dir / windowTableName("fifo");
  ::mkfifo(fifo.c_str(), 0644);
  const std::string badRuns = tables(dir, "badruns", {run(kFirst, 100), run(kSecond, 100)});
  ::unlink((dir / runsTableName("badruns")).c_str());
  ::mkdir((dir / runsTableName("badruns")).c_str(), 0755);
  const std::string emptyRuns = tables(dir, "emptyruns", {run(kFirst, 100), run(kSecond, 100)});
  writeFile(dir / runsTableName("emptyruns"), "");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{}, "give one or two window tables"},
      {{"--fast", good}, "unknown option --fast"},
      {{"--max-fall=much", good}, "--max-fall takes a percentage"},
      {{good, "--earlier"}, "--earlier needs a value"},
      {{dir / "missing.csv"}, "cannot read " + (dir / "missing.csv") + ": no such file"},
      {{empty}, empty + ": window table: no header row"},
      {{folder}, "cannot read " + folder + ": Is a directory"},
      {{fifo}, "cannot read " + fifo + ": Not a regular file (a FIFO)"},
      {{badRuns}, "cannot read " + (dir / runsTableName("badruns")) + ": Is a directory"},
      {{emptyRuns}, dir / runsTableName("emptyruns") + ": runs table: no header row"},
      {{"--later", "2026-01-01T00:00:00+00:00", good}, "no run started at 2026-01-01"},
      {{"--earlier", "2026-12-24T06:30:00.000+01:00", withFailed},
       "the run started at 2026-12-24T06:30:00.000+01:00 has no windows in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const Outcome outcome = compare(c.args);
    EXPECT_EQ(outcome.code, 2) << outcome.output << outcome.errors;
    EXPECT_EQ(outcome.output, "");
    EXPECT_TRUE(outcome.errors.starts_with("cadencemeter-compare: ")) << outcome.errors;
    EXPECT_NE(outcome.errors.find(c.says), std::string::npos) << outcome.errors;
  }
}

// A read that fails part-way through (an I/O error after 3,222 bytes) is no table.
TEST(CompareGateTest, AReadThatFailsPartWayIsNoPass) {
  TempDir dir;
  std::vector<GateRun> runs;
  for (int i = 0; i < 8; ++i)
    runs.push_back(run("2026-12-24T0" + std::to_string(i + 1) + ":00:00.000+01:00", 100));
  const std::string table = tables(dir, "t", runs);
  ASSERT_GT(readFile(table).size(), 3222u);
  ASSERT_EQ(compare({table}).code, 0);
  for (const std::string& broken : {table, dir / runsTableName("t")}) {
    const std::size_t after = std::min<std::size_t>(3222, readFile(broken).size() / 2);
    // A sanitizer build wants its runtime first; the library goes before it all the same.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const Outcome outcome =
        compare({table}, {{"LD_PRELOAD", CADENCE_FAIL_READ_LIB},
                          {"CADENCE_FAIL_READ_PATH", broken},
                          {"CADENCE_FAIL_READ_AFTER", std::to_string(after)},
                          {"ASAN_OPTIONS", (asan ? std::string(asan) + ":" : std::string()) +
                                               "verify_asan_link_order=0"}});
    EXPECT_EQ(outcome.code, 2) << broken << "\n" << outcome.output << outcome.errors;
    EXPECT_NE(outcome.errors.find("cannot read " + broken + ": Disk not ready (part-way through)"),
              std::string::npos)
        << outcome.errors;
  }
}

}  // namespace
}  // namespace cadence::testing
