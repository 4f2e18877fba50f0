// The setup dialog on the fake console: the eight prompts, the yes/no rules, answers
// that are asked again, and the end of input.

#include "run/setup_dialog.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "platform/errors.h"
#include "run/run_driver.h"

namespace cadence::testing {
namespace {

// Listed in the order the dialog asks them, without the "? " that follows each on the screen. A
// Question value is an index into this list and into a list of typed answers, so all three must
// keep the same order.
const char* const kPrompts[8] = {
    "What type N7 module is to be tested N7xx  [11] ",
    "What is the com port to use ",
    "Write data to floppy (A:) ",
    "Enter file name [n7cadenc] ",
    "Write over any existing data file [Y] ",
    "How many seconds duration should be used [60] ",
    "How many (starting down for 19200) ",
    "Do you want CHECKSUM ENABLED ",
};

enum Question { kType, kPort, kFloppy, kFile, kOverwrite, kSeconds, kBaudSteps, kChecksum };

struct SetupDialogTest : ::testing::Test {
  FakePlatform p;
  // Refers to the platform's own state, so it shows what the last dialog stored. Members are
  // initialized in declaration order, so p has to stay above it.
  const RunSettings& settings = p.run.state.settings;

  // A full set of eight usable answers with one replaced, so a test varies a single question.
  // Called without arguments it puts "11" over "11" and returns the plain set.
  static std::deque<std::string> answers(Question question = kType,
                                         const std::string& answer = "11") {
    std::deque<std::string> lines = {"11", "2", "n", "bench", "y", "60", "3", "n"};
    lines[static_cast<std::size_t>(question)] = answer;
    return lines;
  }
  void ask(std::deque<std::string> lines) {
    p.console.answers = std::move(lines);
    runSetupDialog(p.run);
  }
};

TEST_F(SetupDialogTest, EachQuestionOnAClearedScreenWithItsPromptAndTheEchoedAnswer) {
  const std::deque<std::string> typed = {"12", "1", "y", "bench", "y", "60", "3", "n"};
  ask(typed);
  // Compared with the whole transcript, so any extra output between two questions fails the test
  // too.
  std::string expected;
  for (std::size_t q = 0; q < 8; ++q)
    expected += std::string("[CLEAR]") + kPrompts[q] + "? " + typed[q] + "\n";
  EXPECT_EQ(p.console.transcript, expected);
  // Each question clears the screen first, so only the last one is left to read here.
  EXPECT_EQ(p.console.row(1), "Do you want CHECKSUM ENABLED ? n");
  EXPECT_EQ(settings.moduleType, "12");
  EXPECT_EQ(settings.portName, "1");
  EXPECT_EQ(settings.dataDrive, "a:");
  EXPECT_EQ(settings.dataFileName, "bench");
  EXPECT_EQ(settings.dataFileMode, "O");
  EXPECT_EQ(settings.windowSeconds, 60);
  EXPECT_EQ(settings.baudSteps, 3);
  EXPECT_EQ(settings.checksumOn, 0);
}

TEST_F(SetupDialogTest, AnswersAreStoredAsTypedAndOnlyAnExactYOrYIsYes) {
  struct Case {
    Question question;
    std::string answer;
    std::string drive, mode;
    float checksum;
  };
  // Each row gives the replaced answer, then the expected drive, mode and checksum. The other
  // answers stay "n", "y" and "n", which give "c:", "O" and 0, so only the replaced question can
  // move a column.
  const Case cases[] = {
      {kFloppy, "Y", "a:", "O", 0},      {kFloppy, "y", "a:", "O", 0},
      {kFloppy, "yes", "c:", "O", 0},    {kFloppy, "", "c:", "O", 0},
      {kFloppy, "n", "c:", "O", 0},      {kOverwrite, "Y", "c:", "O", 0},
      {kOverwrite, "y", "c:", "O", 0},   {kOverwrite, "", "c:", "A", 0},
      {kOverwrite, "YES", "c:", "A", 0}, {kOverwrite, "n", "c:", "A", 0},
      {kChecksum, "y", "c:", "O", 1},    {kChecksum, "Y", "c:", "O", 1},
      {kChecksum, "yes", "c:", "O", 0},  {kChecksum, "", "c:", "O", 0},
  };
  for (const Case& c : cases) {
    // A new platform for each row, because a stored checksum of 1 survives a later "n": the "yes"
    // row would otherwise still read 1 from the rows before it.
    FakePlatform fresh;
    fresh.console.answers = answers(c.question, c.answer);
    runSetupDialog(fresh.run);
    const RunSettings& s = fresh.run.state.settings;
    EXPECT_EQ(s.dataDrive, c.drive) << c.question << " " << c.answer;
    EXPECT_EQ(s.dataFileMode, c.mode) << c.question << " " << c.answer;
    EXPECT_EQ(s.checksumOn, c.checksum) << c.question << " " << c.answer;
  }
}

TEST_F(SetupDialogTest, EmptyAnswersAreStoredEmptyOrZeroForTheLaterDefaults) {
  ask({"", "", "", "", "", "", "", ""});
  EXPECT_EQ(settings.moduleType, "");
  EXPECT_EQ(settings.portName, "");
  EXPECT_EQ(settings.dataFileName, "");
  EXPECT_EQ(settings.windowSeconds, 0);
  EXPECT_EQ(settings.baudSteps, 0);
}

TEST_F(SetupDialogTest, AnEarlierYesToChecksumsIsNotTakenBackByALaterDialog) {
  // Set through p, since settings is a const reference.
  p.run.state.settings.checksumOn = 1;
  ask(answers(kChecksum, "n"));
  EXPECT_EQ(settings.checksumOn, 1);
}

TEST_F(SetupDialogTest, AnUnusableAnswerBringsRedoFromStartAndTheSameQuestionOnTheSameScreen) {
  std::deque<std::string> lines = answers(kSeconds, "abc");
  // "abc" is at index 5, so the two retries go in at 6 and 7 and the dialog reads ten lines: the
  // seconds question takes three and the baud steps still get "3".
  lines.insert(lines.begin() + kSeconds + 1, {"5,6", "30"});
  ask(lines);
  const std::string q = kPrompts[kSeconds];
  // Runs from this question's clear to the next one's, so a clear between the retries would break
  // the match.
  const std::string expected = "[CLEAR]" + q + "? abc\nRedo from start\n" + q +
                               "? 5,6\nRedo from start\n" + q + "? 30\n[CLEAR]" +
                               kPrompts[kBaudSteps];
  EXPECT_NE(p.console.transcript.find(expected), std::string::npos) << p.console.transcript;
  // One clear per question, not per line read.
  EXPECT_EQ(p.console.clears, 8);
  EXPECT_EQ(settings.windowSeconds, 30);
  // The answers before the refused ones stay.
  EXPECT_EQ(settings.moduleType, "11");
  EXPECT_EQ(settings.dataFileName, "bench");
  EXPECT_EQ(settings.baudSteps, 3);
}

TEST_F(SetupDialogTest, ATextAnswerWithACommaIsAskedAgain) {
  std::deque<std::string> lines = answers(kType, "11,12");
  // Placed right after the refused line, so the port question still gets "2".
  lines.insert(lines.begin() + 1, "13");
  ask(lines);
  EXPECT_EQ(settings.moduleType, "13");
  EXPECT_NE(p.console.transcript.find("? 11,12\nRedo from start\n" + std::string(kPrompts[kType]) +
                                      "? 13\n"),
            std::string::npos);
}

TEST_F(SetupDialogTest, AQuotedAnswerKeepsItsBlanksAndCommas) {
  // The blanks outside the quotes are dropped along with the quotes.
  ask(answers(kFile, "  \"my data, v2\"  "));
  EXPECT_EQ(settings.dataFileName, "my data, v2");
  EXPECT_EQ(p.console.transcript.find("Redo from start"), std::string::npos);
}

TEST_F(SetupDialogTest, TheEndOfInputWhileAQuestionWaitsIsAFatalError) {
  std::deque<std::string> lines = answers();
  // Keeps the first five answers, so the seconds question is the one that finds no input.
  lines.resize(kSeconds);
  p.console.answers = lines;
  // Caught by hand rather than with EXPECT_THROW so that the message can be checked as well.
  try {
    runSetupDialog(p.run);
    FAIL() << "the dialog went on without input";
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "Input past end of file");
  }

  // The same short input through the whole program: the error becomes exit code 1 and a message on
  // a new line below the waiting prompt, and no file has been written.
  FakePlatform whole;
  whole.console.answers = lines;
  EXPECT_EQ(runProgram(whole.run, ""), 1);
  EXPECT_NE(whole.console.transcript.find("\nInput past end of file in "), std::string::npos);
  EXPECT_TRUE(whole.files.files.empty());
}

TEST_F(SetupDialogTest, FunctionKeysAreNotArmedDuringTheFirstDialog) {
  p.console.answers = dialogAnswers("11", "2", "1", "y");
  p.console.onAnswer = [this] {
    // Seven lines left means that the first of the eight answers has just been taken, so both keys
    // are pressed while the dialog is still asking.
    if (p.console.answers.size() == 7) {
      p.keySource.pressAt(0, FunctionKey::F9);
      p.keySource.pressAt(0, FunctionKey::F10);
    }
  };
  EXPECT_EQ(runProgram(p.run, ""), 0);
  // Had the keys been held for the run, F9 would have written the config file and F10 would have
  // canceled before the success message.
  EXPECT_EQ(p.console.transcript.find("Writing config file"), std::string::npos);
  EXPECT_EQ(p.console.transcript.find("Run canceled by user!"), std::string::npos);
  EXPECT_NE(p.console.transcript.find("Successful run completed!"), std::string::npos);
}

}  // namespace
}  // namespace cadence::testing
