// The number forms the console and the text files print, and the reader of numeric text.

#include "formats/number_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace cadence {
namespace {

struct NumberCase {
  float value;
  const char* text;
};

float floatFromBits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

struct NumberFormatTest : ::testing::Test {
  std::mt19937 random{20240429};

  // A float with random bits, NaN and infinity skipped: every exponent equally likely.
  float randomFloat() {
    for (;;) {
      const float value = floatFromBits(static_cast<std::uint32_t>(random()));
      if (std::isfinite(value)) return value;
    }
  }
};

TEST_F(NumberFormatTest, PlainNumberHasSignBlankSevenDigitsAndTrailingBlank) {
  const NumberCase cases[] = {
      {60, " 60 "},
      {.5f, " .5 "},
      {-1.5f, "-1.5 "},
      {1234567, " 1234567 "},
      {12345678, " 1.234568E+07 "},
      {-12345678, "-1.234568E+07 "},
      {9999999, " 9999999 "},
      {10000000, " 1E+07 "},
      {0, " 0 "},
      {-0.0f, " 0 "},
      {-.25f, "-.25 "},
      {2, " 2 "},
      {3600, " 3600 "},
      {2.5f, " 2.5 "},
      // Seven significant digits of the stored value, trailing zeros dropped.
      {.1f, " .1 "},
      {1.0f / 3, " .3333333 "},
      {2.0f / 3, " .6666667 "},
      {123.45f, " 123.45 "},
      {9.995f, " 9.995 "},
      {3.4028235e38f, " 3.402823E+38 "},
      // The fixed form reaches down to .01; smaller values take the E form. The form is
      // chosen after rounding: .01 is stored as .0099999998 and still prints fixed.
      {.01f, " .01 "},
      {std::nextafter(.01f, 0.0f), " 9.999999E-03 "},
      {.05f, " .05 "},
      {.0123456789f, " .01234568 "},
      {.00999f, " 9.99E-03 "},
      {.001f, " 1E-03 "},
      {-.001f, "-1E-03 "},
      {1.5e-5f, " 1.5E-05 "},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(plainNumber(c.value), c.text) << c.value;
}

TEST_F(NumberFormatTest, PlainNumberReadsBackWithinSevenDigits) {
  for (int i = 0; i < 20000; ++i) {
    const float value = randomFloat();
    const std::string text = plainNumber(value);
    ASSERT_GE(text.size(), 3u);
    ASSERT_EQ(text.back(), ' ') << value;
    ASSERT_TRUE(text[0] == ' ' || text[0] == '-') << value;
    const std::string number = text.substr(0, text.size() - 1);
    float back = 0;
    const std::size_t used = readNumber(number, text[0] == ' ' ? 1 : 0, back);
    ASSERT_EQ(used, number.size() - (text[0] == ' ' ? 1 : 0)) << text;
    if (value == 0) continue;
    // Denormals have fewer digits of their own than the seven printed.
    if (std::fabs(value) < std::numeric_limits<float>::min()) continue;
    // Half a unit of the seventh digit, and the float rounding of the text read back.
    const double magnitude = std::fabs(static_cast<double>(value));
    const double seventhDigit = std::pow(10.0, std::floor(std::log10(magnitude)) - 6);
    const double tolerance = seventhDigit / 2 + magnitude * 1.2e-7;
    EXPECT_LE(std::fabs(static_cast<double>(back) - value), tolerance)
        << value << " printed as " << text;
  }
}

TEST_F(NumberFormatTest, FixedNumberRoundsTheStoredValueHalfUp) {
  struct Case {
    float value;
    int width;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      // "###.#": the rate of a result line.
      {9.995f, 5, 1, " 10.0"},
      {.43f, 5, 1, "  0.4"},
      {12.25f, 5, 1, " 12.3"},   // an exact tie rounds up, not to even
      {123.45f, 5, 1, "123.4"},  // stored as 123.4499969...
      {99.95f, 5, 1, " 99.9"},   // stored as 99.9499969...
      {.05f, 5, 1, "  0.1"},     // stored as 0.0500000007...
      {.04f, 5, 1, "  0.0"},
      {0, 5, 1, "  0.0"},
      {999.9f, 5, 1, "999.9"},
      {1234.5f, 5, 1, "%1234.5"},
      {999.95f, 5, 1, "%1000.0"},  // stored just above the tie: rounds into a fourth digit
      {-1.5f, 5, 1, " -1.5"},
      {-12.25f, 5, 1, "-12.3"},
      {-123.4f, 5, 1, "%-123.4"},
      // "#####": the rates of the summary's heading.
      {300, 5, 0, "  300"},
      {19200, 5, 0, "19200"},
      {2.5f, 5, 0, "    3"},
      {.4f, 5, 0, "    0"},
      {123456, 5, 0, "%123456"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fixedNumber(c.value, c.width, c.decimals), c.text)
        << c.value << " in " << c.width << "." << c.decimals;
}

TEST_F(NumberFormatTest, CompactNumberIsTheShortestFixedTextOfAtMostSevenDigits) {
  const NumberCase cases[] = {
      {.5f, ".5"},
      {-1.5f, "-1.5"},
      {60, "60"},
      {7, "7"},
      {0, "0"},
      {2.5f, "2.5"},
      {3600, "3600"},
      {.1f, ".1"},
      // Seven significant digits at most, as the console's duration line shows them.
      {1234.5678f, "1234.568"},
      {1.0000001f, "1"},
      {1.0f / 3, ".3333333"},
      {9999999, "9999999"},
      // Fixed form below .01 too, as long as it takes at most seven digits.
      {.005f, ".005"},
      {.001f, ".001"},
      {-.001f, "-.001"},
      {.0123456f, ".0123456"},
      {.0000001f, ".0000001"},
      // The E form of the console where the fixed form would take more than seven digits.
      {.01234567f, "1.234567E-02"},
      {1e-8f, "1E-08"},
      {1e-9f, "1E-09"},
      {10000000, "1E+07"},
      {12345678, "1.234568E+07"},
      {1e20f, "1E+20"},
      {-1e20f, "-1E+20"},
      {std::numeric_limits<float>::infinity(), "1.701412E+38"},
      {-std::numeric_limits<float>::infinity(), "-1.701412E+38"},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(compactNumber(c.value), c.text) << c.value;
}

// The text is the value's own shortest text where that has at most seven digits, so it
// reads back as the value; otherwise it is within half a unit of the seventh digit and may
// read back as a neighbouring float.
TEST_F(NumberFormatTest, CompactNumberReadsBackWithinItsSevenDigits) {
  std::vector<float> values = {std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::min(),
                               -std::numeric_limits<float>::max(),
                               16777217.0f,
                               9999999.0f,
                               3600.0002f,
                               6.9999996f,
                               std::nextafter(.01f, 1.0f),
                               std::nextafter(1e7f, 0.0f)};
  for (int k = -126; k <= 127; ++k) values.push_back(std::ldexp(1.0f, k));
  for (int i = 0; i < 100000; ++i) values.push_back(randomFloat());
  // Plain decimal values too, where short texts are expected.
  std::uniform_int_distribution<int> whole(0, 100000);
  for (int i = 0; i < 10000; ++i) values.push_back(static_cast<float>(whole(random)) / 100);
  for (float value : values) {
    if (value == 0 || std::fabs(value) < std::numeric_limits<float>::min()) continue;
    const std::string text = compactNumber(value);
    ASSERT_EQ(text.find(' '), std::string::npos) << text;
    ASSERT_NE(text.rfind("0.", 0), 0u) << text;
    ASSERT_NE(text.rfind("-0.", 0), 0u) << text;
    std::size_t digits = 0;
    for (std::size_t i = 0; i < text.size() && text[i] != 'E'; ++i)
      if (text[i] >= '1' && text[i] <= '9') digits = i + 1;
    std::size_t first = text.find_first_of("123456789");
    std::string significant;
    for (std::size_t i = first; i < digits; ++i)
      if (text[i] != '.') significant += text[i];
    ASSERT_LE(significant.size(), 7u) << text;
    float back = 0;
    ASSERT_EQ(readNumber(text, 0, back), text.size()) << text;
    char shortest[32];
    const auto written =
        std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific);
    std::size_t ownDigits = 0;
    for (const char* c = shortest; c < written.ptr && *c != 'e'; ++c)
      ownDigits += *c >= '0' && *c <= '9';
    if (ownDigits <= 7) {
      ASSERT_EQ(back, value) << value << " written as " << text;
    } else {
      const double magnitude = std::fabs(static_cast<double>(value));
      const double seventhDigit = std::pow(10.0, std::floor(std::log10(magnitude)) - 6);
      ASSERT_LE(std::fabs(static_cast<double>(back) - value), seventhDigit / 2 + magnitude * 1.2e-7)
          << value << " written as " << text;
    }
  }
  // A value whose seven digits read back as its neighbour.
  EXPECT_EQ(compactNumber(1234.5677f), "1234.568");
  float back = 0;
  readNumber("1234.568", 0, back);
  EXPECT_NE(back, 1234.5677f);
  EXPECT_EQ(compactNumber(3600.0002f), "3600");
}

TEST_F(NumberFormatTest, ReadNumberTakesTheLeadingNumericText) {
  struct Case {
    const char* text;
    std::size_t used;
    float value;
  };
  const Case cases[] = {
      {"12abc", 2, 12},
      {"abc", 0, 0},
      {"", 0, 0},
      {".5", 2, .5f},
      {"-.5", 3, -.5f},
      {"+5", 2, 5},
      {"1E3", 3, 1000},
      {"1e3", 3, 1000},
      {"1D3", 3, 1000},
      {"2.5E-1", 6, .25f},
      {"1E", 1, 1},
      {"1E+", 1, 1},
      {"1Ex", 1, 1},
      {"60 ", 2, 60},
      {" 60", 0, 0},  // blanks before the number are the caller's business
      {".", 0, 0},
      {"-", 0, 0},
      {"-.", 0, 0},
      {"1.2.3", 3, 1.2f},
      {"007", 3, 7},
      {"3,4", 1, 3},
      {"1E50", 4, std::numeric_limits<float>::infinity()},
      {"-1E50", 5, -std::numeric_limits<float>::infinity()},
      {"1E-50", 5, 0},
      // The nearest float, not one held to fewer digits.
      {"3600.0002", 9, 3600.000244140625f},
      {"6.9999996", 9, 6.999999523162842f},
  };
  for (const Case& c : cases) {
    float value = -99;
    EXPECT_EQ(readNumber(c.text, 0, value), c.used) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST_F(NumberFormatTest, ReadNumberStartsAtThePositionGiven) {
  float value = 0;
  EXPECT_EQ(readNumber("x=-2.5;", 2, value), 4u);
  EXPECT_EQ(value, -2.5f);
}

TEST_F(NumberFormatTest, ReadNumberOutOfRangeFollowsTheMagnitudeNotTheExponentSign) {
  // Many digits can push a value out of range whatever the exponent says.
  const std::string tiny = "." + std::string(60, '0') + "1";
  const std::string huge = "1" + std::string(50, '0') + "E-5";
  const std::string hugeNoExponent = std::string(45, '9');
  float value = -99;
  EXPECT_EQ(readNumber(tiny, 0, value), tiny.size());
  EXPECT_EQ(value, 0);
  EXPECT_EQ(readNumber(huge, 0, value), huge.size());
  EXPECT_EQ(value, std::numeric_limits<float>::infinity());
  EXPECT_EQ(readNumber("-" + hugeNoExponent, 0, value), hugeNoExponent.size() + 1);
  EXPECT_EQ(value, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(readNumber("0.0001E-42", 0, value), 10u);
  EXPECT_EQ(value, 0);
}

}  // namespace
}  // namespace cadence
