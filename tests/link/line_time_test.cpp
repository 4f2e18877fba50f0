#include "link/line_time.h"

#include <gtest/gtest.h>

namespace cadence {
namespace {

TEST(LineTimeTest, AnExchangeCountsBothEndCharactersAtTenBitsEach) {
  // "$1RD" + CR and a 9-character reply + its CR: 15 characters, 150 bits.
  const std::size_t characters = exchangeCharacters(4, 9);
  EXPECT_EQ(characters, 15u);
  EXPECT_DOUBLE_EQ(lineTimeSeconds(characters, 9600), 150.0 / 9600);
  EXPECT_DOUBLE_EQ(lineLimit(characters, 9600), 64.0);
  EXPECT_DOUBLE_EQ(lineLimit(characters, 300), 2.0);
  EXPECT_DOUBLE_EQ(lineLimit(characters, 0), 0.0);
  EXPECT_DOUBLE_EQ(lineLimit(0, 9600), 0.0);
  EXPECT_DOUBLE_EQ(lineTimeSeconds(characters, 0), 0.0);
}

TEST(LineTimeTest, WindowFiguresSplitTheExchangeIntoLineAndTurnaround) {
  // 15 characters at 9600 baud: 15.625 ms on the line, 64 exchanges a second at most.
  const LineFigures f = lineFigures(9600, 15, 48.0, 17.625);
  EXPECT_DOUBLE_EQ(f.lineTimeMs, 15.625);
  EXPECT_DOUBLE_EQ(f.lineLimit, 64.0);
  EXPECT_DOUBLE_EQ(f.utilisation, 0.75);
  EXPECT_DOUBLE_EQ(f.turnaroundP50Ms, 2.0);

  const LineFigures none = lineFigures(0, 15, 48.0, 1.0);
  EXPECT_DOUBLE_EQ(none.utilisation, 0.0);
  EXPECT_DOUBLE_EQ(none.turnaroundP50Ms, 1.0);
}

}  // namespace
}  // namespace cadence
