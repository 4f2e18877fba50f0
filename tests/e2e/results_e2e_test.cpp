// The results folder as the real programs leave it: a run killed half-way keeps every
// finished row, a folder the tester cannot write costs nothing else and is told in one line
// at the end, an unusable N7_RESULTS ends the program at start, and the median turnaround
// of a simulated module comes out as the simulator was set.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "results/table_reader.h"
#include "support/run_rig.h"

namespace cadence::testing {
namespace {

constexpr std::size_t kWindowColumns = 25;
constexpr std::size_t kTurnaroundColumn = 17;

bool has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

// The fields of one row of a table, read as the results code reads its own tables.
std::vector<std::string> csvFields(const std::string& row) {
  const std::vector<CsvRecord> records = csvRecords(row);
  return records.empty() ? std::vector<std::string>{""} : records.front().fields;
}

std::vector<std::string> entriesOf(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The tester's options with the results folder at `folder` in the rig's directory.
ProcessOptions withResults(const Rig& rig, const std::string& folder) {
  ProcessOptions options = rig.testerOptions();
  options.env["N7_RESULTS"] = rig.path(folder);
  return options;
}

// Types the answers of one pass with checksums and windows of `seconds`.
void answerOnePass(ChildProcess& tester, const std::string& seconds) {
  Answers answers = Answers::withChecksums();
  answers.seconds = seconds;
  tester.answer(answers.lines());
}

TEST(ResultsE2eTest, ARunKilledHalfWayKeepsEveryFinishedRow) {
  Rig rig({"--type", "50", "--instant"});
  ProcessOptions options = withResults(rig, "results");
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
  removePortLock(rig.port());
  ASSERT_TRUE(end);
  ASSERT_TRUE(end->killedBy(SIGKILL)) << "the run ended before the kill:\n" << tester.output();

  const std::size_t shownLines = resultLines(lfLines(tester.output())).size();
  const CrLfLines table = readCrLfLines(rig.path("results/n7cadenc-windows.csv"));
  EXPECT_TRUE(table.complete) << "the table ends inside a row";
  ASSERT_GE(table.lines.size(), 1 + shownLines - 1);
  ASSERT_LE(table.lines.size(), 1 + shownLines);
  for (std::size_t i = 1; i < table.lines.size(); ++i) {
    const std::vector<std::string> row = csvFields(table.lines[i]);
    ASSERT_EQ(row.size(), kWindowColumns) << table.lines[i];
    EXPECT_GT(std::stoul(row[7]), 0u) << table.lines[i];  // exchanges
  }
  // A killed run writes no runs row; its report is the page of a run under way that its
  // start made, and nothing else appeared.
  const std::vector<std::string> entries = entriesOf(rig.path("results"));
  ASSERT_EQ(entries.size(), 2u) << ::testing::PrintToString(entries);
  EXPECT_TRUE(entries[0].ends_with(".html")) << entries[0];
  EXPECT_EQ(entries[1], "n7cadenc-windows.csv");
}

TEST(ResultsE2eTest, AFolderTheTesterCannotWriteCostsNothingElseAndIsToldInOneLine) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an ordinary user";
  const std::string setpriv = systemTool("setpriv");
  if (setpriv.empty()) GTEST_SKIP() << "setpriv is not installed";
  Rig rig({"--type", "50", "--instant"});
  ASSERT_EQ(::chmod(rig.port().c_str(), 0666), 0);
  ASSERT_EQ(::chmod(rig.dir().path().c_str(), 0777), 0);
  ASSERT_TRUE(std::filesystem::create_directory(rig.path("results")));
  ASSERT_EQ(::chmod(rig.path("results").c_str(), 0555), 0);
  ProcessOptions options = withResults(rig, "results");
  options.wrapper = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  ChildProcess tester(options);
  answerOnePass(tester, "1");
  const auto end = tester.waitExit(kRunEnd);
  ASSERT_TRUE(end) << tester.output();
  EXPECT_EQ(end->code(), 0) << tester.output() << tester.errors();

  // The measurements and the program's own files (data file, summary) are all there.
  const std::vector<std::string> shown = resultLines(lfLines(tester.output()));
  EXPECT_EQ(shown.size(), 5u) << tester.output();
  EXPECT_EQ(resultLines(readCrLfLines(rig.dataFile()).lines).size(), shown.size());
  EXPECT_TRUE(std::filesystem::exists(rig.summaryFile()));
  EXPECT_TRUE(has(tester.output(), "Successful run completed!"));
  // One line on stderr names each results file.
  const std::string& errors = tester.errors();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_TRUE(errors.starts_with("cadencemeter: results not written: ")) << errors;
  for (const char* name :
       {"n7cadenc-windows.csv", "n7cadenc-runs.csv", "n7cadenc.html", "n7cadenc-20"})
    EXPECT_TRUE(has(errors, name)) << errors;
  EXPECT_TRUE(entriesOf(rig.path("results")).empty());
}

TEST(ResultsE2eTest, UnsetTheProgramWritesOnlyItsOwnFilesAndUnusableItEndsAtStart) {
  {
    Rig rig({"--type", "50", "--instant"});
    ChildProcess tester(rig.testerOptions());
    answerOnePass(tester, "0.2");
    const auto end = tester.waitExit(kRunEnd);
    ASSERT_TRUE(end && end->code() == 0) << tester.output();
    EXPECT_EQ(entriesOf(rig.dir().path()),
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
  Rig rig({"--type", "50", "--instant"});
  ProcessOptions options = withResults(rig, "new/results");
  ChildProcess tester(options);
  answerOnePass(tester, "0.2");
  const auto end = tester.waitExit(kRunEnd);
  ASSERT_TRUE(end && end->code() == 0) << tester.output();
  // The tables, the run's own report (named by its start) and the index.
  const std::vector<std::string> made = entriesOf(rig.path("new/results"));
  ASSERT_EQ(made.size(), 4u);
  EXPECT_TRUE(std::regex_match(
      made[0], std::regex(R"(n7cadenc-\d{4}-\d\d-\d\dT\d{6}\.\d{3}[+-]\d{4}\.html)")))
      << made[0];
  EXPECT_EQ(
      std::vector<std::string>(made.begin() + 1, made.end()),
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

// Two runs into one results folder, each against its own simulator: each keeps its own
// report, the second's sets its windows beside the first's, and the index lists both.
TEST(ResultsE2eTest, EachRunKeepsItsReportAndTheIndexListsBoth) {
  Rig first({"--type", "50", "--instant"});
  const std::string folder = first.path("results");
  ChildProcess one(withResults(first, "results"));
  answerOnePass(one, "0.5");
  const auto oneEnd = one.waitExit(kRunEnd);
  ASSERT_TRUE(oneEnd && oneEnd->code() == 0) << one.output() << one.errors();
  std::vector<std::string> reports = entriesOf(folder);
  ASSERT_EQ(reports.size(), 4u);
  const std::string firstReport = reports[0];
  const std::string firstText = readFile(folder + "/" + firstReport);
  const std::string firstStart =
      csvFields(readCrLfLines(folder + "/n7cadenc-windows.csv").lines[1])[0];

  // A run starts in a later second, so its report has a name of its own.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  Rig second({"--type", "50", "--instant", "--turnaround", "2"});
  ProcessOptions options = second.testerOptions();
  options.env["N7_RESULTS"] = folder;
  ChildProcess two(options);
  answerOnePass(two, "0.5");
  const auto twoEnd = two.waitExit(kRunEnd);
  ASSERT_TRUE(twoEnd && twoEnd->code() == 0) << two.output() << two.errors();

  reports = entriesOf(folder);
  ASSERT_EQ(reports.size(), 5u) << ::testing::PrintToString(reports);
  EXPECT_EQ(reports[0], firstReport);
  EXPECT_EQ(readFile(folder + "/" + firstReport), firstText);  // left as it was
  const std::string secondReport = reports[1];
  const std::string secondText = readFile(folder + "/" + secondReport);
  EXPECT_TRUE(
      has(secondText, "Compared with the last comparable run (" + firstStart + "): 5 windows"))
      << secondText.substr(0, 4000);
  EXPECT_TRUE(has(secondText, "Earlier&nbsp;/s"));
  EXPECT_TRUE(has(secondText, "<polyline class=\"earlier s0\""));
  EXPECT_FALSE(has(firstText, "Compared with"));

  const std::string index = readFile(folder + "/n7cadenc.html");
  const std::size_t newer = index.find("<a href=\"" + secondReport + "\">");
  const std::size_t older = index.find("<a href=\"" + firstReport + "\">");
  ASSERT_NE(newer, std::string::npos) << index;
  ASSERT_NE(older, std::string::npos) << index;
  EXPECT_LT(newer, older);
  EXPECT_TRUE(has(index, "of 5 windows beyond the noise"));
}

// The simulator thinks 2 ms (plus or minus 0.5 ms) before each reply, on a line emulated
// at 19200 baud. The median turnaround of every window lies within 0.2 ms below that (the
// sample median and the histogram's rounding) and 3 ms above (the tester's own time and
// any scheduling delay of either program; a loaded machine only adds).
TEST(TurnaroundE2eTest, TheMedianTurnaroundIsTheSimulatorsThinkTime) {
  Rig rig({"--type", "50", "--turnaround", "2", "--jitter", "0.5", "--seed", "7"});
  ProcessOptions options = withResults(rig, "results");
  ChildProcess tester(options);
  answerOnePass(tester, "1");
  const auto end = tester.waitExit(kRunEnd);
  ASSERT_TRUE(end && end->code() == 0) << tester.output() << tester.errors();
  const CrLfLines table = readCrLfLines(rig.path("results/n7cadenc-windows.csv"));
  ASSERT_EQ(table.lines.size(), 1 + 5u);
  for (std::size_t i = 1; i < table.lines.size(); ++i) {
    const std::vector<std::string> row = csvFields(table.lines[i]);
    ASSERT_EQ(row.size(), kWindowColumns);
    EXPECT_EQ(row[3], "19200");
    EXPECT_EQ(row[4], "19200");  // the rate the pseudo-terminal read back
    const double turnaround = std::stod(row[kTurnaroundColumn]);
    EXPECT_GE(turnaround, 2.0 - 0.2) << table.lines[i];
    EXPECT_LE(turnaround, 2.0 + 3.0) << table.lines[i];
  }
}

}  // namespace
}  // namespace cadence::testing
