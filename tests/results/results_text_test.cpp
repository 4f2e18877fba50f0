// The shared formatter of the results files: numbers and escapes as rows of cases.

#include "results/results_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

namespace cadence::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ResultsTextTest, FixedDecimalsWithAPointWhateverTheLocale) {
  // A locale whose decimal mark is a comma must not reach the files.
  const bool haveComma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {0, 2, "0.00"},
      {-0.0, 1, "0.0"},
      {-0.004, 2, "0.00"},
      {-0.006, 2, "-0.01"},
      {1.5, 3, "1.500"},
      {15.625, 2, "15.62"},  // to nearest, ties to even on the exact value
      {0.99996, 4, "1.0000"},
      {-3.14159, 3, "-3.142"},
      {1e12, 0, "1000000000000"},
      {1e20, 1, "100000000000000000000.0"},
      {0.000123, 6, "0.000123"},
      {kNaN, 2, ""},
      {kInf, 1, ""},
      {-kInf, 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fixedText(c.value, c.decimals), c.text) << c.value;
  if (haveComma) std::setlocale(LC_NUMERIC, "C");
}

TEST(ResultsTextTest, ShortestFloatTextReadsBackTheSameValue) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {191.98f, "191.98"}, {0.5f, "0.5"},   {60, "60"},
      {-0.0f, "0"},        {-1.5f, "-1.5"}, {std::numeric_limits<float>::infinity(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shortestText(c.value), c.text) << c.value;
}

TEST(ResultsTextTest, ReplyBytesAreWrittenReadably) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"!01+0023.45", "!01+0023.45"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x01\x1f\x7f", "\\x01\\x1F\\x7F"},
      {"\r\n\t", "\\x0D\\x0A\\x09"},
      {"back\\slash", "back\\\\slash"},
      {"\\x41", "\\\\x41"},  // a literal \x41 stays told apart from an escaped A
      {" ~\x80\xff", " ~\x80\xff"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeReplyBytes(c.bytes), c.text);
}

TEST(ResultsTextTest, Utf8SequencesOnlyWhenWellFormed) {
  struct Case {
    const char* text;
    std::size_t length;
  } cases[] = {
      {"A", 1},
      {"\xC2\xB5", 2},
      {"\xE2\x80\x93", 3},
      {"\xF0\x9F\x94\x8C", 4},
      {"\xC3", 0},              // cut off
      {"\x80", 0},              // a stray continuation byte
      {"\xC0\xAF", 0},          // an overlong "/"
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(utf8SequenceLength(c.text, 0), c.length) << c.text;
}

}  // namespace
}  // namespace cadence::testing
