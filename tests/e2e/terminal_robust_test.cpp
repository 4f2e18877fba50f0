// The tester in a real terminal when the operator or the terminal does the unexpected:
// Ctrl-Z and fg, Ctrl-S, output stopped while a run goes on, a terminal too small or of no
// known type, and replies with bytes that would steer the terminal.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "console/screen_model.h"
#include "support/terminal_rig.h"

namespace cadence::testing {
namespace {

using AfterExit = TmuxSession::AfterExit;

struct TerminalRobust : TerminalRig {};

// A job-control shell runs the tester; Ctrl-Z hands the terminal to it, its lines cover the
// screen, and after fg the screen shows again what it showed before.
TEST_F(TerminalRobust, CtrlZThenFgShowsTheScreenAsItWas) {
  startSimulator();
  tester = std::make_unique<TmuxSession>("export PS1='bench$ '; exec /bin/sh -i",
                                         dir().path().string(), exported());
  ASSERT_TRUE(tester->waitFor("bench$")) << tester->screenText();
  tester->typeLine(testerPath());
  answer({});
  // The baud change's pauses keep this screen for seconds.
  ASSERT_TRUE(tester->waitFor(kDurationLine)) << tester->screenText();
  const Screen before = tester->screen();
  ASSERT_EQ(before[24], kStatusLine) << TmuxSession::numbered(before);

  tester->send("C-z");
  ASSERT_TRUE(tester->waitFor("Stopped")) << tester->screenText();
  tester->typeLine("seq 1001 1030");
  ASSERT_TRUE(tester->waitFor("1030")) << tester->screenText();
  tester->typeLine("fg");

  const auto restored = tester->waitUntil([&](const Screen& rows) {
    for (std::size_t r = 0; r < 25; ++r)
      if (!before[r].empty() && rows[r] != before[r]) return false;
    for (const std::string& row : rows)
      if (row.size() == 4 && row.rfind("10", 0) == 0) return false;  // a line of seq
    return rowOf(rows, "bench$") == 0 && rowOf(rows, "Stopped") == 0;
  });
  EXPECT_TRUE(restored) << "the screen after fg\n"
                        << tester->screenText() << "before Ctrl-Z\n"
                        << TmuxSession::numbered(before);
  tester->send("F10");
  ASSERT_TRUE(tester->waitFor("bench$", 15)) << tester->screenText();
  tester->typeLine("echo EXIT=$?");
  EXPECT_TRUE(tester->waitFor("EXIT=0")) << tester->screenText();
}

// Ctrl-S is a key like any other: the run goes on showing its results.
TEST_F(TerminalRobust, CtrlSDoesNotFreezeTheScreen) {
  startSimulator();
  startTester();
  answer({});
  ASSERT_TRUE(tester->waitFor(kDurationLine)) << tester->screenText();
  tester->send("C-s");
  PauseSkipper skipper(*tester);
  expectScreenShows(" CONFIG ", 30);
  skipper.stop();
  tester->send("F10");
  EXPECT_EQ(tester->waitExit(), 0) << tester->screenText();
}

// Output stopped on the terminal itself (the tester's writes cannot go anywhere): Ctrl-C still
// ends the run in order, and the summary and the configuration are written.
TEST_F(TerminalRobust, CtrlCEndsARunWhoseOutputIsStoppedAndTheFilesAreWritten) {
  startSimulator();
  startTester("S");
  answer({});
  PauseSkipper skipper(*tester);
  expectScreenShows(" CONFIG ", 30);
  skipper.stop();

  const int pane = ::open(tester->paneTty().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(pane, 0) << tester->paneTty();
  ASSERT_EQ(::tcflow(pane, TCOOFF), 0);
  // The next window's result line is written into the stopped terminal and cannot finish.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  tester->send("C-c");
  const int status = tester->waitExit(30);
  ::tcflow(pane, TCOON);
  ::close(pane);
  ASSERT_EQ(status, 0) << tester->screenText();
  EXPECT_EQ(summaryBlocks(file("n7cdm123.wk1")).size(), 1u) << file("n7cdm123.wk1");
  EXPECT_EQ(file("n7cdm.cfg"), kDefaultConfiguration);
}

// A terminal that cannot show the 80x25 screen, or one of no known type, gets the plain
// output a pipe gets (the status line as an ordinary line above the rest), after one line
// naming the size needed when the size is what is wrong. With exactly 24 rows the status line
// goes on row 24.
struct SizeCase {
  const char* name;
  int columns;
  int rows;
  std::vector<std::string> environment;
  const char* notice;  // nullptr: none
  bool plain;
  friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

struct TerminalSize : TerminalRig, ::testing::WithParamInterface<SizeCase> {};

TEST_P(TerminalSize, ChoosesThePlainOutputOrTheStatusRow) {
  const SizeCase& c = GetParam();
  startSimulator();
  startTester("", AfterExit::Hold, c.environment, c.columns, c.rows);
  if (c.notice) {
    const auto first = tester->waitUntil([](const Screen& rows) { return !rows[0].empty(); });
    ASSERT_TRUE(first) << tester->screenText();
    EXPECT_EQ((*first)[0], c.notice);
  }
  answer({});
  ASSERT_TRUE(tester->waitFor(kDurationLine)) << tester->screenText();
  const Screen rows = tester->screen();
  if (c.plain) {
    const int status = rowOf(rows, kTitle);
    EXPECT_NE(status, 0) << TmuxSession::numbered(rows);
    EXPECT_LT(status, rowOf(rows, kDurationLine)) << TmuxSession::numbered(rows);
  } else {
    EXPECT_EQ(rows[static_cast<std::size_t>(c.rows - 1)], kStatusLine)
        << TmuxSession::numbered(rows);
    EXPECT_EQ(rows[2], kDurationLine) << TmuxSession::numbered(rows);
    EXPECT_EQ(tester->scrollRegion(), std::make_pair(1, c.rows - 1));
  }
  tester->send("F10");
  EXPECT_EQ(tester->waitExit(), 0) << tester->screenText();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalSize,
    ::testing::Values(
        SizeCase{"Narrow",
                 70,
                 25,
                 {},
                 "Terminal too small (70x25): 80 columns and 24 rows needed",
                 true},
        SizeCase{
            "Short", 80, 20, {}, "Terminal too small (80x20): 80 columns and 24 rows needed", true},
        SizeCase{"Dumb", 80, 25, {"TERM=dumb"}, nullptr, true},
        SizeCase{"TwentyFourRows", 80, 24, {}, nullptr, false}),
    [](const auto& test) { return std::string(test.param.name); });

// Noise before the data replies (NUL, LF, tab, bytes above ASCII) shows as one '?' a byte on
// the terminal, in the reply's columns; the data file keeps the bytes as received.
TEST_F(TerminalRobust, NoiseInRepliesShowsAsQuestionMarksWhileTheFileKeepsTheBytes) {
  startSimulator({"--type", "50", "--instant", "--noise"});
  startTester();
  answer({});
  PauseSkipper skipper(*tester);
  // DATA OUT gets a data reply; the result line after it shows that line is whole.
  const auto shown =
      tester->waitUntil([](const Screen& rows) { return rowOf(rows, " RESET STAT ") != 0; }, 30);
  skipper.stop();
  ASSERT_TRUE(shown) << tester->screenText();
  tester->send("F10");
  ASSERT_EQ(tester->waitExit(), 0) << tester->screenText();

  const int row = rowOf(*shown, " DATA OUT ");
  ASSERT_NE(row, 0) << TmuxSession::numbered(*shown);
  // No noise byte broke the line or moved the cursor.
  EXPECT_EQ(rowOf(*shown, " RESET STAT "), row + 1) << TmuxSession::numbered(*shown);
  const std::string dataOut = (*shown)[static_cast<std::size_t>(row - 1)];
  ASSERT_GT(dataOut.size(), 49u) << TmuxSession::numbered(*shown);

  const std::string data = file("n7cadenc.dat");
  const std::size_t at = data.find("DATA  OUT");
  ASSERT_NE(at, std::string::npos) << data;
  const std::size_t start = data.rfind("\r\n", at) + 2;
  const std::string line = data.substr(start, data.find("\r\n", at) - start);
  ASSERT_GT(line.size(), 49u) << line;
  const std::string received = line.substr(49);
  EXPECT_NE(printableOnly(received), received) << "the data file lost the noise bytes";
  EXPECT_EQ(dataOut.substr(49), printableOnly(received)) << TmuxSession::numbered(*shown);
}

}  // namespace
}  // namespace cadence::testing
