// The tester in a real 80x25 terminal against the simulator: the run screen (status line,
// scrolling, the screen after preparation, headings and result lines) and the terminal as
// the shell gets it back.

#include <regex>

#include "link/catalogue.h"
#include "link/configuration_command.h"
#include "state/run_state.h"
#include "support/terminal_rig.h"

namespace cadence::testing {
namespace {

using AfterExit = TmuxSession::AfterExit;

struct TerminalScreen : TerminalRig {};

// Rows 1 to 24 scroll under a status line that stays on row 25. Four F9 presses in the first
// pass add four "Writing config file" lines, so the second pass runs past row 24 while its
// last windows are still going and the scrolled screen can be read in the middle of the run.
TEST_F(TerminalScreen, StatusLineStaysWhileTheRunScrollsAndTheShellGetsTheTerminalBack) {
  startSimulator();
  startTester("", AfterExit::Shell);
  answer({});
  PauseSkipper skipper(*tester);
  for (const char* label : {" CONFIG ", " CFG STAT ", " DATA IN ", " DATA OUT "}) {
    ASSERT_TRUE(tester->waitFor(label, 20)) << tester->screenText();
    tester->send("F9");
  }
  const auto scrolled = tester->waitUntil(
      [](const Screen& rows) {
        return rowOf(rows, "Checksum Enabled Mode") != 0 && rowOf(rows, kDurationLine) < 3 &&
               rowOf(rows, kCompleted) == 0;
      },
      30);
  ASSERT_TRUE(scrolled) << "the run never scrolled\n" << tester->screenText();
  skipper.stop();  // the second pass's pauses are over; no tap may reach the shell
  EXPECT_EQ((*scrolled)[24], kStatusLine) << TmuxSession::numbered(*scrolled);
  EXPECT_EQ(rowsWith(*scrolled, "Press F10 to QUIT"), 1) << TmuxSession::numbered(*scrolled);

  ASSERT_EQ(tester->waitExit(40), 0) << tester->screenText();
  expectScreenShows(kCompleted);
  expectTerminalRestored(*tester, true);
}

// The terminal is made small in the middle of a run and then its size again: while it is
// too small the run goes on in plain output, and back at 80x25 the status line is on row 25
// again, under rows 1 to 24 that scroll, for the rest of the run.
TEST_F(TerminalScreen, AResizeMidRunBringsTheStatusLineBack) {
  startSimulator();
  startTester();
  Answers answers = Answers::withChecksums();
  answers.seconds = "2";
  answer(answers);
  ASSERT_TRUE(tester->waitFor(" CONFIG ", 30)) << tester->screenText();
  tester->resize(40, 12);
  ASSERT_TRUE(tester->waitFor("Terminal too small (40x12)", 10)) << tester->screenText();
  tester->resize(80, 25);
  const auto back = tester->waitUntil(
      [](const Screen& rows) { return rows.size() >= 25 && rows[24] == kStatusLine; }, 10);
  ASSERT_TRUE(back) << "no status line after the resize\n" << tester->screenText();
  EXPECT_EQ(tester->scrollRegion(), std::make_pair(1, 24));
  // The rest of the run scrolls above the status line.
  const auto later =
      tester->waitUntil([](const Screen& rows) { return rowOf(rows, " DATA OUT ") != 0; }, 30);
  ASSERT_TRUE(later) << tester->screenText();
  EXPECT_EQ((*later)[24], kStatusLine) << TmuxSession::numbered(*later);
  EXPECT_EQ(rowsWith(*later, "Press F10 to QUIT"), 1) << TmuxSession::numbered(*later);
  EXPECT_EQ(tester->scrollRegion(), std::make_pair(1, 24));
  ASSERT_EQ(tester->waitExit(40), 0) << tester->screenText();
}

// The screen as run preparation leaves it, before the first baud step's heading. Nothing is
// typed after the answers, so the baud change's pauses keep that screen for seconds.
struct PreparedScreenCase {
  const char* name;
  const char* arguments;
  bool preset;
  std::vector<std::pair<int, std::string>> rows;  // the only rows 1 to 24 that hold text
  std::pair<int, int> cursor;
  friend void PrintTo(const PreparedScreenCase& c, std::ostream* os) { *os << c.name; }
};

struct TerminalPreparedScreen : TerminalRig, ::testing::WithParamInterface<PreparedScreenCase> {};

TEST_P(TerminalPreparedScreen, ShowsNoticeDurationAndStatusLine) {
  const PreparedScreenCase& c = GetParam();
  startSimulator();
  if (c.preset) writeFile(path("n7cdm.cfg"), kDefaultConfiguration);
  startTester(c.arguments);
  if (!c.preset) answer({});
  ASSERT_TRUE(tester->waitFor(kDurationLine)) << tester->screenText();

  const Screen rows = tester->screen();
  Screen expected(25);
  for (const auto& [row, text] : c.rows) expected[static_cast<std::size_t>(row - 1)] = text;
  expected[24] = kStatusLine;
  EXPECT_EQ(rows, expected) << TmuxSession::numbered(rows);
  EXPECT_EQ(rows[24].size(), 80u);
  EXPECT_EQ(tester->cursor(), c.cursor);

  tester->send("F10");
  EXPECT_EQ(tester->waitExit(), 0) << tester->screenText();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TerminalPreparedScreen,
    ::testing::Values(PreparedScreenCase{"AfterTheDialog", "", false, {{3, kDurationLine}}, {4, 1}},
                      PreparedScreenCase{"Preset",
                                         "P",
                                         true,
                                         {{2, "Using Pre-Set configurations"}, {4, kDurationLine}},
                                         {5, 1}}),
    [](const auto& test) { return std::string(test.param.name); });

// One result line as the operator reads it: the rate right-aligned in columns 6 to 10, the
// label (with its tag) from column 20, the command from column 35 and the reply from 50.
struct ResultLine {
  std::string label;
  std::string command;
};

void expectResultLine(const std::string& row, const ResultLine& expected) {
  SCOPED_TRACE("result line \"" + row + "\"");
  ASSERT_GE(row.size(), 50u);
  EXPECT_EQ(row.substr(0, 5), "     ");
  EXPECT_TRUE(std::regex_match(row.substr(5, 5), std::regex(" {0,2}[0-9]{1,3}\\.[0-9]")));
  EXPECT_EQ(row.substr(10, 9), std::string(9, ' '));
  EXPECT_EQ(row.substr(19, 15), expected.label + std::string(15 - expected.label.size(), ' '));
  EXPECT_EQ(row.substr(34, 15), expected.command + std::string(15 - expected.command.size(), ' '));
  EXPECT_TRUE(row[49] == '!' || row[49] == '>');
}

// The result lines of a module type's first pass at the first baud step: `labels` as the
// screen shows them, each with its entry's command (a "CONFIG" entry's the configuration
// command).
std::vector<ResultLine> firstPassLines(const std::string& moduleType,
                                       const std::vector<std::string>& labels) {
  const std::vector<CatalogueEntry> entries = moduleCatalogue(moduleType).entries;
  EXPECT_EQ(labels.size(), entries.size());
  std::vector<ResultLine> lines;
  for (std::size_t i = 0; i < labels.size() && i < entries.size(); ++i) {
    const CatalogueEntry& entry = entries[i];
    lines.push_back({labels[i], entry.label == "CONFIG"
                                    ? configurationCommand(moduleCatalogue(moduleType).typeCode,
                                                           catalogueBaudRow(1).baudCode, "00")
                                    : entry.text});
  }
  return lines;
}

// The rows of one baud step, from its heading: heading, empty, column line, empty, results.
void expectBaudStep(const Screen& rows, const std::string& heading,
                    const std::vector<ResultLine>& results) {
  const int first = rowOf(rows, heading);
  ASSERT_NE(first, 0) << TmuxSession::numbered(rows);
  const auto at = [&](int offset) { return rows[static_cast<std::size_t>(first - 1 + offset)]; };
  ASSERT_LE(first + 3 + static_cast<int>(results.size()), 25) << TmuxSession::numbered(rows);
  EXPECT_EQ(at(0), heading);
  EXPECT_EQ(at(1), "");
  EXPECT_EQ(at(2), kColumnLine);
  EXPECT_EQ(at(3), "");
  for (std::size_t i = 0; i < results.size(); ++i)
    expectResultLine(at(4 + static_cast<int>(i)), results[i]);
}

// Line emulation keeps every rate below 1000, so the columns are those of the layout.
struct TerminalRun : TerminalRig {};

TEST_F(TerminalRun, Type50ShowsInAndOutOnTheConsoleAndPairedTagsInTheFile) {
  startSimulator({"--type", "50"});
  startTester();
  answer({});
  PauseSkipper skipper(*tester);
  const std::string checksumHeading =
      "       Testing N750 module at 19200 baud    Checksum Enabled Mode";
  ASSERT_TRUE(tester->waitFor(checksumHeading, 30)) << tester->screenText();
  skipper.stop();
  const Screen rows = tester->screen();
  tester->send("F10");
  ASSERT_EQ(tester->waitExit(), 0) << tester->screenText();

  expectBaudStep(rows, "       Testing N750 module at 19200 baud",
                 firstPassLines("50", {"CONFIG", "CFG STAT", "DATA IN", "DATA OUT", "RESET STAT"}));
  EXPECT_EQ(rows[static_cast<std::size_t>(rowOf(rows, checksumHeading) - 2)], "")
      << "no empty line between the baud steps\n"
      << TmuxSession::numbered(rows);

  const std::vector<std::string> data = splitCrLfLines(file("n7cadenc.dat")).lines;
  ASSERT_GE(data.size(), 9u) << file("n7cadenc.dat");
  EXPECT_EQ(data[0], kTitle);
  EXPECT_EQ(data[2], "       Testing N750 module at 19200 baud");
  EXPECT_EQ(data[3], kColumnLine);
  EXPECT_EQ(data[6].substr(19, 15), "DATA  IN       ") << data[6];
  EXPECT_EQ(data[7].substr(19, 15), "DATA  OUT      ") << data[7];
  for (const std::string& line : data) EXPECT_EQ(line.find("Checksum"), std::string::npos);
}

TEST_F(TerminalRun, Type11ShowsHexOnTheConsoleWhereTheFileHasHEX) {
  startSimulator({"--type", "11"});
  startTester();
  Answers type11;
  type11.type = "11";
  answer(type11);
  PauseSkipper skipper(*tester);
  ASSERT_TRUE(tester->waitFor("DATA  Hex", 40)) << tester->screenText();
  skipper.stop();
  const Screen rows = tester->screen();
  tester->send("F10");
  ASSERT_EQ(tester->waitExit(), 0) << tester->screenText();

  expectBaudStep(rows, "       Testing N711 module at 19200 baud",
                 firstPassLines("11", {"SPAN CAL", "CONFIG", "CJC STAT", "CFG STAT", "DATA  Eng",
                                       "DATA  %FS", "DATA  Hex"}));

  const std::string data = file("n7cadenc.dat");
  std::vector<std::string> tags;
  for (const std::string& line : splitCrLfLines(data).lines)
    if (line.size() > 34 && line.substr(19, 4) == "DATA") tags.push_back(line.substr(19, 15));
  EXPECT_EQ(tags,
            (std::vector<std::string>{"DATA  Eng      ", "DATA  %FS      ", "DATA  HEX      "}))
      << data;
}

}  // namespace
}  // namespace cadence::testing
