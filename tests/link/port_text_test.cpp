// The port text of the module port and its opening at the rate of a baud table row.

#include "link/port_text.h"

#include <gtest/gtest.h>

#include "support/prepared_run.h"

namespace cadence::testing {
namespace {

struct PortTextTest : ::testing::Test {
  FakePlatform p;
  PortTextTest() {
    prepareLikeTheRun(p.run, "11");
    p.settings.com1 = "/dev/test-com1";
    p.settings.com2 = "/dev/test-com2";
  }
};

TEST_F(PortTextTest, PortTextNamesPortRateAndOptions) {
  EXPECT_EQ(portText(p.run, 1), "com2:19200,n,8,1,rs,ds,cs,cd");
  EXPECT_EQ(portText(p.run, 2), "com2:9600,n,8,1,rs,ds,cs,cd");
  EXPECT_EQ(portText(p.run, 7), "com2:300,n,8,1,rs,ds,cs,cd");
  p.run.state.settings.portName = "1:";
  EXPECT_EQ(portText(p.run, 3), "com1:4800,n,8,1,rs,ds,cs,cd");
}

TEST_F(PortTextTest, OpenModulePortReopensAtTheRowsRate) {
  openModulePort(p.run, 2);
  openModulePort(p.run, 5);
  p.run.ModulePort.send("$002");
  EXPECT_EQ(p.serial.opens, 2);
  ASSERT_EQ(p.serial.sent.size(), 1u);
  EXPECT_EQ(p.serial.sent[0].baud, 1200u);
  EXPECT_EQ(p.serial.sent[0].device, "/dev/test-com2");
}

}  // namespace
}  // namespace cadence::testing
