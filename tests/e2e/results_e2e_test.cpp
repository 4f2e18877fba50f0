// The results folder as the real programs leave it: a run killed half-way keeps every
// finished row, a folder the tester cannot write costs nothing else and is told in one line
// at the end, an unusable N7_RESULTS ends the program at start, and the median turnaround
// of a simulated module comes out as the simulator was set.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_bench.h"

namespace cadence::testing {
namespace {

constexpr std::size_t kWindowColumns = 23;
constexpr std::size_t kTurnaroundColumn = 15;

bool has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

std::vector<std::string> csvFields(const std::string& row) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (const char c : row) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  return out;
}

std::vector<std::string> entriesOf(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The tester's options with the results folder at `folder` in the bench's directory.
ProcessOptions withResults(const Bench& bench, const std::string& folder) {
  ProcessOptions options = bench.testerOptions();
  options.env["N7_RESULTS"] = bench.path(folder);
  return options;
}

// Types the answers of one pass with checksums and windows of `seconds`.
void answerOnePass(ChildProcess& tester, const std::string& seconds) {
  Answers answers = Answers::withChecksums();
  answers.seconds = seconds;
  tester.answer(answers.lines());
}

TEST(ResultsE2eTest, ARunKilledHalfWayKeepsEveryFinishedRow) {
  Bench bench({"--type", "50", "--instant"});
  ProcessOptions options = withResults(bench, "results");
  ChildProcess tester(options);
  answerOnePass(tester, "1");

  // Three result lines shown: the third window's row is being written or the fourth window
  // is under way; the first two rows are in the table for certain.
  const bool shown = tester.waitForOutputWhere(
      [](const std::string& out) {
        return resultLines(lfLines(out.substr(0, out.rfind('\n') + 1))).size() >= 3;
      },
      kRunEnd);
  ASSERT_TRUE(shown) << tester.output();
  tester.kill(SIGKILL);
  const auto end = tester.waitExit(kQuickEnd);
  removePortLock(bench.port());
  ASSERT_TRUE(end);
  ASSERT_TRUE(end->killedBy(SIGKILL)) << "the run ended before the kill:\n" << tester.output();

  const std::size_t shownLines = resultLines(lfLines(tester.output())).size();
  const CrLfLines table = readCrLfLines(bench.path("results/n7cadenc-windows.csv"));
  EXPECT_TRUE(table.complete) << "the table ends inside a row";
  ASSERT_GE(table.lines.size(), 1 + shownLines - 1);
  ASSERT_LE(table.lines.size(), 1 + shownLines);
  for (std::size_t i = 1; i < table.lines.size(); ++i) {
    const std::vector<std::string> row = csvFields(table.lines[i]);
    ASSERT_EQ(row.size(), kWindowColumns) << table.lines[i];
    EXPECT_GT(std::stoul(row[5]), 0u) << table.lines[i];  // exchanges
  }
  // A killed run writes no runs row and no report; nothing else appeared.
  EXPECT_EQ(entriesOf(bench.path("results")), std::vector<std::string>{"n7cadenc-windows.csv"});
}

TEST(ResultsE2eTest, AFolderTheTesterCannotWriteCostsNothingElseAndIsToldInOneLine) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an ordinary user";
  const std::string setpriv = systemTool("setpriv");
  if (setpriv.empty()) GTEST_SKIP() << "setpriv is not installed";
  Bench bench({"--type", "50", "--instant"});
  ASSERT_EQ(::chmod(bench.port().c_str(), 0666), 0);
  ASSERT_EQ(::chmod(bench.dir().path().c_str(), 0777), 0);
  ASSERT_TRUE(std::filesystem::create_directory(bench.path("results")));
  ASSERT_EQ(::chmod(bench.path("results").c_str(), 0555), 0);
  ProcessOptions options = withResults(bench, "results");
  options.wrapper = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  ChildProcess tester(options);
  answerOnePass(tester, "1");
  const auto end = tester.waitExit(kRunEnd);
  ASSERT_TRUE(end) << tester.output();
  EXPECT_EQ(end->code(), 0) << tester.output() << tester.errors();

  // The measurements and the program's own files (data file, summary) are all there.
  const std::vector<std::string> shown = resultLines(lfLines(tester.output()));
  EXPECT_EQ(shown.size(), 5u) << tester.output();
  EXPECT_EQ(resultLines(readCrLfLines(bench.dataFile()).lines).size(), shown.size());
  EXPECT_TRUE(std::filesystem::exists(bench.summaryFile()));
  EXPECT_TRUE(has(tester.output(), "Successful run completed!"));
  // One line on stderr names each results file.
  const std::string& errors = tester.errors();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_TRUE(errors.starts_with("cadencemeter: results not written: ")) << errors;
  for (const char* name : {"n7cadenc-windows.csv", "n7cadenc-runs.csv", "n7cadenc.html"})
    EXPECT_TRUE(has(errors, name)) << errors;
  EXPECT_TRUE(entriesOf(bench.path("results")).empty());
}

TEST(ResultsE2eTest, UnsetTheProgramWritesOnlyItsOwnFilesAndUnusableItEndsAtStart) {
  {
    Bench bench({"--type", "50", "--instant"});
    ChildProcess tester(bench.testerOptions());
    answerOnePass(tester, "0.2");
    const auto end = tester.waitExit(kRunEnd);
    ASSERT_TRUE(end && end->code() == 0) << tester.output();
    EXPECT_EQ(entriesOf(bench.dir().path()),
              (std::vector<std::string>{"commands.log", "n7cadenc.dat", "n7cdm123.wk1"}));
  }
  cadence::testing::TempDir dir;
  cadence::testing::writeFile(dir / "regular", "x");
  for (const std::string& value : {std::string(), dir / "regular", dir / "regular/results"}) {
    SCOPED_TRACE("N7_RESULTS=" + value);
    ProcessOptions options;
    options.program = testerPath();
    options.env = {{"N7_DRIVE_C", dir.path().string()}, {"N7_RESULTS", value}};
    options.directory = dir.path().string();
    ChildProcess tester(options);
    tester.closeInput();
    const auto end = tester.waitExit(kQuickEnd);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code(), 2) << tester.output() << tester.errors();
    const std::string& line = tester.errors();
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_TRUE(has(line, "N7_RESULTS")) << line;
    EXPECT_EQ(tester.output(), "");
  }
  // A folder that is missing is made.
  Bench bench({"--type", "50", "--instant"});
  ProcessOptions options = withResults(bench, "new/results");
  ChildProcess tester(options);
  answerOnePass(tester, "0.2");
  const auto end = tester.waitExit(kRunEnd);
  ASSERT_TRUE(end && end->code() == 0) << tester.output();
  EXPECT_EQ(
      entriesOf(bench.path("new/results")),
      (std::vector<std::string>{"n7cadenc-runs.csv", "n7cadenc-windows.csv", "n7cadenc.html"}));
}

// A setting that stops the program at start stops it before anything is made: the results
// folder does not come into being. A closed stdout is one such setting, said on stderr.
TEST(ResultsE2eTest, ARefusedSettingStopsTheProgramBeforeTheFolderIsMade) {
  cadence::testing::TempDir dir;
  struct Case {
    std::string what;
    std::map<std::string, std::string> env;
    std::vector<std::string> wrapper;
    std::string said;
  };
  const std::string folder = dir / "new/results";
  const std::vector<Case> cases = {
      {"a port that is no terminal",
       {{"N7_DRIVE_C", dir.path().string()}, {"N7_COM2", "/dev/null"}, {"N7_RESULTS", folder}},
       {},
       "N7_COM2"},
      {"stdout closed",
       {{"N7_DRIVE_C", dir.path().string()}, {"N7_RESULTS", folder}},
       {"/bin/sh", "-c", "exec \"$0\" \"$@\" >&-"},
       "standard output is closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessOptions options;
    options.program = testerPath();
    options.env = c.env;
    options.directory = dir.path().string();
    options.wrapper = c.wrapper;
    ChildProcess tester(options);
    tester.closeInput();
    const auto end = tester.waitExit(kQuickEnd);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code(), 2) << tester.output() << tester.errors();
    EXPECT_TRUE(has(tester.errors(), "cadencemeter: ")) << tester.errors();
    EXPECT_TRUE(has(tester.errors(), c.said)) << tester.errors();
    EXPECT_FALSE(std::filesystem::exists(dir / "new")) << tester.errors();
  }
}

// The simulator thinks 2 ms (plus or minus 0.5 ms) before each reply, on a line emulated
// at 19200 baud. The median turnaround of every window lies within 0.2 ms below that (the
// sample median and the histogram's rounding) and 3 ms above (the tester's own time and
// any scheduling delay of either program; a loaded machine only adds).
TEST(TurnaroundE2eTest, TheMedianTurnaroundIsTheSimulatorsThinkTime) {
  Bench bench({"--type", "50", "--turnaround", "2", "--jitter", "0.5", "--seed", "7"});
  ProcessOptions options = withResults(bench, "results");
  ChildProcess tester(options);
  answerOnePass(tester, "1");
  const auto end = tester.waitExit(kRunEnd);
  ASSERT_TRUE(end && end->code() == 0) << tester.output() << tester.errors();
  const CrLfLines table = readCrLfLines(bench.path("results/n7cadenc-windows.csv"));
  ASSERT_EQ(table.lines.size(), 1 + 5u);
  for (std::size_t i = 1; i < table.lines.size(); ++i) {
    const std::vector<std::string> row = csvFields(table.lines[i]);
    ASSERT_EQ(row.size(), kWindowColumns);
    EXPECT_EQ(row[2], "19200");
    const double turnaround = std::stod(row[kTurnaroundColumn]);
    EXPECT_GE(turnaround, 2.0 - 0.2) << table.lines[i];
    EXPECT_LE(turnaround, 2.0 + 3.0) << table.lines[i];
  }
}

}  // namespace
}  // namespace cadence::testing
