// The port text "com" + n + ":" + rate + options, parsed into line settings.

#include "platform/line_settings.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/platform_settings.h"

namespace cadence {
namespace {

// Feeds port texts to parsePortText and checks the line settings it returns or the FatalError it
// throws. The port name picks one of the two made-up device paths set here, and the rate and
// options come from the rest of the text.
struct LineSettingsTest : ::testing::Test {
  PlatformSettings platform;
  LineSettingsTest() {
    platform.com1 = "/dev/test-com1";
    platform.com2 = "/dev/test-com2";
  }
};

TEST_F(LineSettingsTest, TheRunsPortTextGivesRaw8N1WithRtsOff) {
  const LineSettings s = parsePortText("com2:9600,n,8,1,rs,ds,cs,cd", platform);
  EXPECT_EQ(s.device, "/dev/test-com2");
  EXPECT_EQ(s.baud, 9600u);
  EXPECT_EQ(s.parity, Parity::None);
  EXPECT_EQ(s.dataBits, 8);
  EXPECT_EQ(s.stopBits, 1);
  // The "rs" option is what turns RTS off; the same text leaves DTR on.
  EXPECT_FALSE(s.rtsOn);
  EXPECT_TRUE(s.dtrOn);
}

TEST_F(LineSettingsTest, PortAndRateComeFromTheText) {
  struct Case {
    const char* text;
    const char* device;
    unsigned baud;
  };
  // Letter case does not matter, everything after the rate may be left out, and a time-out of 0
  // for "ds" or "cs" is accepted.
  const Case cases[] = {
      {"com1:19200,n,8,1,rs,ds,cs,cd", "/dev/test-com1", 19200},
      {"com2:300,n,8,1,rs,ds,cs,cd", "/dev/test-com2", 300},
      {"COM1:600,N,8,1,RS,DS,CS,CD", "/dev/test-com1", 600},
      {"com2:1200", "/dev/test-com2", 1200},
      {"com2:2400,n,8,1", "/dev/test-com2", 2400},
      {"com2:4800,n,8,1,ds0,cs0", "/dev/test-com2", 4800},
  };
  for (const Case& c : cases) {
    const LineSettings s = parsePortText(c.text, platform);
    EXPECT_EQ(s.device, c.device) << c.text;
    EXPECT_EQ(s.baud, c.baud) << c.text;
  }
  // Without "rs" RTS stays on.
  EXPECT_TRUE(parsePortText("com2:1200,n,8,1", platform).rtsOn);
}

TEST_F(LineSettingsTest, UnusableTextsAreErrorsNamingTheText) {
  // Each text breaks one part: the rate, the port, the colon, the parity, the data bits, the stop
  // bits or an option. "96OO" ends in two letters O, not zeros.
  const char* const texts[] = {
      "com2:1234,n,8,1,rs,ds,cs,cd",  // not a rate of the table
      "com2:96OO,n,8,1",
      "com2:9600000,n,8,1",
      "com2:,n,8,1",
      "com2:",
      "com3:9600,n,8,1",
      "com0:9600",
      "lpt1:9600",
      "com:9600",
      "com2",
      "",
      "com2:9600,x,8,1",
      "com2:9600,n,9,1",
      "com2:9600,n,8,3",
      "com2:9600,n,8,1,rs,xx",
      "com2:9600,n,8,1,ds500",  // a time-out would wait for DSR
  };
  for (const char* text : texts) {
    try {
      parsePortText(text, platform);
      // Without this a text that is wrongly accepted would pass unnoticed, as the checks sit in
      // the handler.
      ADD_FAILURE() << "accepted " << text;
    } catch (const FatalError& e) {
      // The error carries the whole port text, not just the part that could not be used.
      EXPECT_EQ(e.place(), text);
    }
  }
}

}  // namespace
}  // namespace cadence
