// Whole runs on the fake platform: the order of the steps, the passes and their bounds,
// and the function keys' hold-and-release rule.

#include "run/run_driver.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "link/catalogue.h"
#include "link/fixture_exchange.h"
#include "support/text.h"

namespace cadence::testing {
namespace {

struct RunDriverTest : ::testing::Test {
  FakePlatform p;

  int runWith(std::deque<std::string> answers, const std::string& commandLine = "") {
    p.console.answers = std::move(answers);
    return runProgram(p.run, commandLine);
  }
  // The commands the module under test received outside the baud changes' 9600 baud.
  std::vector<std::string> commandsAt(unsigned baud) const {
    std::vector<std::string> out;
    for (const auto& sent : p.serial.sent)
      if (sent.baud == baud) out.push_back(sent.command);
    return out;
  }
  std::string summary() { return p.files.files["n7cdm123.wk1"]; }
};

TEST_F(RunDriverTest, ChecksumsOffMakeTwoPassesWithOneSummaryEach) {
  EXPECT_EQ(runWith(dialogAnswers("11", "2", "1", "n")), 0);
  EXPECT_EQ(count(summary(), "N711   "), 1);
  EXPECT_EQ(count(summary(), "N711Chksm"), 1);
  EXPECT_LT(summary().find("N711 "), summary().find("N711Chksm"));
  EXPECT_EQ(count(p.console.transcript, "Successful run completed!"), 1);
  // The success message comes after the second summary, that is at the very end.
  EXPECT_EQ(p.console.transcript.rfind("Successful run completed!\n"),
            p.console.transcript.size() - std::string("Successful run completed!\n").size());
  // Each pass: 7 baud-change exchanges at 9600 and the window commands at 19200.
  EXPECT_EQ(commandsAt(9600).size(), 14u);
}

TEST_F(RunDriverTest, ChecksumYesMakesOnePass) {
  EXPECT_EQ(runWith(dialogAnswers("11", "2", "1", "y")), 0);
  EXPECT_EQ(count(summary(), "N711Chksm"), 1);
  EXPECT_EQ(count(summary(), "N711 "), 0);
}

TEST_F(RunDriverTest, BaudStepBoundIsTakenOnceAndFractionsRunWholeSteps) {
  struct Case {
    std::string answer;
    std::vector<unsigned> configRates;  // rates of the first "DATA" configuration per step
    int steps;
  };
  for (const Case& c : {Case{"1", {19200}, 1}, Case{"2.5", {19200, 9600}, 2},
                        Case{"7", {19200, 9600, 4800, 2400, 1200, 600, 300}, 7},
                        // The nearest float to the text, just below 7: six steps.
                        Case{"6.9999996", {19200, 9600, 4800, 2400, 1200, 600}, 6}}) {
    FakePlatform fresh;
    fresh.console.answers = dialogAnswers("12", "2", c.answer, "y");
    ASSERT_EQ(runProgram(fresh.run, ""), 0) << c.answer;
    // The baud changes: one "%" configuration command at 9600 per step, with its baud code.
    std::vector<std::string> changes;
    for (const auto& sent : fresh.serial.sent)
      if (sent.baud == 9600 && sent.command.rfind("%0000", 0) == 0 && sent.command.size() == 11)
        changes.push_back(sent.command.substr(7, 2));
    ASSERT_GE(changes.size(), static_cast<std::size_t>(c.steps)) << c.answer;
    EXPECT_EQ(changes[0], "07") << c.answer;
    // The rates of the windows of the list's first entry.
    const std::string first = moduleCatalogue("12").entries.front().text;
    std::vector<unsigned> rates;
    for (const auto& sent : fresh.serial.sent)
      if (sent.command.rfind(first, 0) == 0) rates.push_back(sent.baud);
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    EXPECT_EQ(rates, c.configRates) << c.answer;
    const std::string block = fresh.files.files["n7cdm123.wk1"];
    EXPECT_EQ(count(block, "\r\n"), 3 + 6) << c.answer;  // title, empty, header, 6 entries
  }
}

TEST_F(RunDriverTest, StepsOfABaudStepComeInOrder) {
  runWith(dialogAnswers("11", "2", "1", "y"));
  // Baud change framing at 9600, then the entries in catalogue order at 19200.
  const std::vector<std::string> expected = {
      kFixtureCommands[3], kFixtureCommands[0], kFixtureCommands[2], "%0000000740",
      kFixtureCommands[3], kFixtureCommands[1], kFixtureCommands[2]};
  const std::vector<std::string> changes = commandsAt(9600);
  std::vector<std::string> first(changes.begin(), changes.begin() + 7);
  EXPECT_EQ(first, expected);
  const std::string& t = p.console.transcript;
  const std::vector<CatalogueEntry> entries = moduleCatalogue("11").entries;
  EXPECT_LT(t.find("Testing N711 module at 19200 baud"), t.find(entries[0].label));
  EXPECT_LT(t.find(entries[0].label), t.find(entries[1].label));
  EXPECT_LT(t.find(entries[1].label), t.find(entries[2].label));
}

TEST_F(RunDriverTest, F9PressedTwiceDuringACommandWritesOnceAfterItsResultLine) {
  p.console.answers = dialogAnswers("11", "2", "1", "y");
  // The run reaches the first window after the baud change's seven one-second pauses.
  p.console.onAnswer = [this] {
    if (p.console.answers.empty()) {
      p.keySource.pressAt(7.5, FunctionKey::F9);
      p.keySource.pressAt(8.0, FunctionKey::F9);
    }
  };
  ASSERT_EQ(runProgram(p.run, ""), 0);
  const std::string& t = p.console.transcript;
  EXPECT_EQ(count(t, "Writing config file"), 1);
  const auto write = t.find("Writing config file");
  const std::vector<CatalogueEntry> entries = moduleCatalogue("11").entries;
  const auto firstResult = t.find(entries[0].label);
  const auto secondResult = t.find(entries[1].label, firstResult);
  EXPECT_LT(firstResult, write);
  EXPECT_LT(write, secondResult);
  EXPECT_EQ(p.files.files["n7cdm.cfg"], "\"11\",\"2\",\"c\",\"O\",2,1\r\n");
}

TEST_F(RunDriverTest, KeysPressedDuringAWindowLeaveTheNextBaudChangeItsFullPauses) {
  p.console.answers = dialogAnswers("11", "2", "2", "y");
  // The first window runs from about 7.35 on: a key and an F9 fall inside it.
  p.console.onAnswer = [this] {
    if (p.console.answers.empty()) {
      p.keySource.pressOtherKeyAt(7.5);
      p.keySource.pressAt(8.0, FunctionKey::F9);
    }
  };
  ASSERT_EQ(runProgram(p.run, ""), 0);
  EXPECT_EQ(count(p.console.transcript, "Writing config file"), 1);
  // Two baud changes of seven one-second pauses each, every one of them whole.
  EXPECT_EQ(p.pause.waits, std::vector<double>(14, 1.0));
  EXPECT_EQ(p.pause.lasted, std::vector<double>(14, 1.0));
}

TEST_F(RunDriverTest, CommandLineModes) {
  struct Case {
    std::string line;
    bool preset;
    bool saves;
  };
  for (const Case& c : {Case{"", false, false}, Case{"S", false, true}, Case{"P", true, false},
                        Case{"PS", true, false}, Case{"X", false, false}}) {
    FakePlatform fresh;
    fresh.files.files["n7cdm.cfg"] = "\"12\",\"2\",\"c\",\"O\",2,1\r\n";
    fresh.console.answers = dialogAnswers("12", "2", "1", "y");
    ASSERT_EQ(runProgram(fresh.run, c.line), 0) << c.line;
    EXPECT_EQ(fresh.console.transcript.find("Using Pre-Set configurations") != std::string::npos,
              c.preset)
        << c.line;
    EXPECT_EQ(fresh.console.transcript.find("Writing config file") != std::string::npos, c.saves)
        << c.line;
  }
}

}  // namespace
}  // namespace cadence::testing
