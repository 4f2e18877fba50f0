// The baud headings and result lines on the console and in the data file: the number
// format, the column moves, the format tags, the label table, and the data file of a
// whole run byte for byte.

#include "measure/result_line.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "link/catalogue.h"
#include "run/run_driver.h"
#include "support/text.h"

namespace cadence::testing {
namespace {

// Compares result lines and baud headings with exact expected text, on the console and in the data
// file. ResultLineTest fills the run state by hand and calls the writers directly; RunResultsTest
// answers the dialog, runs the program on a fake module and reads back what was written. In an
// ordinary line the rate fills columns 6 to 10, the label starts at 20, the command at 35 and the
// reply at 50. Console lines end in LF and file lines in CR LF. Writers append, so a test that
// writes twice sees both texts.
const std::string kColumnLine = "   Samples/Sec     Cmd type       Cmd sent ---- Reply";

// Starts every test with a complete line ready to write, so a test changes only the values it is
// about. The constructor opens the data file first, since the writers send each line there as well
// as to the console.
struct ResultLineTest : ::testing::Test {
  FakePlatform p;
  RunState& s = p.run.state;

  ResultLineTest() {
    p.run.DataFile.open("c:t.dat", OpenMode::Create);
    s.settings.moduleType = "11";
    loadBaudTable(s);
    s.baudIndex = 1;
    s.commandIndex = 1;
    s.samplesPerSec = 15.24f;
    s.entryLabel = "SPAN CAL";
    s.formatCode = "00";
    s.commandToSend = "$000";
    s.sampleReply = "!00AB12";
  }
  const std::string& console() const { return p.console.transcript; }
  std::string file() { return p.files.files["c:t.dat"]; }
};

TEST_F(ResultLineTest, TheRateIsRoundedFromItsStoredValueAndTheCommandStaysAtColumn35) {
  struct Case {
    float rate;
    std::string shown;
  };
  // 12.25 is stored exactly and its half goes up, to 12.3. 123.45 is stored as a float just below
  // that value, so it gives 123.4 and not 123.5. 999.94 still fits the five characters of the
  // field.
  const Case cases[] = {
      {9.995f, " 10.0"}, {0.43f, "  0.4"},   {12.25f, " 12.3"}, {123.45f, "123.4"},
      {0, "  0.0"},      {999.94f, "999.9"}, {15.24f, " 15.2"},
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    fresh.run.DataFile.open("c:t.dat", OpenMode::Create);
    RunState& state = fresh.run.state;
    state.samplesPerSec = c.rate;
    state.entryLabel = "SPAN CAL";
    state.commandToSend = "$000";
    state.sampleReply = "!00AB12";
    writeResultLine(fresh.run);
    const std::string line =
        blanks(5) + c.shown + blanks(9) + "SPAN CAL" + blanks(7) + "$000" + blanks(11) + "!00AB12";
    EXPECT_EQ(fresh.console.transcript, line + "\n") << c.rate;
    EXPECT_EQ(fresh.files.files["c:t.dat"], line + "\r\n") << c.rate;
  }
}

TEST_F(ResultLineTest, ARateOfAThousandOrMoreMovesTheLabelButNotTheCommand) {
  s.samplesPerSec = 1234.5f;
  writeResultLine(p.run);
  // "%1234.5" is two characters wider than the field, so the label moves from offset 19 to 21. The
  // gap after it shrinks from 7 blanks to 5: 5 + 7 + 9 + 8 + 5 = 34, and the command stays at
  // column 35.
  const std::string line =
      blanks(5) + "%1234.5" + blanks(9) + "SPAN CAL" + blanks(5) + "$000" + blanks(11) + "!00AB12";
  EXPECT_EQ(line.find("SPAN CAL"), 21u);
  EXPECT_EQ(line.find("$000"), 34u);
  EXPECT_EQ(console(), line + "\n");
  EXPECT_EQ(file(), line + "\r\n");
}

TEST_F(ResultLineTest, ALabelReachingPastColumn34PutsTheCommandOnTheNextLine) {
  s.entryLabel = "CALIBRATION CHECK";
  writeResultLine(p.run);
  // The label ends at column 19 + 17 = 36, past the command's start at 35. It is not cut; the
  // command moves to its own line, indented by 34 blanks to keep its column.
  const std::string first = blanks(5) + " 15.2" + blanks(9) + "CALIBRATION CHECK";
  const std::string second = blanks(34) + "$000" + blanks(11) + "!00AB12";
  EXPECT_EQ(console(), first + "\n" + second + "\n");
  EXPECT_EQ(file(), first + "\r\n" + second + "\r\n");
}

TEST_F(ResultLineTest, AFifteenCharacterLabelIsFollowedDirectlyByTheCommand) {
  s.entryLabel = "CALIBRATION CHK";
  writeResultLine(p.run);
  // The limit case: 19 + 15 = 34, so the label fills the last column before the command and no
  // blank separates them.
  EXPECT_EQ(file(),
            blanks(5) + " 15.2" + blanks(9) + "CALIBRATION CHK$000" + blanks(11) + "!00AB12\r\n");
}

TEST_F(ResultLineTest, AReplyLongerThan31CharactersStartsANewConsoleLineButNotAFileLine) {
  const std::string lead =
      blanks(5) + " 15.2" + blanks(9) + "SPAN CAL" + blanks(7) + "$000" + blanks(11);
  ASSERT_EQ(lead.size(), 49u);
  struct Case {
    std::size_t length;
    bool ownLine;
  };
  // The reply starts after 49 characters. 31 more make exactly 80 and stay on the line; 32 would
  // make 81, so the console breaks before the reply. At 60 there is still just the one break, and
  // the reply itself is not split.
  for (const Case& c : {Case{31, false}, Case{32, true}, Case{60, true}}) {
    FakePlatform fresh;
    fresh.run.DataFile.open("c:t.dat", OpenMode::Create);
    RunState& state = fresh.run.state;
    state.samplesPerSec = 15.24f;
    state.entryLabel = "SPAN CAL";
    state.commandToSend = "$000";
    state.sampleReply = std::string(c.length, 'R');
    writeResultLine(fresh.run);
    EXPECT_EQ(fresh.console.transcript, lead + (c.ownLine ? "\n" : "") + state.sampleReply + "\n")
        << c.length;
    EXPECT_EQ(fresh.files.files["c:t.dat"], lead + state.sampleReply + "\r\n") << c.length;
  }
}

TEST_F(ResultLineTest, AnEmptyReplyEndsTheLineAfterTheBlanksToColumn50) {
  s.sampleReply.clear();
  writeResultLine(p.run);
  // The 11 blanks after the command stay at the end of the line in both outputs; they are not
  // trimmed when no reply follows.
  const std::string line =
      blanks(5) + " 15.2" + blanks(9) + "SPAN CAL" + blanks(7) + "$000" + blanks(11);
  EXPECT_EQ(console(), line + "\n");
  EXPECT_EQ(file(), line + "\r\n");
}

TEST_F(ResultLineTest, TheLineClosesTheModulePortAndRecordsTheLabel) {
  p.run.ModulePort.open("com2:19200,n,8,1,rs,ds,cs,cd");
  ASSERT_TRUE(p.serial.isOpen());
  // Differs from the fixture's 1, so the checks below show that the label goes to the current
  // entry's slot and that slot 1 stays untouched.
  s.commandIndex = 12;
  s.entryLabel = "RESET STATUS";
  writeResultLine(p.run);
  EXPECT_FALSE(p.serial.isOpen());
  EXPECT_EQ(s.LabelTable[12], "RESET STATUS");
  EXPECT_EQ(s.LabelTable[1], "");
}

TEST_F(ResultLineTest, DataEntriesGetTheTagOfTheirFormat) {
  struct Case {
    std::string type, formatCode, entryFormat;
    // The console and file tags are listed apart because they differ: "Hex" against "HEX", and one
    // blank against two before IN and OUT. The label table has a single blank after "DATA".
    std::string consoleTag, fileTag, label;  // label "" : the entry keeps its old text
  };
  // The two type 50 rows with code 00 differ only in entryFormat, so that text decides between IN
  // and OUT. With codes 41 to 43, and 40 outside the digital entries, no tag is expected and the
  // label slot must not be written.
  const Case cases[] = {
      {"11", "00", " using ENGINEERING UNITS data format", "  Eng", "  Eng", "DATA Eng"},
      {"12", "01", " using PERCENT FS data format", "  %FS", "  %FS", "DATA %FS"},
      {"13", "02", " using 2's COMP HEX data format", "  Hex", "  HEX", "DATA HEX"},
      {"13", "03", " using OHMS data format", "  Ohms", "  Ohms", "DATA OHMS"},
      {"50", "00", " DIGITAL IN", " IN", "  IN", "DATA IN"},
      {"50", "00", " DIGITAL OUT", " OUT", "  OUT", "DATA OUT"},
      // The checksum pass: the codes are 40 to 43, only IN and OUT still apply.
      {"50", "40", " DIGITAL IN", " IN", "  IN", "DATA IN"},
      {"50", "40", " DIGITAL OUT", " OUT", "  OUT", "DATA OUT"},
      {"11", "40", " using ENGINEERING UNITS data format", "", "", ""},
      {"21", "41", " using PERCENT FS data format", "", "", ""},
      {"13", "42", " using 2's COMP HEX data format", "", "", ""},
      {"13", "43", " using OHMS data format", "", "", ""},
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    fresh.run.DataFile.open("c:t.dat", OpenMode::Create);
    RunState& state = fresh.run.state;
    state.settings.moduleType = c.type;
    state.commandIndex = 5;
    // A marker already in the slot, to tell a label left alone from one overwritten with an empty
    // text.
    state.LabelTable[5] = "earlier text";
    state.samplesPerSec = 20;
    state.entryLabel = "DATA";
    state.entryFormat = c.entryFormat;
    state.formatCode = c.formatCode;
    state.commandToSend = "#00";
    state.sampleReply = ">+1.234";
    writeResultLine(fresh.run);
    const std::string name = c.type + " " + c.formatCode + c.entryFormat;
    // "DATA", the tag and the padding always come to 15 characters, which puts the command at
    // column 35. The subtraction is unsigned, so a tag here must not exceed 11 characters; the
    // longest, "  Ohms", has 6.
    auto line = [&](const std::string& tag) {
      return blanks(5) + " 20.0" + blanks(9) + "DATA" + tag + blanks(11 - tag.size()) + "#00" +
             blanks(12) + ">+1.234";
    };
    EXPECT_EQ(fresh.console.transcript, line(c.consoleTag) + "\n") << name;
    EXPECT_EQ(fresh.files.files["c:t.dat"], line(c.fileTag) + "\r\n") << name;
    EXPECT_EQ(state.LabelTable[5], c.label.empty() ? "earlier text" : c.label) << name;
  }
}

TEST_F(ResultLineTest, OtherEntriesGetNoTagWhateverTheFormatCode) {
  s.commandIndex = 4;
  s.entryLabel = "CFG STAT";
  s.entryFormat = "";
  // These codes give a "DATA" entry its tag; under any other label they must have no effect.
  for (const std::string code : {"00", "01", "02", "03"}) {
    s.formatCode = code;
    writeResultLine(p.run);
    EXPECT_EQ(s.LabelTable[4], "CFG STAT") << code;
  }
  // Both searches must stop at the same place: the label is followed directly by its padding and
  // the command, with nothing in between.
  EXPECT_EQ(console().find("CFG STAT "), console().find("CFG STAT" + blanks(7) + "$000"));
  EXPECT_EQ(console().find("Eng"), std::string::npos);
}

TEST_F(ResultLineTest, TheBaudHeadingDiffersBetweenConsoleAndFileOnlyInTheChecksumPass) {
  const std::string heading = blanks(7) + "Testing N711 module at 9600 baud";
  s.baudIndex = 2;
  writeBaudHeader(p.run);
  EXPECT_EQ(console(), heading + "\n\n" + kColumnLine + "\n\n");
  s.settings.checksumOn = 1;
  writeBaudHeader(p.run);
  const std::string checksumHeading = heading + blanks(4) + "Checksum Enabled Mode";
  // The second call appended to the first, so the transcript is compared as both headings in turn.
  EXPECT_EQ(console(), heading + "\n\n" + kColumnLine + "\n\n" + checksumHeading + "\n\n" +
                           kColumnLine + "\n\n");
  // The file has no empty lines around the column titles and no checksum remark, so the headings
  // of the two passes are identical there.
  EXPECT_EQ(file(),
            heading + "\r\n" + kColumnLine + "\r\n" + heading + "\r\n" + kColumnLine + "\r\n");
}

// A whole run of module type 11 over two baud steps: both passes on the fake module,
// whose replies come after a fixed time per command kind so that the rates are exact.
struct RunResultsTest : ::testing::Test {
  FakePlatform p;

  // Returns the program's exit code, 0 on success. The checksum answer "n" gives a plain pass
  // followed by a checksum pass; "y" gives the checksum pass alone.
  int runWith(const std::string& type, const std::string& checksum) {
    p.serial.module = [this](const std::string& command, unsigned baud) {
      // The rate is the inverse of the exchange time: 0.08 s for "%" commands gives 12.5 a second,
      // 0.04 s for "#" gives 25.0, and 0.05 s for the rest gives 20.0. These are the figures in
      // the expected file.
      p.serial.secondsPerExchange = command[0] == '%' ? 0.08 : command[0] == '#' ? 0.04 : 0.05;
      return politeModule(command, baud);
    };
    p.console.answers = dialogAnswers(type, "2", "2", checksum);
    return runProgram(p.run, "");
  }
};

TEST_F(RunResultsTest, TheDataFileOfATwoPassRunByteForByte) {
  ASSERT_EQ(runWith("11", "n"), 0);
  const std::string title = std::string(kTitle) + "\r\n";
  const std::string duration = "Duration of sampling each command is" + blanks(7) + "2" +
                               blanks(13) + "seconds per baud\r\n";
  auto heading = [](const std::string& rate) {
    return blanks(7) + "Testing N711 module at " + rate + " baud\r\n";
  };
  // Pads the label and the command to 15 characters each, which places them at columns 20 and 35
  // and the reply at column 50. A longer label or command would wrap the unsigned padding count.
  auto result = [](const std::string& rate, const std::string& label, const std::string& command,
                   const std::string& reply) {
    return blanks(5) + rate + blanks(9) + label + blanks(15 - label.size()) + command +
           blanks(15 - command.size()) + reply + "\r\n";
  };
  // One baud step: its heading, then the catalogue of type 11; the checksum pass adds the
  // checksums to the commands and shows the "DATA" entries without a tag.
  auto step = [&](const std::string& rate, const std::string& baudCode, bool checksums) {
    auto sum = [checksums](const std::string& command, const std::string& checksum) {
      return checksums ? command + checksum : command;
    };
    // The checksum depends on the baud code: "%0000000740" adds up to 528, hexadecimal 210, so it
    // ends in "10"; with baud code 06 the sum is 527, hexadecimal 20F, so it ends in "0F".
    const std::string config = checksums
                                   ? "%000000" + baudCode + "40" + (baudCode == "07" ? "10" : "0F")
                                   : "%000000" + baudCode + "00";
    return heading(rate) + kColumnLine + "\r\n" +                       //
           result(" 20.0", "SPAN CAL", sum("$000", "B4"), "!00AB12") +  //
           result(" 12.5", "CONFIG", config, "!00") +                   //
           result(" 20.0", "CJC STAT", sum("$003", "B7"), "!00AB12") +  //
           result(" 20.0", "CFG STAT", sum("$002", "B6"), "!00AB12") +  //
           result(" 25.0", checksums ? "DATA" : "DATA  Eng", sum("#00", "83"), ">+1.234") +
           result(" 25.0", checksums ? "DATA" : "DATA  %FS", sum("#00", "83"), ">+1.234") +
           result(" 25.0", checksums ? "DATA" : "DATA  HEX", sum("#00", "83"), ">+1.234");
  };
  // All baud steps run without checksums before the first one runs with them. The title and the
  // duration are written once, ahead of both passes.
  const std::string expected = title + duration + step("19200", "07", false) +
                               step("9600", "06", false) + step("19200", "07", true) +
                               step("9600", "06", true);
  EXPECT_EQ(p.files.files["c:n7cadenc.dat"], expected);
}

TEST_F(RunResultsTest, TheConsoleShowsEmptyLinesTheChecksumModeAndItsOwnTags) {
  ASSERT_EQ(runWith("11", "n"), 0);
  const std::string& t = p.console.transcript;
  const std::string column = kColumnLine + "\n\n";
  // The line break right after "baud" keeps this from matching the checksum pass's heading, which
  // goes on with the mode text.
  const std::string firstPass = blanks(7) + "Testing N711 module at 9600 baud\n\n" + column;
  const std::string secondPass =
      blanks(7) + "Testing N711 module at 9600 baud    Checksum Enabled Mode\n\n" + column;
  EXPECT_NE(t.find(firstPass), std::string::npos);
  EXPECT_NE(t.find(secondPass), std::string::npos);
  EXPECT_LT(t.find(firstPass), t.find(secondPass));
  // One empty line after the last result line of each baud step.
  EXPECT_NE(t.find(">+1.234\n\n" + blanks(7) + "Testing N711 module at 9600 baud\n"),
            std::string::npos);
  EXPECT_NE(t.find(">+1.234\n\nSuccessful run completed!"), std::string::npos);
  // The blank after "#00" limits the match to the first pass; in the checksum pass the command
  // reads "#0083" and the entry has no tag.
  EXPECT_NE(t.find("DATA  Hex" + blanks(6) + "#00 "), std::string::npos);
  // Neither spelling may leak into the other output: "HEX" belongs to the file and "Hex" to the
  // console.
  EXPECT_EQ(t.find("HEX"), std::string::npos);
  EXPECT_EQ(p.files.files["c:n7cadenc.dat"].find("Hex"), std::string::npos);
  EXPECT_EQ(p.files.files["c:n7cadenc.dat"].find("Checksum"), std::string::npos);
}

TEST_F(RunResultsTest, TheLabelTableKeepsTheFirstPassTagsThroughTheChecksumPass) {
  ASSERT_EQ(runWith("11", "n"), 0);
  const auto& labels = p.run.state.LabelTable;
  // Slot 0 stays empty because entries count from 1, and the last two because type 11 has seven
  // entries. The checksum pass writes the other labels again with the same text but leaves the
  // three "DATA" slots alone.
  const std::vector<std::string> expected = {
      "", "SPAN CAL", "CONFIG", "CJC STAT", "CFG STAT", "DATA Eng", "DATA %FS", "DATA HEX", "", ""};
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 10), expected);
}

TEST_F(RunResultsTest, AChecksumOnlyRunLeavesTheDataLabelsEmpty) {
  ASSERT_EQ(runWith("11", "y"), 0);
  const auto& labels = p.run.state.LabelTable;
  // With no plain pass before it, nothing fills slots 5 to 7, while the four untagged labels are
  // recorded as usual.
  const std::vector<std::string> expected = {"",         "SPAN CAL", "CONFIG", "CJC STAT",
                                             "CFG STAT", "",         "",       ""};
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 8), expected);
}

TEST_F(RunResultsTest, DigitalInAndOutAreTaggedInBothPasses) {
  ASSERT_EQ(runWith("50", "n"), 0);
  EXPECT_EQ(p.run.state.LabelTable[3], "DATA IN");
  EXPECT_EQ(p.run.state.LabelTable[4], "DATA OUT");
  const std::string& t = p.console.transcript;
  const std::string& f = p.files.files["c:n7cadenc.dat"];
  // Two baud steps in two passes: four lines of each.
  auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // The pattern stops at the bare command, so it also matches the checksum pass, where two more
  // digits follow. Tag and padding together keep the command at column 35 in all four patterns.
  EXPECT_EQ(count(t, "DATA IN" + blanks(8) + "$006"), 4);
  EXPECT_EQ(count(t, "DATA OUT" + blanks(7) + "#00A000"), 4);
  EXPECT_EQ(count(f, "DATA  IN" + blanks(7) + "$006"), 4);
  EXPECT_EQ(count(f, "DATA  OUT" + blanks(6) + "#00A000"), 4);
}

}  // namespace
}  // namespace cadence::testing
