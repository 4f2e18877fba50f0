// The summary blocks byte for byte: the header of baud rates, one line per catalogue
// entry, the number fields, and blocks appended one after the other.

#include "measure/summary.h"

#include <gtest/gtest.h>

#include "console/key_events.h"
#include "fakes/fake_platform.h"
#include "link/catalogue.h"
#include "platform/errors.h"
#include "run/run_driver.h"
#include "support/text.h"

namespace cadence::testing {
namespace {

// Fills the run state by hand, calls writeSummary on a fake platform and compares the bytes of the
// summary file. The header and the entry lines normally have a 19-character left part, then one
// six-character field per baud step, slowest rate first and row 1 last. Rates are set with
// rateCell(step, entry), both counted from 1. The later tests cover what surrounds the text:
// appending, keys pressed during the write, a disk that fills up and a file that cannot be opened.
struct SummaryTest : ::testing::Test {
  FakePlatform p;
  RunState& s = p.run.state;

  SummaryTest() {
    s.title = kTitle;
    // The header takes its rates from BaudTable; without this step it would show zeros, as
    // ABaudTableNotLoadedGivesZeroRates brings about on purpose.
    loadBaudTable(s);
  }
  std::string summary() { return p.files.files["n7cdm123.wk1"]; }
  std::string titleLines() const { return std::string(kTitle) + "\r\n\r\n"; }
};

TEST_F(SummaryTest, TheDocumentedExampleBlock) {
  s.settings.moduleType = "12";
  s.settings.checksumOn = 1;
  s.settings.baudSteps = 3;
  s.commandCount = 1;
  s.LabelTable[1] = "SPAN CAL";
  // Row 3 is the third step, 4800 baud, so it lands in the leftmost field. 41.24 goes down to
  // 41.2; 72.25 is an exact half in binary and goes up to 72.3.
  s.rateCell(3, 1) = 41.24f;
  s.rateCell(2, 1) = 72.25f;
  s.rateCell(1, 1) = 101;
  writeSummary(p.run);
  EXPECT_EQ(summary(), titleLines() +                                             //
                           "N712Chksm" + blanks(10) + "  4800  9600 19200\r\n" +  //
                           "SPAN CAL" + blanks(11) + "  41.2  72.3 101.0\r\n");
  EXPECT_FALSE(p.run.SummaryFile.isOpen());
}

TEST_F(SummaryTest, SevenBaudStepsRunFromTheSlowestToTheFastest) {
  s.settings.moduleType = "11";
  s.settings.baudSteps = 7;
  s.commandCount = 2;
  s.LabelTable[1] = "SPAN CAL";
  s.LabelTable[2] = "DATA Eng";
  for (int k = 1; k <= 7; ++k) {
    // Each row holds its own number, so the expected 7.0 down to 1.0 proves that the fields run
    // backwards through the rows.
    s.rateCell(k, 1) = static_cast<float>(k);
    s.rateCell(k, 2) = 10.0f * static_cast<float>(k) + 0.5f;
  }
  writeSummary(p.run);
  EXPECT_EQ(summary(),
            titleLines() +                                                                //
                "N711" + blanks(15) + "   300   600  1200  2400  4800  9600 19200\r\n" +  //
                "SPAN CAL" + blanks(11) + "   7.0   6.0   5.0   4.0   3.0   2.0   1.0\r\n" +
                "DATA Eng" + blanks(11) + "  70.5  60.5  50.5  40.5  30.5  20.5  10.5\r\n");
}

TEST_F(SummaryTest, AFractionalBaudStepCountGivesTheWholeStepsThatRan) {
  s.settings.moduleType = "13";
  // 6.5 counts as six steps: the header starts at 600 baud, and 300, the seventh step, is left
  // out.
  s.settings.baudSteps = 6.5f;
  writeSummary(p.run);
  EXPECT_EQ(summary(),
            titleLines() + "N713" + blanks(15) + "   600  1200  2400  4800  9600 19200\r\n");
}

TEST_F(SummaryTest, NoEntriesGiveTheTitleTheEmptyLineAndTheHeader) {
  s.settings.moduleType = "21";
  s.settings.baudSteps = 1;
  // The count alone decides how many entry lines are written, so the label set below must not
  // appear.
  s.commandCount = 0;
  s.LabelTable[1] = "never shown";
  writeSummary(p.run);
  EXPECT_EQ(summary(), titleLines() + "N721" + blanks(15) + " 19200\r\n");
}

TEST_F(SummaryTest, LabelsLongerThan19CharactersPushTheFieldsToTheNextLine) {
  s.settings.moduleType = "11";
  s.settings.baudSteps = 2;
  s.commandCount = 3;
  // This label fills the left part exactly. With 20 characters the next one leaves no room, so its
  // fields go to a new line behind 19 blanks. An empty label still gets a line of its own.
  s.LabelTable[1] = "NINETEEN CHARACTERS";
  s.LabelTable[2] = "TWENTY CHARACTERS AB";
  s.LabelTable[3] = "";
  for (int c = 1; c <= 3; ++c) {
    s.rateCell(1, c) = 1;
    s.rateCell(2, c) = 2;
  }
  writeSummary(p.run);
  EXPECT_EQ(summary(), titleLines() + "N711" + blanks(15) + "  9600 19200\r\n" +  //
                           "NINETEEN CHARACTERS   2.0   1.0\r\n" +                //
                           "TWENTY CHARACTERS AB\r\n" + blanks(19) + "   2.0   1.0\r\n" +
                           blanks(19) + "   2.0   1.0\r\n");
}

TEST_F(SummaryTest, RatesAreRoundedFromTheirStoredValueAndLargeOnesMoveTheLine) {
  s.settings.moduleType = "11";
  s.settings.baudSteps = 3;
  s.commandCount = 3;
  s.LabelTable[1] = "A";
  s.LabelTable[2] = "B";
  s.LabelTable[3] = "C";
  // Rounding starts from the stored single-precision value: 0.05f lies just above 0.05 and gives
  // 0.1.
  s.rateCell(3, 1) = 0;
  s.rateCell(2, 1) = 0.04f;
  s.rateCell(1, 1) = 0.05f;
  // A rate has five characters after its leading blank, so 999.9 is the largest that fits. 999.96
  // is rounded to 1000.0 first and then no longer fits: it is printed whole behind a percent sign,
  // two characters wider, and the fields after it move right.
  s.rateCell(3, 2) = 1234.5f;
  s.rateCell(2, 2) = 999.96f;
  s.rateCell(1, 2) = 999.94f;
  // 123.45f is stored as about 123.449997 and gives 123.4, while 12.25 is exact and its half goes
  // up to 12.3.
  s.rateCell(3, 3) = 123.45f;
  s.rateCell(2, 3) = 12.25f;
  s.rateCell(1, 3) = 9.995f;
  writeSummary(p.run);
  EXPECT_EQ(summary(), titleLines() + "N711" + blanks(15) + "  4800  9600 19200\r\n" +  //
                           "A" + blanks(18) + "   0.0   0.0   0.1\r\n" +                //
                           "B" + blanks(18) + " %1234.5 %1000.0 999.9\r\n" +            //
                           "C" + blanks(18) + " 123.4  12.3  10.0\r\n");
}

TEST_F(SummaryTest, ABaudTableNotLoadedGivesZeroRates) {
  s.settings.moduleType = "11";
  s.settings.baudSteps = 3;
  // Undoes the loading done by the fixture. The zeros keep the six-character fields, and the block
  // is written without an error.
  s.BaudTable = {};
  writeSummary(p.run);
  EXPECT_EQ(summary(), titleLines() + "N711" + blanks(15) + "     0     0     0\r\n");
}

TEST_F(SummaryTest, AnotherBlockIsAppendedWithoutChangingTheFile) {
  const std::string earlier = "an earlier run's block\r\n";
  p.files.files["n7cdm123.wk1"] = earlier;
  s.settings.moduleType = "11";
  s.settings.baudSteps = 1;
  s.commandCount = 1;
  s.LabelTable[1] = "SPAN CAL";
  s.rateCell(1, 1) = 20;
  writeSummary(p.run);
  const std::string block =
      titleLines() + "N711" + blanks(15) + " 19200\r\n" + "SPAN CAL" + blanks(11) + "  20.0\r\n";
  EXPECT_EQ(summary(), earlier + block);
  // The same state is written again with the checksum on and another rate. The new block must show
  // the new values and the first must keep the old ones.
  s.settings.checksumOn = 1;
  s.rateCell(1, 1) = 10;
  writeSummary(p.run);
  EXPECT_EQ(summary(), earlier + block + titleLines() + "N711Chksm" + blanks(10) + " 19200\r\n" +
                           "SPAN CAL" + blanks(11) + "  10.0\r\n");
}

TEST_F(SummaryTest, ACancelWaitsForTheWholeBlockAndAConfigurationWriteLeavesItAlone) {
  s.settings = {"11", "2:", "c:", "n7cadenc", "O", 2, 1, 0};
  s.commandCount = 1;
  s.LabelTable[1] = "SPAN CAL";
  // Starts as a text that no block equals, so a cancel that is never acted on fails the comparison
  // below.
  std::string blockWhenCancelled = "not cancelled";
  std::string configurationWhenCancelled;
  p.keys.arm(FunctionKey::F10, [&] {
    // Copies the file as it stands when the cancel is acted on, which shows how much of the block
    // was written by then.
    blockWhenCancelled = summary();
    configurationWhenCancelled = p.files.files["n7cdm.cfg"];
  });
  p.keys.arm(FunctionKey::F9, [this] { p.files.files["n7cdm.cfg"] = "written"; });
  // Both presses come while the first line is written.
  p.files.onWrite = [&, pressed = false](const std::string&) mutable {
    // The hook runs on every write; the flag, kept inside the lambda, limits the key presses to
    // the first one.
    if (pressed) return;
    pressed = true;
    p.keys.press(FunctionKey::F10);
    p.keys.press(FunctionKey::F9);
  };
  writeSummary(p.run);
  const std::string block =
      titleLines() + "N711" + blanks(15) + " 19200\r\n" + "SPAN CAL" + blanks(11) + "   0.0\r\n";
  EXPECT_EQ(summary(), block);
  // The configuration was written between two steps of the block; the cancel waited for
  // the block's end and was acted on before writeSummary returned, with the block marked
  // written, so it adds no second copy.
  EXPECT_EQ(configurationWhenCancelled, "written");
  EXPECT_EQ(blockWhenCancelled, block);
  EXPECT_TRUE(s.passSummaryWritten);
}

// A disk that fills up anywhere in the block: the file is left as it was before the block.
TEST_F(SummaryTest, ABlockThatFailsHalfWayLeavesTheFileAsItWas) {
  const std::string earlier = "an earlier run's block\r\n";
  s.settings.moduleType = "11";
  s.settings.baudSteps = 2;
  s.commandCount = 2;
  s.LabelTable[1] = "SPAN CAL";
  s.LabelTable[2] = "ZERO CAL";
  // Writes the same state with no space limit set, only to learn the block's length. The last two
  // amounts of room then stop the write three bytes and one byte before its end.
  FakePlatform sized;
  sized.run.state = s;
  writeSummary(sized.run);
  const std::size_t blockSize = sized.files.files["n7cdm123.wk1"].size();
  for (std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{10}, std::size_t{60},
                           blockSize - 3, blockSize - 1}) {
    FakePlatform t;
    t.run.state = s;
    t.files.files["n7cdm123.wk1"] = earlier;
    t.files.spaceLeft = room;
    try {
      writeSummary(t.run);
      ADD_FAILURE() << "room for " << room << " bytes: no failure";
    } catch (const FatalError& e) {
      EXPECT_STREQ(e.what(), "Disk full");
    }
    // The bytes that did fit must be gone again, with the earlier block untouched.
    EXPECT_EQ(t.files.files["n7cdm123.wk1"], earlier) << "room for " << room << " bytes";
    EXPECT_FALSE(t.run.SummaryFile.isOpen());
  }
  // Here p only supplied the state, so nothing was locked through it; the platform that did the
  // writing took a waiting lock on the summary file.
  EXPECT_EQ(p.files.locks.size(), 0u);
  EXPECT_EQ(sized.files.locks.at(0),
            std::make_pair(std::string("n7cdm123.wk1"), FileLock::Waiting));
}

TEST_F(SummaryTest, ASummaryFileThatCannotBeOpenedEndsTheRun) {
  FakePlatform whole;
  // The whole program runs here, so the failed open has to reach both the exit code and the
  // console message, and the success line must stay away.
  whole.files.failOpen["n7cdm123.wk1"] = "Permission denied";
  whole.console.answers = dialogAnswers("12", "2", "1", "y");
  EXPECT_EQ(runProgram(whole.run, ""), 1);
  EXPECT_NE(whole.console.transcript.find("Permission denied in n7cdm123.wk1"), std::string::npos);
  EXPECT_EQ(whole.console.transcript.find("Successful run completed!"), std::string::npos);
}

}  // namespace
}  // namespace cadence::testing
