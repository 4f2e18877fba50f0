// A data file that cannot be opened: the notice at its places on the screen, the tone,
// the one-second wait, the retry on drive C:, and the keys pressed meanwhile.

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "results/run_results.h"
#include "run/run_driver.h"
#include "support/text.h"

namespace cadence::testing {
namespace {

const std::string kNoticeRow10 = "   Error in Drive A: ----  defaulting to C: n7cadenc.dat";
const std::string kNoticeRow15 = blanks(24) + "WAIT!";
const std::string kNoticeRow17 = blanks(29) + "or press";
const std::string kNoticeRow19 = blanks(34) + "F10 to QUIT";

struct RecoverDataDriveTest : ::testing::Test {
  FakePlatform p;
  std::vector<std::string> rowsAtPause;  // rows 10 to 19 when the notice's wait begins
  int tonesAtPause = -1;
  bool configurationAtPause = false;

  RecoverDataDriveTest() {
    p.files.failOpen["a:n7cadenc.dat"] = "Disk not ready";
    p.console.answers = {"11", "", "y", "", "y", "2", "2", "y"};
    p.pause.onWait = [this] {
      if (!rowsAtPause.empty()) return;
      for (int r = 10; r <= 19; ++r) rowsAtPause.push_back(p.console.row(r));
      tonesAtPause = p.tone.sounds;
      configurationAtPause = p.files.files.count("n7cdm.cfg") == 1;
    };
  }
  std::string row(int r) const { return rowsAtPause.at(static_cast<std::size_t>(r - 10)); }
  const std::string& console() const { return p.console.transcript; }
};

TEST_F(RecoverDataDriveTest, TheNoticeTheToneAndASecondLaterTheDataFileOnDriveC) {
  double pauseBegan = 0, statusLineAt = 0;
  auto notice = p.pause.onWait;
  p.pause.onWait = [&] {
    if (pauseBegan == 0) pauseBegan = p.clock.time;
    notice();
  };
  p.console.onWrite = [&](std::string_view text) {
    if (text == "Press F10 to QUIT" && statusLineAt == 0) statusLineAt = p.clock.time;
  };
  ASSERT_EQ(runProgram(p.run, ""), 0);
  ASSERT_FALSE(rowsAtPause.empty());
  EXPECT_EQ(row(10), kNoticeRow10);
  // Four rows and nothing between them: why the open failed is no part of the notice.
  for (int r : {11, 12, 13, 14}) EXPECT_EQ(row(r), "") << "row " << r;
  EXPECT_EQ(row(15), kNoticeRow15);
  EXPECT_EQ(row(16), "");
  EXPECT_EQ(row(17), kNoticeRow17);
  EXPECT_EQ(row(18), "");
  EXPECT_EQ(row(19), kNoticeRow19);
  // "WAIT!" carries its two blanks.
  EXPECT_NE(console().find("[AT 15,1]" + blanks(24) + "WAIT!  \n\n" + blanks(29) + "or press\n\n"),
            std::string::npos);
  EXPECT_EQ(tonesAtPause, 1);
  EXPECT_EQ(p.pause.waits.front(), 1.0);
  EXPECT_DOUBLE_EQ(statusLineAt - pauseBegan, 1.0);

  EXPECT_EQ(p.files.files.count("a:n7cadenc.dat"), 0u);
  EXPECT_EQ(p.files.files["c:n7cadenc.dat"].rfind(kTitle, 0), 0u);
  EXPECT_EQ(p.run.state.settings.dataDrive, "c:");
  EXPECT_EQ(count(console(), "Error in Drive A:"), 1);
  EXPECT_NE(console().find("Successful run completed!"), std::string::npos);
  // Why is kept for the end: the runs table, the report and one line on stderr.
  EXPECT_EQ(console().find("Disk not ready"), std::string::npos) << console();
  EXPECT_EQ(p.run.state.driveFailures,
            std::vector<std::string>{"Disk not ready in a:n7cadenc.dat"});
  EXPECT_EQ(RunResults(p.run).closingLines(),
            std::vector<std::string>{"data file not opened: Disk not ready in a:n7cadenc.dat"});
}

TEST_F(RecoverDataDriveTest, F9DuringTheNoticeWritesAfterItWithDriveC) {
  auto notice = p.pause.onWait;
  p.pause.onWait = [&] {
    notice();
    p.keySource.pressAt(0, FunctionKey::F9);
  };
  ASSERT_EQ(runProgram(p.run, ""), 0);
  EXPECT_FALSE(configurationAtPause);
  EXPECT_EQ(p.files.files["n7cdm.cfg"], "\"11\",\"2\",\"c\",\"O\",2,2\r\n");
  EXPECT_LT(console().find("F10 to QUIT\n"), console().find("Writing config file"));
  EXPECT_LT(console().find("Writing config file"), console().find("[AT 25,1]"));
}

TEST_F(RecoverDataDriveTest, F10DuringTheNoticeCancelsInsteadOfTheRetry) {
  auto notice = p.pause.onWait;
  p.pause.onWait = [&] {
    notice();
    p.keySource.pressAt(0.5, FunctionKey::F10);
  };
  ASSERT_EQ(runProgram(p.run, ""), 0);
  EXPECT_NE(console().find("F10 to QUIT\n\nRun canceled by user!\n"), std::string::npos);
  EXPECT_EQ(p.files.files.count("c:n7cadenc.dat"), 0u);
  EXPECT_EQ(p.files.files["n7cdm123.wk1"],
            std::string(kTitle) + "\r\n\r\nN711Chksm" + blanks(10) + "     0     0\r\n");
}

TEST_F(RecoverDataDriveTest, WhenDriveCFailsTooTheNoticeRepeatsEverySecondUntilF10) {
  p.files.failOpen["c:n7cadenc.dat"] = "Disk not ready";
  p.console.onAnswer = [this] {
    if (p.console.answers.empty()) p.keySource.pressAt(3.5, FunctionKey::F10);
  };
  ASSERT_EQ(runProgram(p.run, ""), 0);
  EXPECT_EQ(p.pause.waits, (std::vector<double>{1.0, 1.0, 1.0, 1.0}));
  EXPECT_EQ(p.tone.sounds, 4);
  EXPECT_DOUBLE_EQ(p.clock.time, 1003.5);
  EXPECT_EQ(count(console(), "Error in Drive A: ----  defaulting to C: n7cadenc.dat\n"), 4);
  // One reason for the first drive and one for C:, however often C: failed.
  EXPECT_EQ(p.run.state.driveFailures,
            (std::vector<std::string>{"Disk not ready in a:n7cadenc.dat",
                                      "Disk not ready in c:n7cadenc.dat"}));
  // The screen still shows the notice, the cancel message below it.
  EXPECT_EQ(p.console.row(10), kNoticeRow10);
  EXPECT_EQ(p.console.row(15), kNoticeRow15);
  EXPECT_EQ(p.console.row(17), kNoticeRow17);
  EXPECT_EQ(p.console.row(19), kNoticeRow19);
  EXPECT_EQ(p.console.row(21), "Run canceled by user!");
  // Neither the baud table nor the catalogue was loaded: every baud field shows 0.
  EXPECT_EQ(p.files.files["n7cdm123.wk1"],
            std::string(kTitle) + "\r\n\r\nN711Chksm" + blanks(10) + "     0     0\r\n");
  EXPECT_EQ(p.files.files.count("a:n7cadenc.dat") + p.files.files.count("c:n7cadenc.dat"), 0u);
}

// The drive that a preset run's configuration names goes through the drive model: a letter
// in either case, a drive without its directory and a drive that does not exist.
TEST(RecoverDataDriveModelTest, TheStoredDriveLetterDecidesWhereTheDataFileGoes) {
  struct Case {
    const char* drive;
    bool driveAMissing;
    const char* dataFile;
    int notices;
  };
  const Case cases[] = {
      {"A", false, "a:n7cadenc.dat", 0},
      {"C", false, "c:n7cadenc.dat", 0},
      {"a", true, "c:n7cadenc.dat", 1},
      {"d", false, "c:n7cadenc.dat", 1},
  };
  for (const Case& c : cases) {
    FakePlatform p;
    p.files.files["n7cdm.cfg"] = std::string("\"11\",\"2\",\"") + c.drive + "\",\"O\",2,1\r\n";
    if (c.driveAMissing) p.files.missingDirectories.insert(FileRoot::DriveA);
    ASSERT_EQ(runProgram(p.run, "P"), 0) << c.drive;
    EXPECT_EQ(p.files.files[c.dataFile].rfind(kTitle, 0), 0u) << c.drive;
    EXPECT_EQ(p.files.files.size(), 3u) << c.drive;  // the configuration, the data, the summary
    EXPECT_EQ(count(p.console.transcript, "Error in Drive A:"), c.notices) << c.drive;
  }
}

}  // namespace
}  // namespace cadence::testing
