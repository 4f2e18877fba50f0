// The configuration command's exchange: the acknowledgement check of its reply.

#include "link/configuration_command.h"

#include <gtest/gtest.h>

#include "link/port_text.h"
#include "state/run_end.h"
#include "support/prepared_run.h"

namespace cadence::testing {
namespace {

TEST(ConfigurationCommandTest, AConfigurationReplyMustBeginWithAnExclamationMark) {
  struct Case {
    std::optional<std::string> reply;
    bool acknowledged;
  };
  const Case cases[] = {
      {"!00\r", true},   {"!\r", true},         {"!whatever follows\r", true},
      {"  !00\r", true},  // leading blanks are not part of the field
      {"!00\r\n", true}, {"?00\r", false},      {">+1.234\r", false},
      {"\r", false},                             // an empty reply
      {"x!00\r", false}, {std::nullopt, false},  // a silent module: fails after the reply timeout
      {"!00", false},                            // a reply that never ends
  };
  for (const Case& c : cases) {
    FakePlatform fresh;
    prepareLikeTheRun(fresh.run, "11");
    fresh.serial.module = [&c](const std::string&, unsigned) { return c.reply; };
    openModulePort(fresh.run, 2);
    const double start = fresh.clock.time;
    const std::string label = c.reply ? *c.reply : "(silent)";
    if (c.acknowledged) {
      EXPECT_NO_THROW(exchangeConfiguration(fresh.run, "%0000000700", 2)) << label;
    } else {
      EXPECT_THROW(exchangeConfiguration(fresh.run, "%0000000700", 2), ModuleFailure) << label;
      // A failure leaves the port open for the abort path to close.
      EXPECT_TRUE(fresh.run.ModulePort.isOpen()) << label;
    }
    // At most the quiet wait before the command and the reply timeout.
    EXPECT_LE(fresh.clock.time - start,
              replyQuietSeconds(9600) + fresh.run.services.platform.replyTimeout)
        << label;
    ASSERT_EQ(fresh.serial.sent.size(), 1u);
    EXPECT_EQ(fresh.serial.sent[0].command, "%0000000700");
  }
}

}  // namespace
}  // namespace cadence::testing
