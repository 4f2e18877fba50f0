// The configuration line: its written form byte for byte, and how written and
// hand-made files read.

#include "run/configuration_format.h"

#include <gtest/gtest.h>

#include "formats/number_format.h"

namespace cadence {
namespace {

// Checks the translation between run settings and the single configuration line in both
// directions. A small helper builds settings from the six stored values and leaves the rest at
// their defaults. The writing tests compare the exact text, while the reading tests compare field
// by field, with floats matched exactly. Parsing here is raw: no limits are applied and no colon
// is put back on port or drive. The table-driven reads start from fresh settings, so a value left
// by one case cannot hide a failure in the next.
RunSettings fields(std::string type, std::string port, std::string drive, std::string mode,
                   float window, float steps) {
  RunSettings settings;
  settings.moduleType = std::move(type);
  settings.portName = std::move(port);
  settings.dataDrive = std::move(drive);
  settings.dataFileMode = std::move(mode);
  settings.windowSeconds = window;
  settings.baudSteps = steps;
  return settings;
}

// The colon of "2:" and "a:" is dropped on writing. The 21 characters are the line alone; the line
// end is not part of the result. Empty texts must still come out as a pair of quotes, or the later
// fields would shift on reading.
TEST(ConfigurationFormatTest, TheWrittenLineQuotesTextsAndKeepsTheFirstCharacterOfPortAndDrive) {
  const std::string line = formatConfiguration(fields("11", "2:", "a:", "O", 60, 7));
  EXPECT_EQ(line, "\"11\",\"2\",\"a\",\"O\",60,7");
  EXPECT_EQ(line.size(), 21u);
  EXPECT_EQ(formatConfiguration(fields("", "", "", "", 2, 1)), "\"\",\"\",\"\",\"\",2,1");
  EXPECT_EQ(formatConfiguration(fields("50", "1:", "c:", "A", 0.5f, -1.5f)),
            "\"50\",\"1\",\"c\",\"A\",.5,-1.5");
  // The data-file name and the checksum flag are not part of the line, written or read.
  RunSettings more = fields("11", "2:", "a:", "O", 60, 7);
  // Both fields are set away from their usual values, so a leak into the line would show. The
  // parse then fills the same object: the six stored fields change and these two must survive.
  more.dataFileName = "results";
  more.checksumOn = 1;
  EXPECT_EQ(formatConfiguration(more), line);
  ASSERT_TRUE(parseConfiguration("\"12\",\"1\",\"c\",\"A\",2,3\r\n", more));
  EXPECT_EQ(more.moduleType, "12");
  EXPECT_EQ(more.baudSteps, 3);
  EXPECT_EQ(more.dataFileName, "results");
  EXPECT_EQ(more.checksumOn, 1);
}

// Seven significant digits decide the text: 1234.5678 has four digits before the point, so three
// remain and it rounds to 1234.568. 1.0000001 rounds to 1.000000, and the trailing zeros and the
// point are dropped. A zero before the point is not written either.
TEST(ConfigurationFormatTest, NumbersAreTheShortestFixedTextOfAtMostSevenDigits) {
  // The console's duration line shows 1234.568 for these seconds; the file agrees.
  EXPECT_EQ(formatConfiguration(fields("11", "2", "c", "O", 1234.5678f, 1.0000001f)),
            "\"11\",\"2\",\"c\",\"O\",1234.568,1");
  // Values of a repeated dialog before the limits apply: fixed form, not 5E-03.
  EXPECT_EQ(formatConfiguration(fields("11", "2", "c", "O", .005f, .001f)),
            "\"11\",\"2\",\"c\",\"O\",.005,.001");
  EXPECT_EQ(formatConfiguration(fields("11", "2", "c", "O", -.5f, 3599.75f)),
            "\"11\",\"2\",\"c\",\"O\",-.5,3599.75");
  // Where the fixed form would take more than seven digits: the console's E form.
  EXPECT_EQ(formatConfiguration(fields("11", "2", "c", "O", 1e20f, 1e-9f)),
            "\"11\",\"2\",\"c\",\"O\",1E+20,1E-09");
}

// Between 2048 and 4096 neighbouring floats are about 0.000244 apart, so 3600.0002 lands one step
// above 3600. Between 4 and 8 they are about 0.00000048 apart, so 6.9999996 lands one step below
// 7. The limits applied later depend on these small differences surviving the read.
TEST(ConfigurationFormatTest, NumbersReadAsTheNearestSinglePrecisionValue) {
  struct Case {
    const char* seconds;
    const char* steps;
    float secondsRead, stepsRead;
  };
  const Case cases[] = {
      {"3600.0002", "6.9999996", 3600.000244140625f, 6.999999523162842f},
      {"1234.5678", "1.0000001", 1234.5677490234375f, 1.00000011920928955f},
      {"60", "7", 60, 7},
      {".5", "-1.5", .5f, -1.5f},
  };
  for (const Case& c : cases) {
    RunSettings read;
    ASSERT_TRUE(parseConfiguration(
        std::string("\"11\",\"2\",\"c\",\"O\",") + c.seconds + "," + c.steps + "\r\n", read));
    EXPECT_EQ(read.windowSeconds, c.secondsRead) << c.seconds;
    EXPECT_EQ(read.baudSteps, c.stepsRead) << c.steps;
  }
  // Written back in at most seven digits: the text, not the value, is what the file keeps.
  RunSettings read;
  // Writing back can therefore change a setting: 6.9999996 is read as less than 7, but a later
  // read of the rewritten file gives exactly 7.
  ASSERT_TRUE(parseConfiguration("\"11\",\"2\",\"c\",\"O\",1234.5677,6.9999996\r\n", read));
  EXPECT_EQ(formatConfiguration(read), "\"11\",\"2\",\"c\",\"O\",1234.568,7");
}

// Reading is more lenient than a typed answer: a number takes its leading digits, so 12abc gives
// 12 and abc gives 0 instead of a refusal. Quotes protect commas and blanks, while blanks around
// an unquoted text are dropped. Ctrl-Z ends the text even inside a field, so 7, Ctrl-Z, 5 reads as
// 7 and not 75.
TEST(ConfigurationFormatTest, HandMadeFilesReadLikeTheWrittenForm) {
  struct Case {
    const char* name;
    std::string text;
    RunSettings expected;
  };
  const RunSettings usual = fields("11", "2", "a", "O", 60, 7);
  const Case cases[] = {
      {"written form", "\"11\",\"2\",\"a\",\"O\",60,7\r\n", usual},
      {"no line end", "\"11\",\"2\",\"a\",\"O\",60,7", usual},
      {"one field per line", "\"11\"\r\n\"2\"\r\n\"a\"\r\n\"O\"\r\n60\r\n7\r\n", usual},
      {"one field per line, LF", "\"11\"\n\"2\"\n\"a\"\n\"O\"\n60\n7\n", usual},
      {"unquoted texts", "11,2,a,O,60,7\r\n", usual},
      {"unquoted texts with blanks", "  11  ,  2 ,a   ,O ,  60 ,  7  \r\n", usual},
      {"blanks after a closing quote", "\"11\"  ,\"2\" ,\"a\",\"O\"   ,60,7\r\n", usual},
      {"quoted comma", "\"1,1\",\"2\",\"a\",\"O\",60,7\r\n", fields("1,1", "2", "a", "O", 60, 7)},
      {"quoted blanks", "\" 11 \",\"2\",\"a\",\"O\",60,7\r\n",
       fields(" 11 ", "2", "a", "O", 60, 7)},
      {"empty texts", "\"\",\"\",\"\",\"\",60,7\r\n", fields("", "", "", "", 60, 7)},
      {"letters for a number", "\"11\",\"2\",\"a\",\"O\",abc,7\r\n",
       fields("11", "2", "a", "O", 0, 7)},
      {"number with letters", "\"11\",\"2\",\"a\",\"O\",12abc,7\r\n",
       fields("11", "2", "a", "O", 12, 7)},
      {"exponent", "\"11\",\"2\",\"a\",\"O\",1E+07,7\r\n", fields("11", "2", "a", "O", 1e7f, 7)},
      {"Ctrl-Z after the line", "\"11\",\"2\",\"a\",\"O\",60,7\r\n\x1A\"junk\"", usual},
      {"Ctrl-Z in the last number",
       "\"11\",\"2\",\"a\",\"O\",60,7\x1A"
       "5\r\n",
       usual},
      {"a seventh field", "\"11\",\"2\",\"a\",\"O\",60,7,9\r\n", usual},
      // A field ends at a comma or a line end, so an empty number field reads as 0.
      {"the last field empty at the line end", "\"50\",\"2\",\"c\",\"O\",2,\r\n",
       fields("50", "2", "c", "O", 2, 0)},
      {"the last field empty at an LF", "\"50\",\"2\",\"c\",\"O\",2,\n",
       fields("50", "2", "c", "O", 2, 0)},
      {"the last field blanks at the line end", "\"50\",\"2\",\"c\",\"O\",2,   \r\n",
       fields("50", "2", "c", "O", 2, 0)},
      {"both numbers empty", "\"50\",\"2\",\"c\",\"O\",,\r\n", fields("50", "2", "c", "O", 0, 0)},
      {"one field per line, the seconds line empty",
       "\"50\"\r\n\"2\"\r\n\"c\"\r\n\"O\"\r\n\r\n7\r\n", fields("50", "2", "c", "O", 0, 7)},
      {"one field per line, the seconds line blanks",
       "\"50\"\r\n\"2\"\r\n\"c\"\r\n\"O\"\r\n   \r\n7\r\n", fields("50", "2", "c", "O", 0, 7)},
      {"one field per line, the last line empty", "\"50\"\r\n\"2\"\r\n\"c\"\r\n\"O\"\r\n60\r\n\r\n",
       fields("50", "2", "c", "O", 60, 0)},
      {"the mode written out", "\"11\",\"2\",\"a\",\"Overwrite\",60,7\r\n",
       fields("11", "2", "a", "Overwrite", 60, 7)},
  };
  for (const Case& c : cases) {
    RunSettings read;
    ASSERT_TRUE(parseConfiguration(c.text, read)) << c.name;
    EXPECT_EQ(read.moduleType, c.expected.moduleType) << c.name;
    EXPECT_EQ(read.portName, c.expected.portName) << c.name;
    EXPECT_EQ(read.dataDrive, c.expected.dataDrive) << c.name;
    EXPECT_EQ(read.dataFileMode, c.expected.dataFileMode) << c.name;
    EXPECT_EQ(read.windowSeconds, c.expected.windowSeconds) << c.name;
    EXPECT_EQ(read.baudSteps, c.expected.baudSteps) << c.name;
  }
}

// The difference from an accepted empty field is the line end: "2," followed by CR LF has a sixth
// field worth 0, but a comma followed by the end of the text, by blanks alone or by Ctrl-Z has
// none. Fields behind a Ctrl-Z do not count. Only the refusal is checked, not what the settings
// hold afterwards.
TEST(ConfigurationFormatTest, FewerThanSixFieldsAreRefused) {
  const std::string shortFiles[] = {
      "",
      "\r\n",
      "\"11\",\"2\",\"a\",\"O\",60\r\n",
      // The file ends before its sixth field begins: nothing follows the comma.
      "\"11\",\"2\",\"a\",\"O\",60,",
      "\"11\",\"2\",\"a\",\"O\",60,   ",
      "\"11\",\"2\",\"a\",\"O\",60,\x1A\r\n",
      "\"11\",\"2\",\"a\",\"O\",60\r\n\x1A"
      "7\r\n",
      "\"11\",\"2\"\x1A,\"a\",\"O\",60,7\r\n",
      "\"11\"\r\n\"2\"\r\n\"a\"\r\n\"O\"\r\n60\r\n",
  };
  for (const std::string& text : shortFiles) {
    RunSettings read;
    EXPECT_FALSE(parseConfiguration(text, read)) << text;
  }
}

}  // namespace
}  // namespace cadence
