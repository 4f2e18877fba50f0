// The data file as a run leaves it when the run does not end in order: killed in the
// middle of a window, or writing to a disk that is full.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/run_rig.h"

namespace cadence::testing {
namespace {

TEST(RecordE2eTest, ARunKilledInAWindowLeavesEveryResultLineShownSoFarComplete) {
  Rig rig({"--type", "50", "--instant"});
  writeFile(rig.configurationFile(), kDefaultConfiguration);
  ChildProcess tester(rig.testerOptions({"P"}));
  tester.closeInput();

  // Two result lines shown: the third entry's window (two seconds) is under way.
  const bool twoShown = tester.waitForOutputWhere(
      [](const std::string& out) { return shownResultLines(out).size() >= 2; }, kRunEnd);
  ASSERT_TRUE(twoShown) << tester.output();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  tester.kill(SIGKILL);
  const auto end = tester.waitExit(kQuickEnd);
  removePortLock(rig.port());
  ASSERT_TRUE(end);
  ASSERT_TRUE(end->killedBy(SIGKILL)) << "the run ended before the kill:\n" << tester.output();

  const CrLfLines data = readCrLfLines(rig.dataFile());
  EXPECT_TRUE(data.complete) << "the file ends inside a line";
  const std::vector<std::string> shown = resultLines(lfLines(tester.output()));
  EXPECT_EQ(resultLines(data.lines), shown);
  // Title, duration, heading and column line come first.
  EXPECT_EQ(data.lines.size(), 4 + shown.size());
}

// The simulator without --type (as ./run.sh starts it) is the type the run measures: the
// first configuration command's type code makes it a type-50 module, whose DATA IN reply is
// its digital inputs.
TEST(RecordE2eTest, TheSimulatorWithoutATypeAnswersAsTheTypeConfigured) {
  Rig rig({"--instant"});
  writeFile(rig.configurationFile(), kDefaultConfiguration);  // type 50
  ChildProcess tester(rig.testerOptions({"P"}));
  tester.closeInput();
  const bool dataIn = tester.waitForOutputWhere(
      [](const std::string& out) { return shownResultLines(out).size() >= 3; }, kRunEnd);
  ASSERT_TRUE(dataIn) << tester.output();
  tester.kill(SIGTERM);  // acts as F10
  const auto end = tester.waitExit(kQuickEnd);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code(), 0) << tester.output();
  const std::vector<std::string> shown = shownResultLines(tester.output());
  ASSERT_GE(shown.size(), 3u);
  EXPECT_NE(shown[2].find("DATA IN"), std::string::npos) << shown[2];
  EXPECT_NE(shown[2].find("$006           !000F00"), std::string::npos) << shown[2];
}

// The disk is full with the data file that is there: the heading does not fit, and the
// file is left exactly as it was.
TEST(RecordE2eTest, AFullDiskEndsTheRunWithDiskFull) {
  Rig rig({"--type", "50", "--instant"});
  writeFile(rig.dataFile(), filler(1024));
  Answers answers = Answers::withChecksums();
  answers.overwrite = "n";  // append to the file there
  ProcessOptions options = rig.testerOptions();
  options.wrapper = fileSizeLimitWrapper(2);
  ChildProcess tester(options);
  tester.answer(answers.lines());
  const auto end = tester.waitExit(kQuickEnd);
  ASSERT_TRUE(end) << tester.output();
  EXPECT_EQ(end->code(), 1) << tester.output();
  EXPECT_NE(tester.output().find("Disk full"), std::string::npos) << tester.output();
  EXPECT_EQ(tester.output().find(kCompleted), std::string::npos);
  EXPECT_EQ(readFile(rig.dataFile()), filler(1024));
}

// stdout goes to a file on a disk that fills up during the run (at 1024 bytes, in the
// result lines of the second pass; the data file stays below that): the console's failure is a
// failure of its own, told on stderr with a status of 1, not a silent cancel, and the data file
// keeps whole lines, every window shown whole among them.
TEST(RecordE2eTest, AConsoleOnAFullDiskEndsTheRunWithItsOwnMessage) {
  Rig rig({"--type", "50", "--instant"});
  ProcessOptions options = rig.testerOptions();
  options.wrapper = {"/bin/sh", "-c",
                     "ulimit -f 2; trap \"\" XFSZ; exec \"$0\" \"$@\" >" + rig.path("console")};
  ChildProcess tester(options);
  Answers answers;
  answers.seconds = "1";
  tester.answer(answers.lines());
  const auto end = tester.waitExit(kRunEnd);
  ASSERT_TRUE(end) << tester.errors();
  EXPECT_EQ(end->code(), 1) << tester.errors();
  EXPECT_EQ(tester.errors(), "cadencemeter: Disk full in the console output (stdout)\n");
  const std::string console = readFile(rig.path("console"));
  EXPECT_EQ(console.size(), 1024u);
  const std::vector<std::string> shown =
      resultLines(lfLines(console.substr(0, console.rfind('\n') + 1)));
  ASSERT_GE(shown.size(), 1u) << console;
  ASSERT_LE(shown.size(), 9u) << console;
  const CrLfLines data = readCrLfLines(rig.dataFile());
  EXPECT_TRUE(data.complete) << "the file ends inside a line";
  const std::vector<std::string> written = resultLines(data.lines);
  ASSERT_GE(written.size(), shown.size());
  // The same windows (the file's format tags have blanks of their own).
  auto rate = [](const std::string& line) { return line.substr(0, line.find(' ', 6)); };
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(rate(written[i]), rate(shown[i]));
}

}  // namespace
}  // namespace cadence::testing
