// Reading and writing the configuration file on the fake platform: the names, the
// preset run, the F9 write and the failures that end the program.

#include "run/configuration.h"

#include <gtest/gtest.h>

#include <set>

#include "console/key_events.h"
#include "console/line_editor.h"
#include "fakes/fake_platform.h"
#include "run/prepare_run.h"
#include "run/run_driver.h"
#include "run/setup_dialog.h"
#include "support/text.h"

namespace cadence::testing {
namespace {

// Runs the reading and writing of the configuration file against a fake platform that keeps files,
// console text and sent commands in memory. Some tests call the read and write functions directly,
// while others run the whole program with a "P" command line for a preset or "S" for saving at the
// end. The fixture's settings are a reference into the run state, so a test can both prepare them
// and see what the code changed. Tests that need a second run or several cases build a fresh
// platform, because files and settings stay in the old one.
struct ConfigurationTest : ::testing::Test {
  FakePlatform p;
  RunSettings& settings = p.run.state.settings;
  std::string& file(const std::string& name) { return p.files.files[name]; }
};

// Positions count from one, so the letter and the character after it are skipped whatever they
// are: "P12345678" loses its 1. At most eight characters are taken, which cuts LONGERNAME to
// LONGERNA, and an empty remainder falls back to n7cdm.
TEST(ConfigurationFileNameTest, CharactersThreeToTenOfTheCommandLineNameTheFile) {
  EXPECT_EQ(configurationFileName("P"), "n7cdm.cfg");
  EXPECT_EQ(configurationFileName("P "), "n7cdm.cfg");
  EXPECT_EQ(configurationFileName("P BENCH2"), "BENCH2.cfg");
  EXPECT_EQ(configurationFileName("P LONGERNAME"), "LONGERNA.cfg");
  EXPECT_EQ(configurationFileName("P12345678"), "2345678.cfg");
}

TEST_F(ConfigurationTest, WritingStoresTheSettingsInOneLineOfN7cdmCfg) {
  // The initializer follows the field order of the settings: type, port, drive, data-file name,
  // mode, seconds, steps, checksum flag. "bench" and the final 1 must not reach the file.
  settings = {"11", "2:", "a:", "bench", "O", 60, 7, 1};
  file("n7cdm.cfg") = "old content that is replaced\r\n";
  writeConfiguration(p.run);
  EXPECT_EQ(file("n7cdm.cfg"), "\"11\",\"2\",\"a\",\"O\",60,7\r\n");
  EXPECT_EQ(p.console.transcript, "Writing config file\n");
  EXPECT_FALSE(p.run.ConfigFile.isOpen());
}

TEST_F(ConfigurationTest, ACancelThatArrivesDuringAWriteWaitsUntilTheFileIsWhole) {
  settings = {"12", "1:", "c:", "", "A", 2, 3, 0};
  std::string fileWhenCancelled = "not cancelled";
  // The handler records the file's content at the moment it runs. The text set beforehand
  // therefore shows whether the write let the handler in early.
  p.keys.arm(FunctionKey::F10, [&] { fileWhenCancelled = file("n7cdm.cfg"); });
  p.keys.press(FunctionKey::F10);
  writeConfiguration(p.run);
  EXPECT_EQ(fileWhenCancelled, "not cancelled");
  // The press stayed pending through the write; only this call runs the handler, which then finds
  // the complete line.
  p.keys.service();
  EXPECT_EQ(fileWhenCancelled, "\"12\",\"1\",\"c\",\"A\",2,3\r\n");
}

// Presses of one key do not add up while they are pending. The two before the service call give
// the first write, and the two made during it give the second. Only the first write presses again,
// otherwise each write would cause another.
TEST_F(ConfigurationTest, F9DuringAWriteLeadsToExactlyOneMoreWrite) {
  settings = {"12", "1:", "c:", "", "A", 2, 3, 0};
  p.keys.arm(FunctionKey::F9, [this] { writeConfiguration(p.run); });
  p.console.onWrite = [this](std::string_view text) {
    if (text == "Writing config file") {
      p.keys.press(FunctionKey::F9);
      p.keys.press(FunctionKey::F9);
      p.console.onWrite = nullptr;
    }
  };
  p.keys.press(FunctionKey::F9);
  p.keys.press(FunctionKey::F9);
  p.keys.service();
  EXPECT_EQ(count(p.console.transcript, "Writing config file"), 2);
}

TEST_F(ConfigurationTest, AWrittenFileReadsBackIntoAPresetRun) {
  // The answers are type, port, "y" for drive a, data-file name, "y" to overwrite, seconds, steps
  // and "y" for checksums. The name and the checksum answer differ from the defaults, so the
  // checks below can show that neither is stored.
  p.console.answers = {"21", "1", "y", "bench", "y", "45.5", "3", "y"};
  runSetupDialog(p.run);
  prepareRun(p.run);
  writeConfiguration(p.run);
  const std::string written = file("n7cdm.cfg");
  ASSERT_EQ(written, "\"21\",\"1\",\"a\",\"O\",45.5,3\r\n");

  // A new platform holds nothing but the written text, so what is read cannot come from the
  // dialog's settings.
  FakePlatform again;
  again.files.files["n7cdm.cfg"] = written;
  readConfiguration(again.run, "P");
  const RunState& s = again.run.state;
  EXPECT_EQ(s.presetUsed, 1);
  EXPECT_EQ(s.settings.moduleType, "21");
  EXPECT_EQ(s.settings.portName, "1:");
  EXPECT_EQ(s.settings.dataDrive, "a:");
  EXPECT_EQ(s.settings.dataFileMode, "O");
  EXPECT_EQ(s.settings.windowSeconds, 45.5f);
  EXPECT_EQ(s.settings.baudSteps, 3);
  EXPECT_EQ(s.settings.dataFileName, "n7cadenc");  // the name is not stored
  EXPECT_EQ(s.settings.checksumOn, 0);             // nor are checksums
  // Reading a preset also opens the data file, on the stored drive and under the default name, not
  // "bench".
  EXPECT_EQ(again.run.DataFile.path(), "a:n7cadenc.dat");
}

TEST_F(ConfigurationTest, ReadingAppliesTheRunLimitsToWhatWasRead) {
  struct Case {
    std::string text;
    std::string port, drive;
    float window, steps;
  };
  // An empty port becomes 2:, seconds read as 0 become 2 and steps read as 0 become 7. The upper
  // limit for seconds is inclusive, so 3600 stays, and steps need not be whole: 6.5 is kept.
  const Case cases[] = {
      {"\"11\",\"\",\"c\",\"O\",abc,7\r\n", "2:", "c:", 2, 7},
      {"\"11\",\"1\",\"a\",\"O\",12abc,0\r\n", "1:", "a:", 12, 7},
      {"11\r\n2\r\nc\r\nA\r\n3600\r\n6.5\r\n", "2:", "c:", 3600, 6.5f},
      // Empty number fields read as 0, which the limits then raise.
      {"\"50\",\"2\",\"c\",\"O\",2,\r\n", "2:", "c:", 2, 7},
      {"\"50\"\r\n\"2\"\r\n\"c\"\r\n\"O\"\r\n\r\n3\r\n", "2:", "c:", 2, 3},
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    fresh.files.files["n7cdm.cfg"] = c.text;
    readConfiguration(fresh.run, "P");
    const RunSettings& s = fresh.run.state.settings;
    EXPECT_EQ(s.portName, c.port) << c.text;
    EXPECT_EQ(s.dataDrive, c.drive) << c.text;
    EXPECT_EQ(s.windowSeconds, c.window) << c.text;
    EXPECT_EQ(s.baudSteps, c.steps) << c.text;
  }
}

// The console's duration line and the file written at the end show the same seven digits;
// the run uses the value the answer's text gave.
TEST_F(ConfigurationTest, TheFileKeepsTheSecondsTheConsoleShows) {
  p.console.answers = {"21", "1", "n", "bench", "y", "1234.5677", "1.0000001", "n"};
  runSetupDialog(p.run);
  prepareRun(p.run);
  EXPECT_NE(p.console.transcript.find("is  1234.568  seconds"), std::string::npos)
      << p.console.transcript;
  // The setting keeps the full value; rounding happens only in the text for console and file.
  EXPECT_EQ(settings.windowSeconds, 1234.5677f);
  EXPECT_EQ(settings.baudSteps, 1.0000001f);
  writeConfiguration(p.run);
  ASSERT_EQ(file("n7cdm.cfg"), "\"21\",\"1\",\"c\",\"O\",1234.568,1\r\n");
}

// A preset's numbers are single-precision values before the limits look at them: seconds
// just above 3600 become 2, steps just below 7 run six baud rates.
TEST_F(ConfigurationTest, APresetsNumbersAreSinglePrecisionValuesAtTheLimits) {
  // Seconds over the limit are replaced by 2, not cut back to 3600.
  file("n7cdm.cfg") = "\"11\",\"2\",\"c\",\"O\",3600.0002,6.9999996\r\n";
  ASSERT_EQ(runProgram(p.run, "P"), 0);
  EXPECT_EQ(settings.windowSeconds, 2);
  EXPECT_NE(p.console.transcript.find("is  2  seconds per baud"), std::string::npos)
      << p.console.transcript;
  // Six baud rates: 600 is the last one the port is set to.
  std::set<unsigned> rates;
  for (const auto& sent : p.serial.sent) rates.insert(sent.baud);
  EXPECT_EQ(rates.count(300), 0u);
  // Proves that the run got as far as 600, so the absence of 300 is not merely the result of an
  // early end.
  EXPECT_EQ(rates.count(600), 1u);
}

// The fourth field's first letter is the mode: O writes over, anything else appends.
TEST_F(ConfigurationTest, TheModesFirstLetterOpensTheDataFile) {
  struct Case {
    const char* mode;
    bool replaces;
  };
  const Case cases[] = {{"O", true},       {"Overwrite", true}, {"A", false},
                        {"Append", false}, {"o", false},        {"overwrite", false},
                        {"", false},       {"X", false},        {" O", false}};
  for (const Case& c : cases) {
    FakePlatform fresh;
    fresh.files.files["n7cdm.cfg"] = std::string("\"11\",\"2\",\"c\",\"") + c.mode + "\",2,1\r\n";
    fresh.files.files["c:n7cadenc.dat"] = "old results\r\n";
    readConfiguration(fresh.run, "P");
    const std::string& data = fresh.files.files["c:n7cadenc.dat"];
    // Searching backwards from position 0 can match only at the very start, so a result other than
    // 0 means the old results are gone.
    EXPECT_EQ(data.rfind("old results\r\n", 0) != 0, c.replaces) << c.mode << ": " << data;
    EXPECT_EQ(fresh.run.state.settings.dataFileMode, c.mode);
  }
}

TEST_F(ConfigurationTest, FieldsAreCappedAtTheLengthOfATypedAnswer) {
  // The type is no known module, so the run ends early, but the settings already hold the capped
  // fields. Port and drive may be one character longer because the colon is added after the cut.
  const std::string huge(1'000'000, '9');
  file("n7cdm.cfg") = "\"" + huge + "\",\"" + huge + "\",\"" + huge + "\",\"" + huge + "\",2,1\r\n";
  runProgram(p.run, "P");  // no such module: the program ends
  EXPECT_EQ(settings.moduleType, std::string(LineEditor::kLongest, '9'));
  EXPECT_LE(settings.portName.size(), LineEditor::kLongest + 1);   // with its ':'
  EXPECT_LE(settings.dataDrive.size(), LineEditor::kLongest + 1);  // with its ':'
  EXPECT_EQ(settings.dataFileMode.size(), LineEditor::kLongest);
  EXPECT_LT(p.console.transcript.size(), 10'000u) << "a field was printed whole";
}

TEST_F(ConfigurationTest, APresetRunReadsTheNamedFileButF9WritesN7cdmCfg) {
  const std::string bench = "\"12\",\"2\",\"c\",\"A\",2,1\r\n";
  file("BENCH2.cfg") = bench;
  // The default file starts with different content, so its final match with BENCH2.cfg shows that
  // F9 replaced it with the settings in use. The bytes agree because the colons added on reading
  // are dropped again on writing.
  file("n7cdm.cfg") = "\"50\",\"1\",\"a\",\"O\",60,7\r\n";
  // Pressed before the run: acted on at the first step boundary after F9 is armed.
  p.keySource.pressAt(0, FunctionKey::F9);
  ASSERT_EQ(runProgram(p.run, "P BENCH2"), 0);
  EXPECT_EQ(file("BENCH2.cfg"), bench);
  EXPECT_EQ(file("n7cdm.cfg"), bench);
  EXPECT_EQ(count(p.console.transcript, "Writing config file"), 1);
  EXPECT_NE(p.console.transcript.find("Testing N712 module"), std::string::npos);
}

TEST_F(ConfigurationTest, AFileWithFewerThanSixFieldsEndsTheProgram) {
  file("n7cdm.cfg") = "\"11\",\"2\",\"a\",\"O\",60\r\n";
  EXPECT_EQ(runProgram(p.run, "P"), 1);
  EXPECT_NE(p.console.transcript.find("Input past end of file in n7cdm.cfg\n"), std::string::npos);
  // The one file is the configuration planted above, so the program stopped before opening any
  // output.
  EXPECT_EQ(p.files.files.size(), 1u);  // no data, summary or other file
  EXPECT_EQ(p.console.clears, 0);
}

// The exact transcript shows that the error is the only output. The failed read must not leave an
// empty BENCH2.cfg behind, and no command may reach the module.
TEST_F(ConfigurationTest, AMissingFileEndsThePresetRunBeforeTheScreenIsSetUp) {
  EXPECT_EQ(runProgram(p.run, "P BENCH2"), 1);
  EXPECT_EQ(p.console.transcript, "\nFile not found in BENCH2.cfg\n");
  EXPECT_EQ(p.console.clears, 0);
  EXPECT_EQ(p.console.row(25), "");
  EXPECT_TRUE(p.files.files.empty());
  EXPECT_TRUE(p.serial.sent.empty());
}

// An "S" run writes the configuration after its success message, so a run that measured everything
// still returns 1 when this last step fails.
TEST_F(ConfigurationTest, AConfigurationFileThatCannotBeWrittenEndsTheProgram) {
  p.files.failOpen["n7cdm.cfg"] = "Permission denied";
  p.console.answers = dialogAnswers("11", "2", "1", "y");
  EXPECT_EQ(runProgram(p.run, "S"), 1);
  const std::string& t = p.console.transcript;
  EXPECT_LT(t.find("Successful run completed!"), t.find("Permission denied in n7cdm.cfg"));
  EXPECT_EQ(p.files.files.count("n7cdm.cfg"), 0u);
}

}  // namespace
}  // namespace cadence::testing
