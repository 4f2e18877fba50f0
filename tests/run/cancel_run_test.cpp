// F10 on whole runs on the fake platform: the message, the summary block of the pass
// under way, the configuration of "S" runs, and when the press is acted on.

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "run/run_driver.h"
#include "support/text.h"

namespace cadence::testing {
namespace {

const std::string kBlockStart = std::string(kTitle) + "\r\n\r\n";

// A whole run on the fakes with a key press tied to a command the module receives.
struct RunBench {
  FakePlatform p;
  double secondPassSeconds = 0.05;  // time per exchange once checksums are on

  // Presses `key` shortly after the module receives `command` at `baud` for the first time.
  void pressWhen(const std::string& command, unsigned baud, FunctionKey key, double delay = 0.01) {
    p.serial.module = [this, command, baud, key, delay, pressed = false](const std::string& sent,
                                                                         unsigned rate) mutable {
      p.serial.secondsPerExchange = p.run.state.settings.checksumOn == 1 ? secondPassSeconds : 0.05;
      if (!pressed && sent == command && rate == baud) {
        pressed = true;
        p.keySource.pressAt(delay, key);
      }
      return politeModule(sent, rate);
    };
  }
  int runWith(std::deque<std::string> answers, const std::string& commandLine = "") {
    p.console.answers = std::move(answers);
    return runProgram(p.run, commandLine);
  }
  std::string summary() { return p.files.files["n7cdm123.wk1"]; }
  const std::string& console() const { return p.console.transcript; }
};

struct CancelRunTest : ::testing::Test, RunBench {};

TEST_F(CancelRunTest, F10DuringAWindowOfTheFirstPassKeepsWhatWasMeasured) {
  for (const std::string commandLine : {"", "S"}) {
    RunBench t;
    // The CONFIG entry, second of type 11, is measured at 19200 with this command.
    t.pressWhen("%0000000700", 19200, FunctionKey::F10);
    ASSERT_EQ(t.runWith(dialogAnswers("11", "2", "2", "n"), commandLine), 0) << commandLine;
    EXPECT_NE(t.console().find("!00AB12\n\nRun canceled by user!\n"), std::string::npos)
        << t.console();
    EXPECT_EQ(t.console().find("Successful run completed!"), std::string::npos);
    std::string expected = kBlockStart + "N711" + blanks(15) + "  9600 19200\r\n" +  //
                           "SPAN CAL" + blanks(11) + "   0.0  20.0\r\n";
    for (int entry = 2; entry <= 7; ++entry) expected += blanks(19) + "   0.0   0.0\r\n";
    EXPECT_EQ(t.summary(), expected) << commandLine;
    const bool saves = commandLine == "S";
    EXPECT_EQ(t.p.files.files.count("n7cdm.cfg"), saves ? 1u : 0u) << commandLine;
    if (saves) {
      EXPECT_EQ(t.p.files.files["n7cdm.cfg"], "\"11\",\"2\",\"c\",\"O\",2,2\r\n");
      EXPECT_LT(t.console().find("Run canceled by user!"), t.console().find("Writing config file"));
    }
    // Every channel is closed; the data file keeps the lines written before the cancel.
    EXPECT_FALSE(t.p.serial.isOpen());
    EXPECT_FALSE(t.p.run.DataFile.isOpen());
    const std::string data = t.p.files.files["c:n7cadenc.dat"];
    EXPECT_NE(data.find("SPAN CAL"), std::string::npos);
    EXPECT_EQ(data.find("CONFIG"), std::string::npos);
  }
}

// F10 (or a signal, which presses it) that arrives while the console shows a result line,
// between its pieces: the window is finished, so its line is in the data file whole, its
// row in the window table, and its label beside its rate in the summary.
TEST_F(CancelRunTest, F10WhileTheConsoleShowsAResultLineKeepsThatWindowWhole) {
  for (const std::string piece : {"20.0", "CONFIG", "%0000000700", "!00"}) {
    SCOPED_TRACE(piece);
    RunBench t;
    t.p.settings.resultsFolder = "results";
    bool pressed = false;
    t.p.console.onWrite = [&](std::string_view text) {
      // The CONFIG window's line, second of type 11: the press comes with one of its pieces.
      if (!pressed && t.p.run.state.entryLabel == "CONFIG" && text.find(piece) != text.npos) {
        pressed = true;
        t.p.keys.press(FunctionKey::F10);
      }
    };
    ASSERT_EQ(t.runWith(dialogAnswers("11", "2", "1", "n")), 0);
    ASSERT_TRUE(pressed);
    const std::string data = t.p.files.files["c:n7cadenc.dat"];
    EXPECT_TRUE(data.ends_with("\r\n")) << data;
    const std::size_t line = data.find("CONFIG");
    ASSERT_NE(line, std::string::npos) << data;
    EXPECT_NE(data.find("%0000000700" + blanks(4) + "!00\r\n", line), std::string::npos) << data;
    const std::string table = t.p.results.files["n7cadenc-windows.csv"];
    EXPECT_NE(table.find(",CONFIG,%0000000700,"), std::string::npos) << table;
    EXPECT_NE(t.summary().find("CONFIG" + blanks(13) + "  20.0\r\n"), std::string::npos)
        << t.summary();
    EXPECT_NE(t.console().find(kTitle), std::string::npos);
    EXPECT_NE(t.console().find("Run canceled by user!"), std::string::npos);
  }
}

TEST_F(CancelRunTest, F10DuringTheSecondPassShowsTheFirstPassRatesWhereNotYetMeasuredAgain) {
  secondPassSeconds = 0.1;
  pressWhen("$003B7", 19200, FunctionKey::F10);  // CJC STAT with its checksum
  ASSERT_EQ(runWith(dialogAnswers("11", "2", "2", "n")), 0);
  auto block = [](const std::string& header, const std::string& spanCal,
                  const std::string& config) {
    return kBlockStart + header + "  9600 19200\r\n" +              //
           "SPAN CAL" + blanks(11) + "  20.0" + spanCal + "\r\n" +  //
           "CONFIG" + blanks(13) + "  20.0" + config + "\r\n" +     //
           "CJC STAT" + blanks(11) + "  20.0  20.0\r\n" +           //
           "CFG STAT" + blanks(11) + "  20.0  20.0\r\n" +           //
           "DATA Eng" + blanks(11) + "  20.0  20.0\r\n" +           //
           "DATA %FS" + blanks(11) + "  20.0  20.0\r\n" +           //
           "DATA HEX" + blanks(11) + "  20.0  20.0\r\n";
  };
  EXPECT_EQ(summary(), block("N711" + blanks(15), "  20.0", "  20.0") +
                           block("N711Chksm" + blanks(10), "  10.0", "  10.0"));
  EXPECT_EQ(count(console(), "Run canceled by user!"), 1);
}

TEST_F(CancelRunTest, F10PressedAgainWhileTheCancelRunsCancelsOnce) {
  pressWhen("$000", 19200, FunctionKey::F10);
  p.console.onWrite = [this](std::string_view text) {
    if (text != "Run canceled by user!") return;
    p.keySource.pressAt(0, FunctionKey::F10);
    p.keySource.pressAt(0, FunctionKey::F10);
  };
  ASSERT_EQ(runWith(dialogAnswers("11", "2", "1", "n")), 0);
  EXPECT_EQ(count(console(), "Run canceled by user!"), 1);
  EXPECT_EQ(count(summary(), kTitle), 1);
}

TEST_F(CancelRunTest, F10DuringABaudChangePauseIsActedOnAtOnce) {
  // The first fixture command goes out at 1000.0, its reply comes at 1000.05 and the
  // one-second pause follows; the press at 1000.5 ends it.
  pressWhen("#01A001", 9600, FunctionKey::F10, 0.5);
  ASSERT_EQ(runWith(dialogAnswers("12", "2", "2", "n")), 0);
  EXPECT_DOUBLE_EQ(p.clock.time, 1000.5);
  EXPECT_EQ(p.pause.waits, std::vector<double>{1.0});
  EXPECT_EQ(p.serial.sent.size(), 1u);
  std::string expected = kBlockStart + "N712" + blanks(15) + "  9600 19200\r\n";
  for (int entry = 1; entry <= 6; ++entry) expected += blanks(19) + "   0.0   0.0\r\n";
  EXPECT_EQ(summary(), expected);
}

TEST_F(CancelRunTest, F10DuringAQuestionOfTheRepeatedDialogCancelsOnceItIsAnswered) {
  std::deque<std::string> answers(8, "");
  for (const std::string& line : dialogAnswers("12", "60", "3", "n")) answers.push_back(line);
  p.console.onAnswer = [this] {
    if (p.console.answers.size() == 7) p.keySource.pressAt(0, FunctionKey::F10);
  };
  ASSERT_EQ(runWith(answers), 0);
  EXPECT_NE(console().find("? 12\n\nRun canceled by user!\n"), std::string::npos) << console();
  EXPECT_EQ(p.console.answers.size(), 7u);
  // Nothing is prepared yet: no baud table, no catalogue, no data file.
  EXPECT_EQ(summary(),
            kBlockStart + "N712" + blanks(15) + "     0     0     0     0     0     0     0\r\n");
  EXPECT_EQ(p.files.files.size(), 1u);
}

TEST_F(CancelRunTest, ASummaryThatCannotBeWrittenOnCancelEndsWithTheFatalReport) {
  p.files.failOpen["n7cdm123.wk1"] = "Permission denied";
  pressWhen("$000", 19200, FunctionKey::F10);
  EXPECT_EQ(runWith(dialogAnswers("11", "2", "1", "n"), "S"), 1);
  const std::string& t = console();
  EXPECT_LT(t.find("Run canceled by user!"), t.find("Permission denied in n7cdm123.wk1"));
  EXPECT_EQ(t.find("Writing config file"), std::string::npos);
  EXPECT_EQ(p.files.files.count("n7cdm.cfg"), 0u);
}

// F10 while the summary block of a pass is written: the block is finished, and the run
// ends there, without a second copy of it and without a second pass. At the end of the
// last pass the same holds during the closing and the configuration write.
TEST_F(CancelRunTest, F10DuringASummaryBlockEndsTheRunWithThatOneBlock) {
  for (const char* checksum : {"n", "y"}) {
    RunBench t;
    t.p.files.onWrite = [&t, pressed = false](const std::string& path) mutable {
      if (pressed || path != "n7cdm123.wk1") return;
      pressed = true;
      t.p.keys.press(FunctionKey::F10);
    };
    ASSERT_EQ(t.runWith(dialogAnswers("11", "2", "1", checksum), "S"), 0) << checksum;
    const std::string& c = t.console();
    EXPECT_NE(c.find("Run canceled by user!"), std::string::npos) << c;
    EXPECT_EQ(c.find("Successful run completed!"), std::string::npos) << c;
    const std::string summary = t.summary();
    ASSERT_EQ(summary.find(kBlockStart), 0u) << summary;
    EXPECT_EQ(summary.find(kBlockStart, 1), std::string::npos) << "a second block:\n" << summary;
    EXPECT_EQ(summary.find("Chksm") != std::string::npos, std::string(checksum) == "y") << summary;
    EXPECT_EQ(t.p.files.files.count("n7cdm.cfg"), 1u);
    // No command of a second pass went out after the block.
    EXPECT_EQ(t.p.serial.sent.back().command.find("$000"), std::string::npos);
  }
}

// The disk fills up while the block at the end of the pass is written: the summary file is
// as it was, and the run ends through the fatal report without writing anything else.
TEST_F(CancelRunTest, ASummaryBlockThatDoesNotFitLeavesTheFileAsItWas) {
  const std::string earlier = kBlockStart + "an earlier block\r\n";
  p.files.files["n7cdm123.wk1"] = earlier;
  // The title goes in; then the disk has 10 bytes left.
  p.files.onWrite = [this](const std::string& path) {
    if (path == "n7cdm123.wk1" && !p.files.spaceLeft) p.files.spaceLeft = 10;
  };
  EXPECT_EQ(runWith(dialogAnswers("11", "2", "1", "y"), "S"), 1);
  const std::string& t = console();
  EXPECT_NE(t.find("Disk full in n7cdm123.wk1"), std::string::npos) << t;
  EXPECT_EQ(p.files.files["n7cdm123.wk1"], earlier);
  EXPECT_EQ(t.find("Writing config file"), std::string::npos);
  EXPECT_EQ(p.files.files.count("n7cdm.cfg"), 0u);
}

}  // namespace
}  // namespace cadence::testing
