// F10 and F9 pressed in a real terminal while the tester runs against the simulator: what
// the screen shows, what lands in the summary and configuration files, and how soon.

#include <iostream>
#include <regex>

#include "link/catalogue.h"
#include "link/port_text.h"
#include "state/run_state.h"
#include "support/terminal_rig.h"

namespace cadence::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration;

const std::string kHeader50 = "N750" + std::string(15, ' ') + " 19200";
const std::string kHeader50Checksum = "N750Chksm" + std::string(10, ' ') + " 19200";
const std::string kNotReached = std::string(19, ' ') + "   0.0";

// A summary line of one baud step: the label padded to column 19, then a measured rate.
void expectMeasured(const std::string& line, const std::string& label) {
  EXPECT_EQ(line.substr(0, 19), label + std::string(19 - label.size(), ' ')) << line;
  const std::string field = onlyField(line);
  EXPECT_TRUE(std::regex_match(field, std::regex(" +%?[0-9]+\\.[0-9]"))) << line;
  EXPECT_NE(field, "   0.0") << line;
}

struct TerminalKeys : TerminalRig {
  // Starts a type 50 run (instant replies, one baud step) and answers the dialog.
  void startRun(const std::string& arguments = "") {
    startSimulator();
    startTester(arguments);
    answer({});
  }

  // Waits until the screen holds `count` rows with `text` (result lines of a pass).
  void waitForRows(const std::string& text, int count, double seconds = 20) {
    ASSERT_TRUE(tester->waitUntil([&](const Screen& rows) { return rowsWith(rows, text) >= count; },
                                  seconds))
        << "waited for " << count << " rows with " << text << "\n"
        << tester->screenText();
  }
};

// Ctrl-C stands in for F10 on terminals that keep F10 for their own menu.
struct CancelKey {
  const char* name;
  const char* key;  // as tmux names it
  friend void PrintTo(const CancelKey& k, std::ostream* os) { *os << k.name; }
};

struct TerminalCancelKey : TerminalKeys, ::testing::WithParamInterface<CancelKey> {};

TEST_P(TerminalCancelKey, InTheFirstPassWritesOneBlockOfWhatWasMeasured) {
  startSimulator();
  startTester("", TmuxSession::AfterExit::Shell);
  answer({});
  PauseSkipper skipper(*tester);
  waitForRows(" CFG STAT ", 1);
  skipper.stop();
  tester->send(GetParam().key);
  ASSERT_EQ(tester->waitExit(), 0) << tester->screenText();
  expectScreenShows(kCanceled);
  EXPECT_FALSE(tester->waitFor(kCompleted, 0));

  const auto blocks = summaryBlocks(file("n7cdm123.wk1"));
  ASSERT_EQ(blocks.size(), 1u) << file("n7cdm123.wk1");
  const auto& block = blocks[0];
  ASSERT_EQ(block.size(), 8u) << file("n7cdm123.wk1");
  EXPECT_EQ(block[1], "");
  EXPECT_EQ(block[2], kHeader50);
  expectMeasured(block[3], "CONFIG");
  expectMeasured(block[4], "CFG STAT");
  // The window under way (DATA IN) and the two after it were never finished.
  EXPECT_EQ(block[5], kNotReached);
  EXPECT_EQ(block[6], kNotReached);
  EXPECT_EQ(block[7], kNotReached);
  EXPECT_FALSE(exists("n7cdm.cfg"));
  expectTerminalRestored(*tester, true);
}

INSTANTIATE_TEST_SUITE_P(Keys, TerminalCancelKey,
                         ::testing::Values(CancelKey{"F10", "F10"}, CancelKey{"CtrlC", "C-c"},
                                           CancelKey{"CtrlBackslash", "C-\\"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(TerminalKeys, F10InTheSecondPassKeepsTheFirstPassRatesNotYetRemeasured) {
  startRun();
  PauseSkipper skipper(*tester);
  // The second CONFIG result line is the checksum pass's; its CFG STAT window runs now.
  waitForRows(" CONFIG ", 2, 30);
  skipper.stop();
  tester->send("F10");
  ASSERT_EQ(tester->waitExit(), 0) << tester->screenText();
  expectScreenShows(kCanceled);

  const std::string summary = file("n7cdm123.wk1");
  const auto blocks = summaryBlocks(summary);
  ASSERT_EQ(blocks.size(), 2u) << summary;
  ASSERT_EQ(blocks[0].size(), 8u) << summary;
  ASSERT_EQ(blocks[1].size(), 8u) << summary;
  EXPECT_EQ(blocks[0][2], kHeader50);
  EXPECT_EQ(blocks[1][2], kHeader50Checksum);
  expectMeasured(blocks[1][3], "CONFIG");
  for (std::size_t line = 4; line < 8; ++line)
    EXPECT_EQ(blocks[1][line], blocks[0][line]) << "entry " << line - 2 << "\n" << summary;
}

TEST_F(TerminalKeys, F10PressedTwiceCancelsOnce) {
  startRun();
  PauseSkipper skipper(*tester);
  waitForRows(" CONFIG ", 1);
  skipper.stop();
  tester->send(std::vector<std::string>{"F10", "F10"});
  ASSERT_EQ(tester->waitExit(), 0) << tester->screenText();
  const Screen rows = tester->screen();
  EXPECT_EQ(rowsWith(rows, kCanceled), 1) << TmuxSession::numbered(rows);
  EXPECT_EQ(summaryBlocks(file("n7cdm123.wk1")).size(), 1u) << file("n7cdm123.wk1");
}

TEST_F(TerminalKeys, F10InASavingRunWritesTheConfiguration) {
  startRun("S");
  PauseSkipper skipper(*tester);
  waitForRows(" CONFIG ", 1);
  skipper.stop();
  tester->send("F10");
  ASSERT_EQ(tester->waitExit(), 0) << tester->screenText();
  const Screen rows = tester->screen();
  const int canceled = rowOf(rows, kCanceled);
  ASSERT_NE(canceled, 0) << TmuxSession::numbered(rows);
  EXPECT_EQ(rows[static_cast<std::size_t>(canceled)], "Writing config file")
      << TmuxSession::numbered(rows);
  EXPECT_EQ(file("n7cdm.cfg"), kDefaultConfiguration);
  EXPECT_EQ(summaryBlocks(file("n7cdm123.wk1")).size(), 1u) << file("n7cdm123.wk1");
}

// Nothing skips the pauses here: the baud change would take about seven seconds, one pause
// after each of its seven exchanges. F10 in the first pause ends the run at once.
TEST_F(TerminalKeys, F10DuringABaudChangePauseIsActedOnAtOnce) {
  startRun();
  const auto firstCommand = tester->waitUntil([&](const Screen&) { return !commandLog().empty(); });
  ASSERT_TRUE(firstCommand) << "the baud change never began\n" << tester->screenText();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto pressed = Clock::now();
  tester->send("F10");
  ASSERT_EQ(tester->waitExit(), 0) << tester->screenText();
  // The remaining pauses would take over six seconds; the commands sent tell the rest.
  const double seconds = duration<double>(Clock::now() - pressed).count();
  EXPECT_LT(seconds, 6.0) << "F10 waited for the remaining pauses";
  expectScreenShows(kCanceled);
  const std::vector<LoggedCommand> commands = commandLog();
  EXPECT_LT(commands.size(), 7u) << "the baud change went on after F10";
  const unsigned changeRate = catalogueBaudRow(static_cast<int>(kBaudChangeRow)).baud;
  for (const LoggedCommand& command : commands)
    EXPECT_EQ(command.baud, changeRate) << command.command;
}

// F10 ends a sampling window that waits without limit for a reply that a silent module never
// sends. The time from the key press to "Run canceled by user!" on the screen is printed and
// recorded (it includes tmux delivering the key and the screen reads of the test itself);
// bench/run.sh holds it to its target, since on a loaded machine it has no fixed bound.
TEST_F(TerminalKeys, F10EndsAWindowWaitingOnASilentModule) {
  startSimulator({"--type", "50", "--instant", "--silent-after", "20"});
  startTester();
  answer({});
  {
    PauseSkipper skipper(*tester);
    ASSERT_TRUE(tester->waitFor("Testing N750 module at 19200 baud", 20)) << tester->screenText();
  }
  // The window is stuck once the simulator has stopped answering and nothing more arrives.
  const auto stuck = tester->waitUntil([&](const Screen&) {
    const std::size_t before = commandLog().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return before >= 20 && commandLog().size() == before;
  });
  ASSERT_TRUE(stuck) << "the window never waited on the silent module\n" << tester->screenText();

  const auto pressed = Clock::now();
  tester->send("F10");
  for (;;) {
    if (rowOf(tester->screen(), kCanceled) != 0) break;
    ASSERT_LT(duration<double>(Clock::now() - pressed).count(), 30.0) << "F10 was not acted on\n"
                                                                      << tester->screenText();
  }
  const double latency = duration<double>(Clock::now() - pressed).count();
  std::cout << "F10 latency in a waiting window: " << latency * 1000.0 << " ms\n";
  RecordProperty("f10_latency_ms", static_cast<int>(latency * 1000.0 + 0.5));
  EXPECT_EQ(tester->waitExit(), 0) << tester->screenText();
  EXPECT_EQ(summaryBlocks(file("n7cdm123.wk1")).size(), 1u);
}

// F9 is held while a command is processed: presses during a window write the configuration
// once, right after that window's result line.
TEST_F(TerminalKeys, F9InAWindowWritesTheConfigurationOnceAfterItsResultLine) {
  startRun();
  PauseSkipper skipper(*tester);
  waitForRows(" CONFIG ", 1);
  // The CONFIG line is on the screen before its file line is written and the hold ends;
  // press only once the next window (CFG STAT's) is sending its command.
  const std::string next = moduleCatalogue("50").entries.at(1).text;
  ASSERT_TRUE(tester->waitUntil([&](const Screen&) {
    const std::vector<LoggedCommand> commands = commandLog();
    return !commands.empty() && commands.back().command == next;
  }));
  tester->send("F9");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  tester->send("F9");
  waitForRows(" DATA IN ", 1);
  skipper.stop();
  const Screen rows = tester->screen();
  tester->send("F10");
  ASSERT_EQ(tester->waitExit(), 0) << tester->screenText();

  const int cfgStat = rowOf(rows, " CFG STAT ");
  ASSERT_NE(cfgStat, 0) << TmuxSession::numbered(rows);
  EXPECT_NE(rows[static_cast<std::size_t>(cfgStat - 2)].find(" CONFIG "), std::string::npos)
      << TmuxSession::numbered(rows);
  EXPECT_EQ(rows[static_cast<std::size_t>(cfgStat)], "Writing config file")
      << TmuxSession::numbered(rows);
  EXPECT_EQ(rowsWith(tester->screen(), "Writing config file"), 1) << tester->screenText();
  EXPECT_EQ(file("n7cdm.cfg"), kDefaultConfiguration);
}

}  // namespace
}  // namespace cadence::testing
