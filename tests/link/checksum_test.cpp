// The command checksum: the sum of the character codes, its last two hexadecimal digits.

#include "link/checksum.h"

#include <gtest/gtest.h>

#include "state/run_state.h"

namespace cadence {
namespace {

struct ChecksumTest : ::testing::Test {
  RunState s;
};

TEST_F(ChecksumTest, AppendsTheLastTwoUpperCaseHexDigitsOfTheSum) {
  struct Case {
    std::string command;
    std::string withChecksum;
  };
  const Case cases[] = {
      {"$002", "$002B6"},                // 182 = B6: upper case
      {"#00FFF", "#00FFF55"},            // 341 = 155: only the last two digits
      {"%0000300640", "%000030064012"},  // type 30, baud 06, format 40: 530 = 212
      {"%0000000740", "%000000074010"},  // type 00, baud 07, format 40: 528 = 210
      {"%0000000742", "%000000074212"},
      {"%0000400140", "%00004001400E"},  // 526 = 20E
      {"#00+050.00", "#00+050.00D1"},    // 465 = 1D1
      {"$00300", "$0030017"},            // 279 = 117
  };
  for (const Case& c : cases) {
    s.commandToSend = c.command;
    appendChecksum(s);
    EXPECT_EQ(s.commandToSend, c.withChecksum) << c.command;
  }
}

TEST_F(ChecksumTest, ShortSumsKeepEveryDigit) {
  EXPECT_EQ(checksumOf(""), "0");
  EXPECT_EQ(checksumOf("\x05"), "5");
  EXPECT_EQ(checksumOf("\x10"), "10");
  EXPECT_EQ(checksumOf("\x80\x80"), "00");  // 256: the two digits after the carry
  EXPECT_EQ(checksumOf("\xff"), "FF");      // character codes count from 0 to 255
}

}  // namespace
}  // namespace cadence
