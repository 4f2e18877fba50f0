// The module port channel over the scripted serial port: framing of commands, reply
// fields and their time limit, and the keys serviced while it waits.

#include "channels/port_channel.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "platform/errors.h"

namespace cadence::testing {
namespace {

struct Cancelled {};

struct PortChannelTest : ::testing::Test {
  FakePlatform p;
  PortChannel& port = p.run.ModulePort;
  std::vector<double> f10At;  // clock readings at which the F10 handler ran

  PortChannelTest() {
    p.settings.com2 = "/dev/test-com2";
    p.settings.com1 = "/dev/test-com1";
  }

  void replyWith(std::string reply) {
    p.serial.module = [reply](const std::string&, unsigned) { return reply; };
  }
  void silentModule() {
    p.serial.module = [](const std::string&, unsigned) { return std::nullopt; };
  }
  void armCancel() {
    p.keys.arm(FunctionKey::F10, [this] {
      f10At.push_back(p.clock.time);
      throw Cancelled{};
    });
  }
};

TEST_F(PortChannelTest, OpenUsesThePortTextsDeviceAndRate) {
  port.open("com2:19200,n,8,1,rs,ds,cs,cd");
  EXPECT_TRUE(port.isOpen());
  port.send("$002");
  port.close();
  EXPECT_FALSE(port.isOpen());
  port.close();  // closing a closed port does nothing
  port.open("com1:300,n,8,1,rs,ds,cs,cd");
  port.send("#00");
  ASSERT_EQ(p.serial.sent.size(), 2u);
  EXPECT_EQ(p.serial.sent[0].device, "/dev/test-com2");
  EXPECT_EQ(p.serial.sent[0].baud, 19200u);
  EXPECT_EQ(p.serial.sent[1].device, "/dev/test-com1");
  EXPECT_EQ(p.serial.sent[1].baud, 300u);
  EXPECT_THROW(port.open("com3:9600,n,8,1,rs,ds,cs,cd"), FatalError);
}

TEST_F(PortChannelTest, SendEndsEachCommandWithOneCarriageReturn) {
  port.open("com2:9600,n,8,1,rs,ds,cs,cd");
  port.send("$002");
  port.send("%0000000700");
  // The fake module takes a command at each CR: two sends, two whole commands.
  ASSERT_EQ(p.serial.sent.size(), 2u);
  EXPECT_EQ(p.serial.sent[0].command, "$002");
  EXPECT_EQ(p.serial.sent[1].command, "%0000000700");
}

TEST_F(PortChannelTest, ReadFieldReadsOneFieldAndLeavesTheRest) {
  replyWith("!00,AB\r\n");
  port.open("com2:9600,n,8,1,rs,ds,cs,cd");
  port.send("$002");
  std::string field;
  ASSERT_TRUE(port.readField(field));
  EXPECT_EQ(field, "!00");
  ASSERT_TRUE(port.readField(field));  // no new command: the rest of the reply
  EXPECT_EQ(field, "AB");
  port.send("$002");
  ASSERT_TRUE(port.readField(field));  // the LF left behind is skipped
  EXPECT_EQ(field, "!00");
}

TEST_F(PortChannelTest, ReadFieldGivesUpAfterTheReplyTimeoutWithWhatArrived) {
  struct Case {
    std::optional<std::string> reply;
    double timeout;
    std::string partial;
  };
  for (const Case& c :
       {Case{"!00", 3.0, "!00"}, Case{std::nullopt, 3.0, ""}, Case{"  >1.2  ", 0.5, ">1.2"}}) {
    FakePlatform fresh;
    fresh.settings.replyTimeout = c.timeout;
    fresh.serial.module = [&c](const std::string&, unsigned) { return c.reply; };
    fresh.run.ModulePort.open("com2:9600,n,8,1,rs,ds,cs,cd");
    fresh.run.ModulePort.send("$002");
    const double start = fresh.clock.time;
    std::string field = "old";
    EXPECT_FALSE(fresh.run.ModulePort.readField(field));
    EXPECT_EQ(field, c.partial);
    EXPECT_DOUBLE_EQ(fresh.clock.time - start, c.timeout);
  }
}

TEST_F(PortChannelTest, CloseDiscardsUnreadInput) {
  replyWith("!00,rest\r");
  port.open("com2:9600,n,8,1,rs,ds,cs,cd");
  port.send("$002");
  std::string field;
  ASSERT_TRUE(port.readField(field));
  port.close();
  port.open("com2:9600,n,8,1,rs,ds,cs,cd");
  silentModule();
  EXPECT_FALSE(port.readField(field));
  EXPECT_EQ(field, "");
}

TEST_F(PortChannelTest, WaitForInputServicesKeysUntilAReplyComes) {
  armCancel();
  silentModule();
  port.open("com2:9600,n,8,1,rs,ds,cs,cd");
  port.send("$002");
  const double start = p.clock.time;
  p.keySource.pressAt(5, FunctionKey::F10);
  EXPECT_THROW(port.waitForInput(), Cancelled);
  ASSERT_EQ(f10At.size(), 1u);
  EXPECT_DOUBLE_EQ(f10At[0] - start, 5);
}

TEST_F(PortChannelTest, WaitForInputHasNoTimeLimit) {
  p.serial.secondsPerExchange = 100;  // far beyond the reply timeout
  port.open("com2:9600,n,8,1,rs,ds,cs,cd");
  port.send("$002");
  port.waitForInput();
  std::string field;
  ASSERT_TRUE(port.readField(field));
  EXPECT_EQ(field, "!00AB12");
}

TEST_F(PortChannelTest, ALineFeedLeftByTheLastReplyIsNotTheStartOfTheNext) {
  // A slow module that ends its replies with CR LF: each wait for a reply must still
  // wait for the reply itself, not return on the LF of the one before.
  replyWith("!00\r\n");
  p.serial.secondsPerExchange = 5;  // longer than the 3-second reply timeout
  port.open("com2:9600,n,8,1,rs,ds,cs,cd");
  for (int i = 0; i < 3; ++i) {
    port.send("$002");
    port.waitForInput();
    std::string field;
    EXPECT_TRUE(port.readField(field)) << "reply " << i;
    EXPECT_EQ(field, "!00") << "reply " << i;
  }
}

TEST_F(PortChannelTest, AKeyPressedWhileAReplyIsReadIsActedOn) {
  std::vector<double> f9At;
  p.keys.arm(FunctionKey::F9, [&] { f9At.push_back(p.clock.time); });
  p.serial.secondsPerExchange = 2;
  port.open("com2:9600,n,8,1,rs,ds,cs,cd");
  port.send("$002");
  const double start = p.clock.time;
  p.keySource.pressAt(1, FunctionKey::F9);
  std::string field;
  ASSERT_TRUE(port.readField(field));
  EXPECT_EQ(field, "!00AB12");
  ASSERT_EQ(f9At.size(), 1u);
  EXPECT_DOUBLE_EQ(f9At[0] - start, 1);
}

TEST_F(PortChannelTest, AnExchangeGivesEachReplyAsReadFieldWould) {
  // Replies of every length the catalogue's replies take and beyond, replies that differ
  // only in one byte, a comma or a blank inside them, a line feed after them: each
  // exchange's reply is the field readField() would give.
  const std::vector<std::string> replies = {">\r",
                                            "!00\r",
                                            "!000\r",
                                            "!0081\r",
                                            "!00+0025.0B6\r",
                                            "!00000600\r",
                                            "!00000601\r",
                                            "!0000060,\r",
                                            "!0000 601\r",
                                            "!000006 \r\n",
                                            "!00000600\r",
                                            "\"00000601\"\r",
                                            "!00000600\r\n",
                                            "!00000600\r",
                                            "!00+0025.0B6xyz\r",
                                            "!00+0025.0B6xyzw\r",
                                            " !00\r",
                                            "\r",
                                            "!00\r"};
  // The empty field after the comma answers the next command, whose own reply answers the
  // one after it.
  const std::vector<std::string> expected = {
      ">",         "!00",       "!000",      "!0081",           "!00+0025.0B6",     "!00000600",
      "!00000601", "!0000060",  "",          "!0000 601",       "!000006",          "!00000600",
      "00000601",  "!00000600", "!00000600", "!00+0025.0B6xyz", "!00+0025.0B6xyzw", "!00",
      ""};
  std::size_t next = 0;
  p.serial.module = [&](const std::string&, unsigned) {
    return next < replies.size() ? std::optional<std::string>(replies[next++]) : std::nullopt;
  };
  port.open("com2:9600,n,8,1,rs,ds,cs,cd");
  const FramedCommand command("$002");
  std::vector<std::string> got;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(port.exchange(command)) << i;
    got.emplace_back(port.reply());
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(p.serial.sent.size(), expected.size());
  for (const auto& sent : p.serial.sent) EXPECT_EQ(sent.command, "$002");
}

// A receive error that the port marked in a reply ends the exchange, the reply read and
// the wait for a reply with a FatalError that names the error and the device; a doubled
// 0xFF is one data byte of the reply.
TEST_F(PortChannelTest, AMarkedReceiveErrorInAReplyIsAFatalErrorNamingItAndTheDevice) {
  struct Case {
    std::string reply;
    const char* error;  // empty: a reply
    std::string text;
  };
  const Case cases[] = {
      {std::string("!00\xFF\0\0"
                   "600\r",
                   10),
       "Break received on the serial line", ""},
      {std::string("\xFF\0\0", 3), "Break received on the serial line", ""},
      {std::string("!0\xFF\0"
                   "00600\r",
                   10),
       "Framing or parity error on the serial line", ""},
      {std::string("!0\xFF\xFF"
                   "1\r"),
       "",
       std::string("!0\xFF"
                   "1")},
  };
  for (const Case& c : cases) {
    for (int way = 0; way < 3; ++way) {
      SCOPED_TRACE(::testing::PrintToString(c.reply) + " way " + std::to_string(way));
      replyWith(c.reply);
      port.open("com2:9600,n,8,1,rs,ds,cs,cd");
      std::string field;
      try {
        if (way == 0) {
          port.exchange(FramedCommand("$002"));
          field = port.reply();
        } else {
          port.send("$002");
          if (way == 1) port.waitForInput();
          port.readField(field);
        }
        EXPECT_STREQ(c.error, "") << "no error";
        EXPECT_EQ(field, c.text);
      } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), c.error);
        EXPECT_EQ(error.place(), "/dev/test-com2");
      }
      port.close();
    }
  }
}

TEST_F(PortChannelTest, AnExchangeCutShortByTheReplyTimeoutKeepsWhatArrived) {
  replyWith(" >1.2  ");  // no CR
  port.open("com2:9600,n,8,1,rs,ds,cs,cd");
  EXPECT_FALSE(port.exchange(FramedCommand("$002")));
  EXPECT_EQ(port.reply(), ">1.2");
}

}  // namespace
}  // namespace cadence::testing

namespace cadence::testing {
namespace {

// A key source that counts how often it is asked to pull keys in.
struct CountingKeySource : KeySource {
  void pump() override { ++pumps; }
  int pumps = 0;
};

TEST(PortChannelKeysTest, AnExchangeRightAfterAWaitThatWatchedTheKeysPullsNoneIn) {
  // The keys are pulled in before the first command; after that, each wait has looked at
  // the keyboard, and only presses it latched are acted on. A port whose waits do not
  // watch the keyboard gets a look at the keys before every command. Presses latched are
  // acted on before the next command either way.
  for (const bool watches : {true, false}) {
    SCOPED_TRACE(watches);
    InstantPort device(">\r");
    device.watches = watches;
    KeyEvents keys;
    CountingKeySource source;
    keys.setSource(&source);
    int f9 = 0;
    keys.arm(FunctionKey::F9, [&] { ++f9; });
    FakeClock clock;
    PlatformSettings settings;
    settings.com2 = "/dev/test-com2";
    PortChannel port(device, keys, clock, settings);
    port.open("com2:9600,n,8,1,rs,ds,cs,cd");
    source.pumps = 0;
    const FramedCommand command("#00");
    for (int i = 0; i < 5; ++i) {
      if (i == 3) keys.press(FunctionKey::F9);
      EXPECT_TRUE(port.exchange(command));
      EXPECT_EQ(port.reply(), ">");
      EXPECT_EQ(f9, i >= 3 ? 1 : 0) << i;
    }
    EXPECT_EQ(source.pumps, watches ? 1 : 5);
    EXPECT_EQ(device.commands, 5u);
  }
}

TEST_F(PortChannelTest, TheQuietWaitDropsRepliesStillOnTheirWayBeforeTheNextCommand) {
  // The module answers every command; the first reply is still under way when the wait
  // begins.
  p.serial.module = [](const std::string& command, unsigned) -> std::optional<std::string> {
    return command[0] == '#' ? std::string(">+1.234,+5.678\r") : std::string("!00\r");
  };
  p.serial.secondsPerExchange = 0.008;  // the reply's line time at 19200 baud
  port.open("com2:19200,n,8,1,rs,ds,cs,cd");
  port.send("#00");
  port.discardUntilQuiet(0.1, p.run.services.platform.replyTimeout);
  port.send("%0000000701");
  std::string field;
  ASSERT_TRUE(port.readField(field));
  EXPECT_EQ(field, "!00");
}

TEST_F(PortChannelTest, KeysDuringTheQuietWaitDoNotStretchIt) {
  port.open("com2:9600,n,8,1,rs,ds,cs,cd");
  // A held key's auto-repeat: a press every 30 ms for two seconds.
  for (int i = 1; i <= 66; ++i) p.keySource.pressAt(0.03 * i, FunctionKey::F9);
  const double start = p.clock.time;
  port.discardUntilQuiet(0.125, p.run.services.platform.replyTimeout);
  EXPECT_NEAR(p.clock.time - start, 0.125, 1e-9);
}

}  // namespace
}  // namespace cadence::testing
