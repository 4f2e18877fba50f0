// Failures met in a real terminal: a missing data drive, the fatal error report of each kind
// of failure, and a module that refuses its configuration.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>

#include "state/run_state.h"
#include "support/terminal_rig.h"

namespace cadence::testing {
namespace {

using AfterExit = TmuxSession::AfterExit;

// The notice of a data file that cannot be opened, rows 10 to 19 as the operator sees them.
void expectDriveNotice(const Screen& rows) {
  EXPECT_EQ(rows[9], "   Error in Drive A: ----  defaulting to C: n7cadenc.dat")
      << TmuxSession::numbered(rows);
  for (std::size_t r = 10; r < 14; ++r) EXPECT_EQ(rows[r], "") << TmuxSession::numbered(rows);
  EXPECT_EQ(rows[14], std::string(24, ' ') + "WAIT!") << TmuxSession::numbered(rows);
  EXPECT_EQ(rows[15], "");
  EXPECT_EQ(rows[16], std::string(29, ' ') + "or press") << TmuxSession::numbered(rows);
  EXPECT_EQ(rows[17], "");
  EXPECT_EQ(rows[18], std::string(34, ' ') + "F10 to QUIT") << TmuxSession::numbered(rows);
}

// The data file on drive C:, locked by another program (this test) until release().
class HeldFile {
 public:
  explicit HeldFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_EQ(::write(fd_, kHeld, sizeof kHeld - 1), static_cast<ssize_t>(sizeof kHeld - 1));
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldFile() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  static constexpr char kHeld[] = "another program's data\r\n";

 private:
  int fd_;
};

struct TerminalDrive : TerminalRig {
  Answers floppy() {
    Answers a;
    a.floppy = "y";
    return a;
  }

  std::optional<Screen> waitForNotice(double seconds = 10) {
    return tester->waitUntil([](const Screen& rows) { return rowOf(rows, "F10 to QUIT") == 19; },
                             seconds);
  }
};

// The data file on drive C: is held by another program while the notice is up, so the
// notice stays on the screen until the test has read it, nothing of the held file is
// emptied, and the data file can then only come from a retry on drive C:.
TEST_F(TerminalDrive, NoFloppyShowsTheNoticeThenWritesOnDriveC) {
  startSimulator();
  const std::string driveC = dir().path().string();
  HeldFile held(path("n7cadenc.dat"));
  startTester("S", AfterExit::Hold);
  answer(floppy());
  const auto notice = waitForNotice();
  ASSERT_TRUE(notice) << tester->screenText();
  expectDriveNotice(*notice);
  EXPECT_EQ(readFile(path("n7cadenc.dat")), HeldFile::kHeld) << "a held file was emptied";

  held.release();
  expectScreenShows(kDurationLine, 10);
  tester->send("F10");
  ASSERT_EQ(tester->waitExit(), 0) << tester->screenText();
  EXPECT_EQ(splitCrLfLines(readFile(driveC + "/n7cadenc.dat")).lines.at(0), kTitle);
  EXPECT_FALSE(std::filesystem::exists(path("no-floppy")));
  EXPECT_EQ(file("n7cdm.cfg"), kDefaultConfiguration) << "the drive is stored as c";
}

// With no floppy and the data file on C: held by another program the notice repeats until
// F10. The baud table is not loaded yet, so the block's header shows a 0 for each of the
// seven baud steps and no entry follows.
TEST_F(TerminalDrive, NoDriveAtAllRepeatsTheNoticeUntilF10WritesAnEmptyBlock) {
  startSimulator();
  HeldFile held(path("n7cadenc.dat"));
  startTester("", AfterExit::Hold);
  Answers a = floppy();
  a.steps = "";
  answer(a);
  ASSERT_TRUE(waitForNotice()) << tester->screenText();
  // The notice is wiped from the screen (written to the terminal as if by the program) and
  // must come back with the next failed open, about a second later.
  const auto wiped = [](const Screen& rows) { return rowOf(rows, "F10 to QUIT") == 0; };
  for (int retry = 0; retry < 2; ++retry) {
    bool erased = false;
    // A retry that redraws right after the wipe hides it; then wipe again.
    for (int attempt = 0; attempt < 5 && !erased; ++attempt) {
      writeFile(tester->paneTty(), "\x1b[10;1H\x1b[J");
      erased = tester->waitUntil(wiped, 0.5).has_value();
    }
    ASSERT_TRUE(erased) << tester->screenText();
    const auto again = waitForNotice(3);
    ASSERT_TRUE(again) << "the notice did not come back\n" << tester->screenText();
    expectDriveNotice(*again);
  }
  EXPECT_EQ(tester->exitStatus(), std::nullopt);

  tester->send("F10");
  ASSERT_EQ(tester->waitExit(), 0) << tester->screenText();
  expectScreenShows(kCanceled);
  EXPECT_EQ(readFile(path("n7cadenc.dat")), HeldFile::kHeld);
  std::string zeros;
  for (int step = 1; step <= kBaudSteps; ++step) zeros += "     0";
  const auto blocks = summaryBlocks(file("n7cdm123.wk1"));
  ASSERT_EQ(blocks.size(), 1u) << file("n7cdm123.wk1");
  EXPECT_EQ(blocks[0],
            (std::vector<std::string>{kTitle, "", "N750" + std::string(15, ' ') + zeros}));
}

// Every fatal error ends the same way on a terminal: the message, "Hit any key to return to
// system", a wait for that key, exit status 1 and the terminal put back for the shell.
struct FatalCase {
  const char* name;
  std::vector<std::string> simulatorArgs;  // empty: no simulator
  std::function<void(TerminalRig&)> arrange;
  std::function<void(TerminalRig&)> act;  // what the operator does until the failure
  std::function<std::vector<std::string>(TerminalRig&)> shown;  // texts of the report
  bool statusShown;
  friend void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }
};

struct TerminalFatal : TerminalRig, ::testing::WithParamInterface<FatalCase> {};

TEST_P(TerminalFatal, ReportsWaitsForAKeyAndRestoresTheTerminal) {
  const FatalCase& c = GetParam();
  if (!c.simulatorArgs.empty()) startSimulator(c.simulatorArgs);
  c.arrange(*this);
  c.act(*this);
  const std::string hitAnyKey = "Hit any key to return to system";
  ASSERT_TRUE(tester->waitFor(hitAnyKey, 20)) << tester->screenText();
  const Screen report = tester->screen();
  for (const std::string& text : c.shown(*this))
    EXPECT_NE(rowOf(report, text), 0) << "no " << text << "\n" << TmuxSession::numbered(report);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(tester->exitStatus(), std::nullopt) << "ended without waiting for a key";

  tester->send(" ", true);
  ASSERT_EQ(tester->waitExit(), 1) << tester->screenText();
  expectTerminalRestored(*tester, c.statusShown);
}

const std::vector<std::string> kType50 = {"--type", "50", "--instant"};

void noArrangement(TerminalRig&) {}

void startAndAnswer(TerminalRig& rig, const Answers& answers) {
  rig.startTester("", AfterExit::Shell);
  rig.answer(answers);
}

// F10 in the first window: the cancel writes the summary block, and the write fails.
void cancelInTheFirstWindow(TerminalRig& rig) {
  startAndAnswer(rig, {});
  PauseSkipper skipper(*rig.tester);
  ASSERT_TRUE(rig.tester->waitFor("Testing N750 module at 19200 baud", 20));
  skipper.stop();
  rig.tester->send("F10");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TerminalFatal,
    ::testing::Values(FatalCase{"MissingConfigurationFile",
                                {},
                                noArrangement,
                                [](TerminalRig& b) { b.startTester("P", AfterExit::Shell); },
                                [](TerminalRig&) {
                                  return std::vector<std::string>{"File not found", "n7cdm.cfg"};
                                },
                                false},
                      // The summary file fills the disk: the block does not fit and goes again.
                      FatalCase{
                          "SummaryFileOnAFullDisk", kType50,
                          [](TerminalRig& b) {
                            writeFile(b.path("n7cdm123.wk1"), filler(1024));
                            b.shellPrefix = fileSizeLimit(2);
                          },
                          cancelInTheFirstWindow,
                          [](TerminalRig& b) {
                            EXPECT_EQ(readFile(b.path("n7cdm123.wk1")), filler(1024));
                            return std::vector<std::string>{kCanceled, "Disk full", "n7cdm123.wk1"};
                          },
                          true},
                      FatalCase{"DataFileOnAFullDisk", kType50,
                                [](TerminalRig& b) {
                                  writeFile(b.path("n7cadenc.dat"), filler(1024));
                                  b.shellPrefix = fileSizeLimit(2);
                                },
                                [](TerminalRig& b) {
                                  Answers append;
                                  append.overwrite = "n";
                                  startAndAnswer(b, append);
                                },
                                [](TerminalRig& b) {
                                  EXPECT_EQ(readFile(b.path("n7cadenc.dat")), filler(1024));
                                  return std::vector<std::string>{"Disk full", "n7cadenc.dat"};
                                },
                                true},
                      FatalCase{"SerialLineHangsUpInAWindow",
                                // Line emulation: about a second into the first window.
                                {"--type", "50", "--hangup-after", "100"},
                                noArrangement,
                                [](TerminalRig& b) {
                                  startAndAnswer(b, {});
                                  PauseSkipper skipper(*b.tester);
                                  ASSERT_TRUE(
                                      b.tester->waitFor("Testing N750 module at 19200 baud", 20));
                                },
                                [](TerminalRig& b) { return std::vector<std::string>{b.port()}; },
                                true}),
    [](const auto& test) { return std::string(test.param.name); });

// A fatal report before the program has drawn its screen (a preset run whose configuration
// file is missing or short) goes below the text the terminal already shows and changes
// nothing of it: no scrolling region (setting one homes the cursor), no cursor placement,
// no clear. The report begins on a line of its own, and the shell's prompt comes after it.
struct EarlyReportCase {
  const char* name;
  const char* configuration;  // nullptr: no BENCH2.cfg
  std::string shownBefore;    // what the terminal shows before the tester starts
  std::string message;
  friend void PrintTo(const EarlyReportCase& c, std::ostream* os) { *os << c.name; }
};

struct TerminalEarlyReport : TerminalRig, ::testing::WithParamInterface<EarlyReportCase> {};

// The screen of a terminal that was given `text` from the top left: the last 25 rows.
Screen screenAfter(const std::string& text) {
  std::vector<std::string> rows(1);
  for (const char c : text) {
    if (c == '\n') {
      rows.emplace_back();
    } else {
      rows.back() += c;
    }
  }
  if (rows.size() > 25) rows.erase(rows.begin(), rows.end() - 25);
  rows.resize(25);
  return rows;
}

std::string linesOfText(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += "text already on the screen, line " + std::to_string(i) + "\n";
  return text;
}

TEST_P(TerminalEarlyReport, GoesBelowWhatTheTerminalShowsAndChangesNothing) {
  const EarlyReportCase& c = GetParam();
  if (c.configuration) writeFile(path("BENCH2.cfg"), c.configuration);
  std::string shown;
  for (const char ch : c.shownBefore) shown += ch == '\n' ? std::string("\\n") : std::string(1, ch);
  shellPrefix = "printf '" + shown + "'; ";
  startTester("P BENCH2", AfterExit::Shell);
  const std::string hitAnyKey = "Hit any key to return to system";
  ASSERT_TRUE(tester->waitFor(hitAnyKey, 10)) << tester->screenText();

  const std::string output = c.shownBefore + "\n" + c.message + "\n" + hitAnyKey + "\n";
  const Screen expected = screenAfter(output);
  const Screen report = tester->screen();
  EXPECT_EQ(report, expected) << "shown:\n"
                              << TmuxSession::numbered(report) << "expected:\n"
                              << TmuxSession::numbered(expected);
  EXPECT_EQ(tester->scrollRegion(), std::make_pair(1, 25)) << "a scrolling region was set";
  EXPECT_EQ(tester->cursor(), std::make_pair(rowOf(report, hitAnyKey) + 1, 1));

  tester->send(" ", true);
  ASSERT_EQ(tester->waitExit(), 1) << tester->screenText();
  // The prompt comes on the row below the report, the text above stays.
  const auto prompt =
      tester->waitUntil([&](const Screen& rows) { return rowOf(rows, "bench$") != 0; });
  ASSERT_TRUE(prompt) << tester->screenText();
  const int promptRow = rowOf(*prompt, "bench$");
  Screen above = *prompt;
  above[static_cast<std::size_t>(promptRow - 1)] = "";
  const Screen afterExit = screenAfter(output);
  EXPECT_EQ(above, afterExit) << TmuxSession::numbered(*prompt);
  EXPECT_EQ(promptRow, rowOf(*prompt, hitAnyKey) + 1) << TmuxSession::numbered(*prompt);
  expectTerminalRestored(*tester, false);
}

INSTANTIATE_TEST_SUITE_P(
    Preset, TerminalEarlyReport,
    ::testing::Values(
        EarlyReportCase{"MissingFileBelowAFewLines", nullptr, linesOfText(3),
                        "File not found in BENCH2.cfg"},
        // The cursor at the end of a line of text: the report's first line end ends it.
        EarlyReportCase{"MissingFileAfterTextWithoutLineEnd", nullptr,
                        linesOfText(5) + "a line the cursor stands at the end of",
                        "File not found in BENCH2.cfg"},
        // A full screen: the report scrolls it up, whole.
        EarlyReportCase{"ShortFileBelowAFullScreen", "\"50\",\"2\",\"c\",\"O\",2\r\n",
                        linesOfText(40), "Input past end of file in BENCH2.cfg"},
        EarlyReportCase{"ShortFileMidScreen", "\"50\",\"2\",\"c\",\"O\",2,", linesOfText(12),
                        "Input past end of file in BENCH2.cfg"}),
    [](const auto& test) { return std::string(test.param.name); });

// A module that refuses the baud change's configuration command ends the run in order.
struct ModuleFailureCase {
  const char* name;
  const char* arguments;
  bool savesConfiguration;
  friend void PrintTo(const ModuleFailureCase& c, std::ostream* os) { *os << c.name; }
};

struct TerminalModuleFailure : TerminalRig, ::testing::WithParamInterface<ModuleFailureCase> {};

TEST_P(TerminalModuleFailure, AbortsWithoutASummaryBlock) {
  const ModuleFailureCase& c = GetParam();
  startSimulator({"--type", "50", "--instant", "--refuse-config"});
  startTester(c.arguments);
  answer({});
  PauseSkipper skipper(*tester);
  ASSERT_EQ(tester->waitExit(), 0) << tester->screenText();
  skipper.stop();
  const Screen rows = tester->screen();
  EXPECT_NE(rowOf(rows, kModuleFailure), 0) << TmuxSession::numbered(rows);
  EXPECT_EQ(rowOf(rows, kCanceled), 0) << TmuxSession::numbered(rows);
  EXPECT_EQ(rowOf(rows, kCompleted), 0) << TmuxSession::numbered(rows);
  EXPECT_FALSE(exists("n7cdm123.wk1"));
  if (c.savesConfiguration) {
    EXPECT_EQ(file("n7cdm.cfg"), kDefaultConfiguration);
  } else {
    EXPECT_FALSE(exists("n7cdm.cfg"));
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, TerminalModuleFailure,
                         ::testing::Values(ModuleFailureCase{"SavingRun", "S", true},
                                           ModuleFailureCase{"PlainRun", "", false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace cadence::testing
