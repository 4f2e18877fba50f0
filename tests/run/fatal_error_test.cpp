// The fatal error report: the message and its place, the channels closed, the key wait
// on an interactive console, and the failures of a run that end there.

#include <gtest/gtest.h>

#include <algorithm>

#include "fakes/fake_platform.h"
#include "platform/errors.h"
#include "run/fatal_error.h"
#include "run/run_driver.h"

namespace cadence::testing {
namespace {

TEST(FatalErrorTest, TheReportEndsTheLineNamesThePlaceAndClosesEveryChannel) {
  for (const bool interactive : {false, true}) {
    FakePlatform p;
    p.console.interactiveConsole = interactive;
    p.run.DataFile.open("a:n7cadenc.dat", OpenMode::Create);
    p.run.DataFile.print("kept");
    p.run.DataFile.endLine();
    // A line the failure cut short goes: the file holds whole lines only.
    p.run.DataFile.print("half");
    p.run.ModulePort.open("com2:19200,n,8,1,rs,ds,cs,cd");
    p.run.screen.print("half a line");
    p.keys.arm(FunctionKey::F10, [] { FAIL() << "a cancel during the report"; });
    p.keys.press(FunctionKey::F10);

    EXPECT_EQ(reportFatalError(p.run, FatalError("Disk not ready", "a:n7cadenc.dat")), 1);
    const std::string report = "half a line\nDisk not ready in a:n7cadenc.dat\n";
    EXPECT_EQ(p.console.transcript,
              interactive ? report + "Hit any key to return to system\n" : report);
    EXPECT_EQ(p.console.keyWaits, interactive ? 1 : 0);
    EXPECT_FALSE(p.run.DataFile.isOpen());
    EXPECT_FALSE(p.serial.isOpen());
    EXPECT_EQ(p.files.files["a:n7cadenc.dat"], "kept\r\n");
    EXPECT_FALSE(p.keys.armed(FunctionKey::F10));
  }
}

TEST(FatalErrorTest, ADataFileThatRunsOutOfSpaceEndsTheRunWithoutSummaryOrConfiguration) {
  for (const bool interactive : {false, true}) {
    FakePlatform p;
    p.console.interactiveConsole = interactive;
    // Room for the heading and the first baud step's two lines, not for a result line.
    p.files.spaceLeft = 240;
    p.console.answers = dialogAnswers("11", "2", "1", "n");
    EXPECT_EQ(runProgram(p.run, "S"), 1);
    const std::string& t = p.console.transcript;
    EXPECT_NE(t.find("\nDisk full in c:n7cadenc.dat\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("Hit any key to return to system") != std::string::npos, interactive);
    EXPECT_EQ(p.console.keyWaits, interactive ? 1 : 0);
    EXPECT_EQ(t.find("Successful run completed!"), std::string::npos);
    EXPECT_EQ(t.find("Writing config file"), std::string::npos);
    EXPECT_EQ(p.files.files.count("n7cdm123.wk1"), 0u);
    EXPECT_EQ(p.files.files.count("n7cdm.cfg"), 0u);
    EXPECT_FALSE(p.serial.isOpen());
    EXPECT_FALSE(p.run.DataFile.isOpen());
    const std::string data = p.files.files["c:n7cadenc.dat"];
    EXPECT_NE(data.find("Samples/Sec     Cmd type       Cmd sent ---- Reply\r\n"),
              std::string::npos);
    // The result line that did not fit is cut back: the file ends with a whole line.
    EXPECT_EQ(data.substr(data.size() - 2), "\r\n") << data;
    EXPECT_EQ(data.find("SPAN"), std::string::npos) << data;
  }
}

// A place from outside (a port text read from the configuration file) cannot steer the
// console: its control bytes show as '?'.
TEST(FatalErrorTest, ControlBytesInTheMessageShowAsQuestionMarks) {
  FakePlatform p;
  reportFatalError(p.run, FatalError("Device unavailable", "com2\x1b[2J:9600\x07"));
  EXPECT_EQ(p.console.transcript, "\nDevice unavailable in com2?[2J:9600?\n");
}

TEST(FatalErrorTest, ASerialLineThatFailsDuringAWindowEndsTheRun) {
  FakePlatform p;
  p.serial.hangUpAfter = 12;
  p.console.answers = dialogAnswers("12", "2", "1", "n");
  EXPECT_EQ(runProgram(p.run, ""), 1);
  EXPECT_NE(p.console.transcript.find("\nDevice I/O error (line hung up) in "), std::string::npos);
  EXPECT_EQ(p.files.files.count("n7cdm123.wk1"), 0u);
  EXPECT_FALSE(p.serial.isOpen());
}

// A receive error in the middle of the second window: a break or a bad byte marked in a
// reply, or bytes the driver lost (counted, not marked, so seen at the window's end). The
// run ends through the report naming the error and the device; the data file ends at the
// first window's line, nothing goes to the summary or the configuration, and the tables
// hold the first window and the ending.
TEST(FatalErrorTest, AReceiveErrorInAWindowEndsTheRunThroughTheReport) {
  struct Case {
    const char* name;
    std::string reply;  // the reply of the error's exchange; empty: an overrun instead
    std::string message;
  };
  const Case cases[] = {
      {"break",
       std::string("!00\xFF\0\0"
                   "AB12\r",
                   11),
       "Break received on the serial line"},
      {"bad byte",
       std::string("!00A\xFF\0"
                   "B12\r",
                   10),
       "Framing or parity error on the serial line"},
      {"overrun", "", "Receive overrun on the serial line (3 bytes lost)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    p.settings.resultsFolder = "results";
    p.serial.lineErrors = LineErrorCounts{};
    int windowCommands = 0;
    p.serial.module = [&](const std::string& command, unsigned baud) -> std::optional<std::string> {
      // 40 exchanges a window: the 60th is in the middle of the second.
      if (baud != 19200 || command.substr(1, 2) != "00" || ++windowCommands != 60)
        return politeModule(command, baud);
      if (!c.reply.empty()) return c.reply;
      p.serial.lineErrors->overrun += 3;
      return politeModule(command, baud);
    };
    p.console.answers = dialogAnswers("12", "2", "1", "y");
    EXPECT_EQ(runProgram(p.run, "S"), 1);
    const std::string& t = p.console.transcript;
    const std::string report = c.message + " in " + p.settings.com2;
    EXPECT_NE(t.find("\n" + report + "\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("Writing config file"), std::string::npos);
    EXPECT_EQ(p.files.files.count("n7cdm123.wk1"), 0u);
    EXPECT_EQ(p.files.files.count("n7cdm.cfg"), 0u);
    EXPECT_FALSE(p.serial.isOpen());
    const std::string data = p.files.files["c:n7cadenc.dat"];
    EXPECT_EQ(data.substr(data.size() - 2), "\r\n") << data;
    // The first window's result line is the last line.
    const std::string last = data.substr(data.rfind("\r\n", data.size() - 3) + 2);
    EXPECT_NE(last.find("SPAN CAL"), std::string::npos) << data;
    const std::string windows = p.results.files["n7cadenc-windows.csv"];
    EXPECT_EQ(std::count(windows.begin(), windows.end(), '\n'), 2) << windows;  // header, 1 row
    EXPECT_NE(windows.find("SPAN CAL"), std::string::npos) << windows;
    const std::string runs = p.results.files["n7cadenc-runs.csv"];
    EXPECT_NE(runs.find(",fatal: " + report + ","), std::string::npos) << runs;
  }
}

}  // namespace
}  // namespace cadence::testing
