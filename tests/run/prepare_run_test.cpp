// Run preparation on the fake platform: the defaults and limits, the run screen, the
// data file's heading, the dialog asked again, and the function keys armed from its start.

#include "run/prepare_run.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "link/catalogue.h"
#include "link/fixture_exchange.h"
#include "link/port_text.h"
#include "run/configuration.h"
#include "run/run_driver.h"

namespace cadence::testing {
namespace {

// The positions of the answers in a dialog's eight lines.
enum DialogLine { kDialogType, kDialogPort, kDialogFloppy, kDialogFile, kDialogOverwrite };

// The line fills the 80-column row exactly: 15 blanks and the 17 characters of "Press F10 to QUIT"
// leave 48 for the title. A title of another length breaks the size check in the first screen
// test.
const std::string kStatusLine = std::string(kTitle) + std::string(15, ' ') + "Press F10 to QUIT";

// The duration line: the plain number from column 43 and " seconds per baud" from 57.
std::string durationLine(const std::string& number) {
  // The lead is 37 characters long, so 5 blanks bring the number's field to offset 42. For "60"
  // the field is 4 characters and 10 blanks follow up to offset 56; for "2" it is 3 and 11 follow.
  // A number of more than 12 characters would make the second blank count wrap around, as it is
  // unsigned.
  const std::string lead = "Duration of sampling each command is ";
  const std::string field = " " + number + " ";
  return lead + std::string(42 - lead.size(), ' ') + field +
         std::string(56 - 42 - field.size(), ' ') + " seconds per baud";
}

// The settings reference points into the run state of p, so p must stay declared first. Tests that
// loop over cases build their own FakePlatform instead, because files, answers and counters would
// carry over from one case to the next.
struct PrepareRunTest : ::testing::Test {
  FakePlatform p;
  RunSettings& settings = p.run.state.settings;

  // Many tests here call prepareRun or readConfiguration without going through runProgram, so the
  // title that heads the data file and the status line is set here.
  PrepareRunTest() { p.run.state.title = kTitle; }

  // Replaces whatever answers were queued. The console takes them from the front, so a test must
  // supply them in the order of the questions, one full set for each pass through the dialog.
  void prepareWith(std::deque<std::string> answers) {
    p.console.answers = std::move(answers);
    prepareRun(p.run);
  }
  // Indexing the file map adds an empty entry when the name is missing, so an absent file reads as
  // an empty string. Check the number of files, or whether one exists, before calling this or
  // configuration().
  std::string dataFile() { return p.files.files["c:n7cadenc.dat"]; }
  std::string configuration() { return p.files.files["n7cdm.cfg"]; }
};

// The accepted ranges include their ends: 1 to 7 baud steps and 2 to 3600 seconds. A value outside
// is replaced by the default, not moved to the nearest end: 3601 seconds becomes 2, not 3600.
// Fractions inside the range stay, as 6.5 shows.
TEST(SettingLimitsTest, OutOfRangeSettingsGetTheirDefaults) {
  struct Case {
    float baudSteps, windowSeconds;
    float baudStepsAfter, windowSecondsAfter;
  };
  // Each row gives steps and seconds before the limits, then steps and seconds after. The last two
  // rows sit just outside both ends, so rounding to whole numbers before the comparison would let
  // them through.
  const Case cases[] = {
      {0, 0, 7, 2},         {8, 1.5f, 7, 2},          {-1, 3601, 7, 2},
      {1, 2, 1, 2},         {6.5f, 3600, 6.5f, 3600}, {7, 60, 7, 60},
      {0.99f, 1.99f, 7, 2}, {7.01f, 3600.5f, 7, 2},
  };
  for (const Case& c : cases) {
    RunSettings s;
    s.baudSteps = c.baudSteps;
    s.windowSeconds = c.windowSeconds;
    applySettingLimits(s);
    EXPECT_EQ(s.baudSteps, c.baudStepsAfter) << c.baudSteps;
    EXPECT_EQ(s.windowSeconds, c.windowSecondsAfter) << c.windowSeconds;
  }
}

TEST(SettingLimitsTest, PortGetsItsColonAndTheFileNameItsDefaultOrEightCharacters) {
  struct Case {
    std::string port, portAfter, name, nameAfter;
  };
  // An empty port falls back to 2 and gets the colon as well. A name of exactly eight characters
  // stays whole, while the twelve-character one loses its last four.
  const Case cases[] = {
      {"", "2:", "", "n7cadenc"},
      {"1", "1:", "bench", "bench"},
      {"2", "2:", "abcdefgh", "abcdefgh"},
      {"2", "2:", "abcdefghijkl", "abcdefgh"},
  };
  for (const Case& c : cases) {
    RunSettings s;
    s.portName = c.port;
    s.dataFileName = c.name;
    applySettingLimits(s);
    EXPECT_EQ(s.portName, c.portAfter) << c.port;
    EXPECT_EQ(s.dataFileName, c.nameAfter) << c.name;
  }
}

// On the screen the number follows the text directly, with one blank on either side of it, unlike
// the wide columns of the data file. The status line goes to row 25, yet the cursor must end below
// the duration line, where the run's output continues.
TEST_F(PrepareRunTest, AfterTheDialogTheScreenShowsTheDurationOnRowThreeAndTheStatusLine) {
  prepareWith(dialogAnswers("11", "60", "7", "n"));
  EXPECT_EQ(p.console.row(1), "");
  EXPECT_EQ(p.console.row(2), "");
  EXPECT_EQ(p.console.row(3), "Duration of sampling each command is  60  seconds per baud");
  EXPECT_EQ(p.console.row(4), "");
  EXPECT_EQ(p.console.row(25), kStatusLine);
  EXPECT_EQ(kStatusLine.size(), 80u);
  EXPECT_EQ(p.console.cursorRow(), 4);
  EXPECT_EQ(p.console.cursorColumn(), 1);
}

// The typed seconds are the nearest single-precision value: 3600.0002 is 3600.000244, above
// the limit, so the run takes 2 seconds and shows them.
TEST_F(PrepareRunTest, SecondsJustAboveTheLimitAreAboveIt) {
  // Single-precision values just above 3600 lie 2^-12, about 0.000244, apart. 3600.0002 is past
  // the halfway point and rounds up, whereas 3600.0001 would round down to 3600 and be accepted.
  prepareWith(dialogAnswers("11", "3600.0002", "7", "n"));
  EXPECT_EQ(settings.windowSeconds, 2);
  EXPECT_EQ(p.console.row(3), "Duration of sampling each command is  2  seconds per baud");
}

TEST_F(PrepareRunTest, APresetRunSaysSoOnRowTwoAndShowsTheDurationOnRowFour) {
  // The record holds module type, port, drive letter, file mode, seconds and baud steps. As the
  // type is filled in, no answers are queued: readConfiguration with "P" goes straight on to the
  // run screen.
  p.files.files["n7cdm.cfg"] = "\"11\",\"2\",\"c\",\"O\",60,7\r\n";
  readConfiguration(p.run, "P");
  EXPECT_EQ(p.console.row(2), "Using Pre-Set configurations");
  EXPECT_EQ(p.console.row(3), "");
  EXPECT_EQ(p.console.row(4), "Duration of sampling each command is  60  seconds per baud");
  EXPECT_EQ(p.console.row(25), kStatusLine);
  EXPECT_EQ(p.console.cursorRow(), 5);
}

TEST_F(PrepareRunTest, TheDataFileStartsWithTheTitleAndTheDurationInPrintZones) {
  for (const std::string seconds : {"60", "2"}) {
    FakePlatform fresh;
    fresh.run.state.title = kTitle;
    fresh.console.answers = dialogAnswers("11", seconds, "7", "n");
    prepareRun(fresh.run);
    const std::string line2 = durationLine(seconds);
    // These three checks test the durationLine helper itself, so a mistake in its padding cannot
    // pass as the expected text. Offsets 42 and 56 are the starts of the fourth and fifth
    // 14-character print zones.
    EXPECT_EQ(line2.find(" " + seconds + " "), 42u);
    EXPECT_EQ(line2.find(" seconds per baud"), 56u);
    EXPECT_EQ(line2.size(), 73u);
    EXPECT_EQ(fresh.files.files["c:n7cadenc.dat"], std::string(kTitle) + "\r\n" + line2 + "\r\n")
        << seconds;
  }
}

TEST_F(PrepareRunTest, OnlyModeOReplacesAnOldDataFile) {
  struct Case {
    std::string mode;
    bool keepsOld;
  };
  // Modes "X" and "" stand for values that are neither O nor A: they append, so an unexpected mode
  // in the configuration does not cost the user the old data.
  for (const Case& c : {Case{"O", false}, Case{"A", true}, Case{"X", true}, Case{"", true}}) {
    FakePlatform fresh;
    fresh.run.state.title = kTitle;
    fresh.files.files["c:n7cadenc.dat"] = "old line\r\n";
    RunSettings& s = fresh.run.state.settings;
    // With a module type already set, prepareRun asks nothing, so the settings are filled in
    // directly. The drive carries its colon here, unlike the bare letter in the configuration
    // file.
    s.moduleType = "11";
    s.dataDrive = "c:";
    s.dataFileMode = c.mode;
    s.windowSeconds = 2;
    prepareRun(fresh.run);
    const std::string heading = std::string(kTitle) + "\r\n" + durationLine("2") + "\r\n";
    EXPECT_EQ(fresh.files.files["c:n7cadenc.dat"], (c.keepsOld ? "old line\r\n" : "") + heading)
        << c.mode;
  }
}

TEST_F(PrepareRunTest, TheDataFileLiesOnTheDriveUnderTheCutName) {
  // The "y" in third place chooses the floppy, which gives drive a:, and the fourth answer is the
  // file name, cut to eight characters before ".dat" is added.
  prepareWith({"11", "", "y", "abcdefghijkl", "y", "60", "7", "n"});
  EXPECT_EQ(p.files.files.count("a:abcdefgh.dat"), 1u);
  EXPECT_EQ(p.run.DataFile.path(), "a:abcdefgh.dat");
  EXPECT_TRUE(p.run.DataFile.isOpen());
}

TEST_F(PrepareRunTest, TheRunIsReadyForTheFirstBaudStep) {
  // The two zeros are the seconds and the baud steps. Both are below their limits, so the run must
  // start with the defaults 2 and 7.
  prepareWith(dialogAnswers("21", "0", "0", "n"));
  const RunState& s = p.run.state;
  EXPECT_EQ(s.comOptions, kPortOptions);
  EXPECT_EQ(s.formatCode, "00");
  EXPECT_EQ(s.settings.portName, "2:");
  EXPECT_EQ(s.settings.windowSeconds, 2);
  EXPECT_EQ(s.settings.baudSteps, 7);
  EXPECT_EQ(s.fixtureCommand1, kFixtureCommands[0]);
  EXPECT_EQ(s.fixtureCommand2, kFixtureCommands[1]);
  EXPECT_EQ(s.fixtureCommand3, kFixtureCommands[2]);
  EXPECT_EQ(s.fixtureCommand4, kFixtureCommands[3]);
  // Rows are numbered from 1 in both the run's table and the catalogue, so the loop includes
  // kBaudSteps and does not look at element 0.
  for (int row = 1; row <= kBaudSteps; ++row) {
    const BaudRow& loaded = s.BaudTable[static_cast<std::size_t>(row)];
    EXPECT_EQ(loaded.rateText, catalogueBaudRow(row).rateText) << row;
    EXPECT_EQ(loaded.baudCode, catalogueBaudRow(row).baudCode) << row;
    EXPECT_EQ(loaded.baud, catalogueBaudRow(row).baud) << row;
  }
  const ModuleCatalogue type21 = moduleCatalogue("21");
  EXPECT_EQ(s.typeCode, type21.typeCode);
  EXPECT_EQ(s.commandCount, static_cast<float>(type21.entries.size()));
  EXPECT_TRUE(p.keys.armed(FunctionKey::F9));
  EXPECT_TRUE(p.keys.armed(FunctionKey::F10));
}

TEST_F(PrepareRunTest, EnterAtEveryQuestionAsksTheWholeDialogAgain) {
  std::deque<std::string> answers(8, "");
  for (const std::string& line : dialogAnswers("12", "60", "3", "n")) answers.push_back(line);
  // The first pass names port 1 so that the check below can tell a fresh answer from a leftover:
  // the second pass leaves the port empty and must get port 2.
  answers[kDialogPort] = "1";
  prepareWith(answers);
  EXPECT_TRUE(p.console.answers.empty());
  // Eight clears for each of the two passes through the dialog and one for the run screen, 17 in
  // all.
  EXPECT_EQ(p.console.clears, 8 + 8 + 1);
  EXPECT_EQ(settings.moduleType, "12");
  EXPECT_EQ(settings.portName, "2:");  // the second dialog's empty answer, not "2::"
  EXPECT_EQ(settings.windowSeconds, 60);
  EXPECT_EQ(settings.baudSteps, 3);
  EXPECT_EQ(dataFile(), std::string(kTitle) + "\r\n" + durationLine("60") + "\r\n");
}

TEST_F(PrepareRunTest, APresetFileWithoutModuleTypeLeadsToTheDialogAndStillSaysPreSet) {
  // The empty type sends the run to the dialog, whose answers then replace the file's values: the
  // port ends as 2 although the file says 1.
  p.files.files["n7cdm.cfg"] = "\"\",\"1\",\"c\",\"O\",60,7\r\n";
  p.console.answers = dialogAnswers("13", "60", "2", "n");
  readConfiguration(p.run, "P");
  EXPECT_TRUE(p.console.answers.empty());
  EXPECT_EQ(settings.moduleType, "13");
  EXPECT_EQ(settings.portName, "2:");
  EXPECT_EQ(p.console.row(2), "Using Pre-Set configurations");
}

// A module type read from the configuration file with control bytes in it (a window title
// and a clear screen) is shown with them as '?', whatever the console does with bytes.
TEST_F(PrepareRunTest, ControlBytesOfAPresetModuleTypeShowAsQuestionMarks) {
  // The text ends in 50, a known type, but the type is judged as a whole and refused. Its three
  // control bytes, two escapes and a bell, account for the three question marks expected below.
  p.files.files["n7cdm.cfg"] = "\"\x1b]0;owned\x07\x1b[2J50\",\"1\",\"c\",\"O\",60,7\r\n";
  p.console.answers = dialogAnswers("13", "60", "2", "n");
  readConfiguration(p.run, "P");
  const std::string& shown = p.console.transcript;
  EXPECT_NE(shown.find("Module type N7?]0;owned??[2J50 is not known"), std::string::npos) << shown;
  EXPECT_EQ(shown.find_first_of("\x1b\x07"), std::string::npos) << shown;
}

TEST_F(PrepareRunTest, AnUnknownModuleTypeIsRefusedWithANoticeAndTheDialogAgain) {
  std::deque<std::string> answers = dialogAnswers("99", "60", "7", "n");
  for (const std::string& line : dialogAnswers("12", "60", "7", "n")) answers.push_back(line);
  std::string shown;
  int tonesBefore = -1;
  // The notice is captured during its wait, because the repeated dialog clears the screen
  // afterwards. The tone count is taken at the same moment to show that the tone sounds before the
  // wait; -1 would mean no wait took place.
  p.pause.onWait = [&] {
    shown = p.console.row(2);
    tonesBefore = p.tone.sounds;
  };
  prepareWith(answers);
  EXPECT_EQ(shown, "Module type N799 is not known; the known types are 11, 12, 13, 21, 50");
  EXPECT_EQ(tonesBefore, 1);
  EXPECT_EQ(p.pause.waits, std::vector<double>{1.0});
  EXPECT_EQ(p.console.clears, 8 + 8 + 1);
  EXPECT_EQ(settings.moduleType, "12");
  EXPECT_EQ(p.run.state.commandCount, 6);
  EXPECT_EQ(p.files.files.size(), 1u);  // the data file only, headed once
  EXPECT_EQ(dataFile(), std::string(kTitle) + "\r\n" + durationLine("60") + "\r\n");
}

TEST_F(PrepareRunTest, F9BeforeTheRepeatedDialogWritesTheLimitedSettings) {
  std::deque<std::string> answers(8, "");
  for (const std::string& line : dialogAnswers("12", "60", "3", "n")) answers.push_back(line);
  p.console.onAnswer = [this] {
    // The callback sees the queue without the answer being given. Eight left therefore means the
    // last question of the first pass, and the key is acted on before the second pass begins.
    if (p.console.answers.size() == 8) p.keySource.pressAt(0, FunctionKey::F9);
  };
  prepareWith(answers);
  // The empty answers have already been through the limits, so 2 and 7 are written rather than
  // zeros. The port is written without its colon.
  EXPECT_EQ(configuration(), "\"\",\"2\",\"c\",\"A\",2,7\r\n");
  // The write came before the repeated dialog's first question.
  const std::string& t = p.console.transcript;
  EXPECT_LT(t.find("Writing config file\n[CLEAR]What type"), t.find("? 12\n"));
}

TEST_F(PrepareRunTest, F9DuringAQuestionOfTheRepeatedDialogWritesTheSettingsAsTheyStand) {
  std::deque<std::string> answers(8, "");
  answers[kDialogOverwrite] = "y";
  for (const char* line : {"12", "1", "y", "", "", "30", "4", "n"}) answers.push_back(line);
  p.console.onAnswer = [this] {
    // Pressed while the repeated dialog's port question waits; acted on once it is answered.
    if (p.console.answers.size() == 6) p.keySource.pressAt(0, FunctionKey::F9);
  };
  prepareWith(answers);
  // Type 12 and port 1 come from the second pass. The floppy question is not answered yet, so the
  // drive is still c, and O, 2 and 7 remain from the first pass.
  EXPECT_EQ(configuration(), "\"12\",\"1\",\"c\",\"O\",2,7\r\n");
  EXPECT_EQ(settings.portName, "1:");
}

// Numbers written before the limits apply keep the fixed form: .005, not 5E-03.
TEST_F(PrepareRunTest, F9BeforeTheLimitsWritesSmallNumbersInFixedForm) {
  std::deque<std::string> answers(8, "");
  // This second pass leaves the module type empty, so a third pass is needed. The key falls
  // between its numeric answers and the limits, which would have turned .005 and .001 into 2 and
  // 7.
  for (const char* line : {"", "2", "n", "", "y", ".005", ".001", "n"}) answers.push_back(line);
  for (const std::string& line : dialogAnswers("12", "60", "3", "n")) answers.push_back(line);
  p.console.onAnswer = [this] {
    // Pressed while the repeated dialog's baud question waits; acted on at the next question.
    if (p.console.answers.size() == 9) p.keySource.pressAt(0, FunctionKey::F9);
  };
  prepareWith(answers);
  EXPECT_EQ(configuration(), "\"\",\"2\",\"c\",\"O\",.005,.001\r\n");
}

TEST_F(PrepareRunTest, F9WithARefusedAnswerDoesNotStoreThatAnswer) {
  std::deque<std::string> answers(8, "");
  // Text after the closing quote makes the answer invalid and the question is asked again, so this
  // pass takes nine answers. The key arrives with the refused one, and the type must still be
  // written as empty.
  answers.push_back("\"13\" x");
  for (const std::string& line : dialogAnswers("13", "60", "3", "n")) answers.push_back(line);
  p.console.onAnswer = [this] {
    if (p.console.answers.size() == 8) p.keySource.pressAt(0, FunctionKey::F9);
  };
  prepareWith(answers);
  EXPECT_EQ(configuration(), "\"\",\"2\",\"c\",\"A\",2,7\r\n");
  EXPECT_EQ(settings.moduleType, "13");
}

TEST_F(PrepareRunTest, AKeyHandlerThatFailsAtTheDataFileOpenEndsTheProgram) {
  // The handler's failure is not the data file's: no drive recovery, no run.
  struct Case {
    FunctionKey key;
    std::string failingFile;
  };
  // F9 fails on the configuration file and F10 on the summary. Either key is pressed at the last
  // question, so its handler runs while the data file is being opened and its error must not be
  // taken for a drive failure, which would sound the tone and retry.
  for (const Case& c :
       {Case{FunctionKey::F9, "n7cdm.cfg"}, Case{FunctionKey::F10, "n7cdm123.wk1"}}) {
    FakePlatform fresh;
    fresh.files.failOpen[c.failingFile] = "Permission denied";
    fresh.console.answers = dialogAnswers("11", "2", "1", "y");
    fresh.console.onAnswer = [&fresh, key = c.key] {
      if (fresh.console.answers.empty()) fresh.keySource.pressAt(0, key);
    };
    EXPECT_EQ(runProgram(fresh.run, ""), 1) << c.failingFile;
    const std::string& t = fresh.console.transcript;
    EXPECT_NE(t.find("Permission denied in " + c.failingFile), std::string::npos) << t;
    EXPECT_EQ(t.find("Error in Drive A:"), std::string::npos) << c.failingFile;
    EXPECT_EQ(t.find("Successful run completed!"), std::string::npos) << c.failingFile;
    EXPECT_EQ(fresh.tone.sounds, 0) << c.failingFile;
    EXPECT_TRUE(fresh.serial.sent.empty()) << c.failingFile;
  }
}

// The data file is opened only once the port's device is known to be there: a missing
// adapter ends the program through the fatal report, naming the setting and its device,
// and no file has been opened or emptied.
TEST_F(PrepareRunTest, AMissingPortDeviceEndsTheRunBeforeTheDataFileIsOpened) {
  p.settings.com2 = "/tmp/fixture-devices/ttyUSB7";
  p.files.files["c:n7cadenc.dat"] = "an earlier run's lines\r\n";
  p.serial.failCheck = "Device unavailable";
  p.console.answers = dialogAnswers("11", "2", "1", "y");
  EXPECT_EQ(runProgram(p.run, ""), 1);
  const std::string& t = p.console.transcript;
  EXPECT_NE(t.find("\nDevice unavailable in N7_COM2 (/tmp/fixture-devices/ttyUSB7)\n"),
            std::string::npos)
      << t;
  EXPECT_EQ(p.serial.checks, 1);
  // The lock list stays empty only if no open took place, which unchanged contents alone would not
  // prove.
  EXPECT_TRUE(p.files.locks.empty()) << "a file was opened";
  EXPECT_EQ(dataFile(), "an earlier run's lines\r\n");
  EXPECT_TRUE(p.serial.sent.empty());
}

// A data file that another program holds is a failed open: the recovery runs, and the file
// is left as it was (mode O would otherwise empty it); on C: the notice repeats until F10.
TEST_F(PrepareRunTest, ADataFileHeldByAnotherProgramIsAFailedOpenThatEmptiesNothing) {
  p.files.files["c:n7cadenc.dat"] = "another run's lines\r\n";
  p.files.heldElsewhere.insert("c:n7cadenc.dat");
  int notices = 0;
  p.pause.onWait = [&] {
    // The key arrives a tenth of a second into the third one-second wait, so the cancel replaces
    // the next retry. A cancel returns 0, unlike the 1 of a fatal error.
    if (++notices == 3) p.keySource.pressAt(0.1, FunctionKey::F10);
  };
  p.console.answers = dialogAnswers("11", "2", "1", "y");
  EXPECT_EQ(runProgram(p.run, ""), 0);
  EXPECT_EQ(notices, 3);
  EXPECT_NE(p.console.transcript.find("Run canceled by user!"), std::string::npos);
  EXPECT_EQ(dataFile(), "another run's lines\r\n");
  ASSERT_FALSE(p.files.locks.empty());
  // The first lock on record belongs to the summary written by the cancel, so the refused opens of
  // the data file took none.
  EXPECT_EQ(p.files.locks.front(), std::make_pair(std::string("n7cdm123.wk1"), FileLock::Waiting));
}

}  // namespace
}  // namespace cadence::testing
