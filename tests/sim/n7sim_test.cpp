// End-to-end tests of the module simulator: the real binary on a real pseudo-terminal.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "support/run_files.h"
#include "support/simulator.h"
#include "support/temp_dir.h"

namespace cadence::testing {
namespace {

using std::chrono::duration;
using std::chrono::milliseconds;

struct Exchange {
  std::string command;
  std::string reply;  // with its line end; empty: no reply
};

struct N7simTest : ::testing::Test {
  TempDir dir;
  std::string logPath = dir.file("sim.log");

  std::unique_ptr<Simulator> start(std::vector<std::string> args) {
    args.push_back("--log");
    args.push_back(logPath);
    return std::make_unique<Simulator>(args);
  }

  // Sends each command in turn and checks its reply. A command that should get no reply is
  // followed by "$000": had the first been answered, that answer would arrive first.
  static void expectExchanges(PortClient& port, const std::vector<Exchange>& exchanges) {
    for (const auto& e : exchanges) {
      if (e.reply.empty()) {
        port.send(e.command);
        EXPECT_EQ(port.exchange("$000"), "!00\r")
            << "after " << ::testing::PrintToString(e.command);
      } else {
        port.send(e.command);
        EXPECT_EQ(port.readUntil(e.reply.back()), e.reply)
            << "command " << ::testing::PrintToString(e.command);
      }
    }
  }

  // Seconds from the first send to the end of each of `count` exchanges of `command`.
  static std::vector<double> timeExchanges(PortClient& port, const std::string& command,
                                           int count) {
    std::vector<double> ends;
    const auto begin = SteadyClock::now();
    for (int i = 0; i < count; ++i) {
      const std::string reply = port.exchange(command);
      if (reply.empty() || reply.back() != '\r') {
        ADD_FAILURE() << "exchange " << i << " got " << ::testing::PrintToString(reply);
        break;
      }
      ends.push_back(duration<double>(SteadyClock::now() - begin).count());
    }
    return ends;
  }

  // The typical time of one exchange, unmoved by the odd scheduling hiccup.
  static double medianPeriod(std::vector<double> ends) {
    std::vector<double> periods;
    for (std::size_t i = 1; i < ends.size(); ++i) periods.push_back(ends[i] - ends[i - 1]);
    if (periods.empty()) return 0.0;
    const auto middle = periods.begin() + static_cast<std::ptrdiff_t>(periods.size() / 2);
    std::nth_element(periods.begin(), middle, periods.end());
    return *middle;
  }
};

// The order matters: configuration commands change the status reply and the data format.
TEST_F(N7simTest, RepliesFollowAddressLeadAndChecksum) {
  auto sim = start({"--instant"});
  PortClient port(sim->port(), 9600);
  expectExchanges(
      port,
      {
          {"$002", "!00000600\r"},
          {"$002B6", "!00000600A7\r"},  // checksummed command, checksummed reply
          {"$002B7", "?00\r"},          // wrong checksum: taken as plain and not understood
          {"#00", ">+01.234\r"},
          {"#01A100", ">\r"},
          {"#01A001", ">\r"},
          {"%0000070702", "!00\r"},  // type 07, rate code 07, format 02 (hex)
          {"$002", "!00070702\r"},
          {"#00", ">0FCD\r"},
          {"%000007074118", "!0081\r"},  // format 41 (percent), checksummed
          {"#00", ">+012.34\r"},
          {"#00+050.00", ">\r"},
          {"#0020.000", ">\r"},
          {"#00FFF55", ">3E\r"},
          {"#00A000", ">\r"},
          {"$00300", "!00\r"},
          {"$005", "!000\r"},
          {"$009", "?00\r"},
          {"%00BAD", "?00\r"},
          {"#00ZZ", "?00\r"},
          {std::string("\n\0 \t$001", 8), "!00\r"},  // stray bytes before a command are ignored
          {"#02", ""},                               // other addresses: no reply
          {"$05", ""},
          {"X00", ""},
          {"$00" + std::string(300, '0'), ""},  // overlong: discarded
      });
}

TEST_F(N7simTest, FaultOptionsShapeReplies) {
  struct Case {
    std::vector<std::string> args;
    std::vector<Exchange> exchanges;
  };
  const std::vector<Case> cases = {
      {{"--crlf"}, {{"$002", "!00000600\r\n"}, {"#01A000", ">\r\n"}}},
      {{"--comma"}, {{"#00", ">+01.234,+05.678\r"}, {"$002", "!00000600\r"}}},
      {{"--refuse-config"},
       {{"%0000000600", "?00\r"}, {"$002", "!00000600\r"}, {"#01A100", ">\r"}}},
      {{"--refuse-format", "01"},
       {{"%0000000601", "?00\r"},
        {"%00000006010C", "?009F\r"},
        {"%0000000600", "!00\r"},
        {"%0000000641", "!00\r"}}},
      {{"--type", "50"}, {{"$002", "!00400600\r"}, {"$006", "!000F00\r"}, {"#00A000", ">\r"}}},
      {{"--type", "21"}, {{"$002", "!00300600\r"}, {"$006", "!00+050.00\r"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    args.push_back("--instant");
    auto sim = start(args);
    PortClient port(sim->port(), 9600);
    expectExchanges(port, c.exchanges);
  }
}

// Without --type the simulator is the type the tester configures: the first configuration
// command's type code decides it, once. With --type the type stays.
TEST_F(N7simTest, WithoutTypeTheFirstConfigurationCommandSetsTheType) {
  struct Case {
    std::vector<std::string> args;
    std::vector<Exchange> exchanges;
  };
  const std::vector<Case> cases = {
      // Type 11 until the first configuration command, then type 50 (code 40) for good.
      {{},
       {{"$006", "!00+050.00\r"},
        {"#00", ">+01.234\r"},
        {"%0000400600", "!00\r"},
        {"$006", "!000F00\r"},
        {"#00", ">0F00\r"},
        {"#00A000", ">\r"},
        {"%0000000600", "!00\r"},  // a later code changes the status reply, not the type
        {"$002", "!00000600\r"},
        {"$006", "!000F00\r"},
        {"#00", ">0F00\r"}}},
      // A checksummed first command counts the same.
      {{}, {{"%000040060110", "!0081\r"}, {"$006", "!000F00\r"}}},
      // The first command names type 21; a later type 50 code does not make it digital.
      {{}, {{"%0000300600", "!00\r"}, {"%0000400600", "!00\r"}, {"$006", "!00+050.00\r"}}},
      // A refused configuration command still names the type.
      {{"--refuse-config"}, {{"%0000400600", "?00\r"}, {"$006", "!000F00\r"}}},
      // A malformed one does not; the next well-formed one does.
      {{}, {{"%00BAD", "?00\r"}, {"%0000400600", "!00\r"}, {"$006", "!000F00\r"}}},
      // A code of no known type keeps type 11.
      {{}, {{"%00000A0600", "!00\r"}, {"%0000400600", "!00\r"}, {"$006", "!00+050.00\r"}}},
      // --type fixes the type whatever the configuration says.
      {{"--type", "11"},
       {{"%0000400600", "!00\r"}, {"$006", "!00+050.00\r"}, {"#00", ">+01.234\r"}}},
      {{"--type", "50"}, {{"%0000000600", "!00\r"}, {"$006", "!000F00\r"}, {"#00", ">0F00\r"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " +
                 ::testing::PrintToString(c.exchanges.front().command));
    std::vector<std::string> args = c.args;
    args.push_back("--instant");
    auto sim = start(args);
    PortClient port(sim->port(), 9600);
    expectExchanges(port, c.exchanges);
  }
}

TEST_F(N7simTest, SilentAfterStopsReplyingButKeepsLogging) {
  auto sim = start({"--instant", "--silent-after", "2"});
  PortClient port(sim->port(), 9600);
  EXPECT_EQ(port.exchange("$002"), "!00000600\r");
  EXPECT_EQ(port.exchange("#01A100"), ">\r");
  port.send("$002");
  port.send("#00");
  EXPECT_EQ(port.readFor(milliseconds(300)), "");

  const auto lines = readLines(logPath);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[2].ends_with("\t$002\t-"));
  EXPECT_TRUE(lines[3].ends_with("\t#00\t-"));
}

TEST_F(N7simTest, HangupAfterClosesTheLineAndExits) {
  const std::string link = dir.file("com2");
  auto sim = start({"--hangup-after", "2", "--link", link});
  PortClient port(sim->port(), 19200);
  EXPECT_EQ(port.exchange("$002"), "!00000600\r");
  EXPECT_EQ(port.exchange("$002"), "!00000600\r");
  EXPECT_TRUE(port.waitForHangup(milliseconds(2000)));

  const auto status = sim->process().waitExit(Seconds(2));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code(), 0);
  struct stat st {};
  EXPECT_NE(::lstat(link.c_str(), &st), 0) << "link left behind";
}

TEST_F(N7simTest, NoiseComesOnlyBeforeDataRepliesAndNeverBreaksTheField) {
  auto sim = start({"--instant", "--noise"});
  PortClient port(sim->port(), 9600);
  // Acknowledgements stay clean, so the module can still be configured.
  EXPECT_EQ(port.exchange("$002"), "!00000600\r");
  std::size_t noiseBytes = 0;
  for (int i = 0; i < 30; ++i) {
    const std::string got = port.exchange("#00");
    ASSERT_TRUE(got.ends_with("\r")) << ::testing::PrintToString(got);
    const std::size_t data = got.rfind('>');
    ASSERT_NE(data, std::string::npos) << ::testing::PrintToString(got);
    const std::string noise = got.substr(0, data);
    for (char c : noise) {
      const auto code = static_cast<unsigned char>(c);
      EXPECT_TRUE(c == '\0' || c == '\n' || c == ' ' || c == '\t' || code >= 0x80)
          << "noise byte " << static_cast<int>(code);
    }
    noiseBytes += noise.size();
  }
  EXPECT_GE(noiseBytes, 30u);
  // The log shows the reply itself, not the noise before it.
  EXPECT_NE(readLines(logPath).back().find("\t#00\t>"), std::string::npos);
}

TEST_F(N7simTest, LogRecordsTimeRateCommandAndReply) {
  auto sim = start({"--instant"});
  {
    PortClient port(sim->port(), 9600);
    EXPECT_EQ(port.exchange("$002"), "!00000600\r");
    port.setRate(2400);
    EXPECT_EQ(port.exchange("#00"), ">+01.234\r");
  }
  // The port may be opened and closed again any number of times.
  for (int i = 0; i < 3; ++i) {
    PortClient port(sim->port(), 19200);
    EXPECT_EQ(port.exchange("$002B6"), "!00000600A7\r");
  }
  {
    PortClient port(sim->port(), 300);
    port.send("#02");
    port.send(std::string("$00\x01\\", 5));
    EXPECT_EQ(port.readReply(), "?00\r");
  }

  const auto lines = readLines(logPath);
  const std::vector<std::string> expected = {
      "9600\t$002\t!00000600",      "2400\t#00\t>+01.234",        "19200\t$002B6\t!00000600A7",
      "19200\t$002B6\t!00000600A7", "19200\t$002B6\t!00000600A7", "300\t#02\t-",
      "300\t$00\\x01\\x5C\t?00",
  };
  ASSERT_EQ(lines.size(), expected.size());
  double previous = 0.0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Seconds with exactly six decimals, then a tab.
    const std::size_t tab = lines[i].find('\t');
    const std::size_t point = lines[i].find('.');
    ASSERT_NE(tab, std::string::npos) << lines[i];
    ASSERT_TRUE(point != std::string::npos && point > 0 && tab == point + 7) << lines[i];
    const std::string time = lines[i].substr(0, tab);
    ASSERT_TRUE(std::all_of(time.begin(), time.end(), [](char c) {
      return c == '.' || (c >= '0' && c <= '9');
    })) << lines[i];
    const double seconds = std::stod(time);
    EXPECT_GE(seconds, previous);
    EXPECT_LT(seconds, 60.0);
    previous = seconds;
    EXPECT_EQ(lines[i].substr(tab + 1), expected[i]);
  }
}

// Stands in for QEMU's human monitor on a UNIX socket: greets with a prompt, takes one
// command line per connection, echoes it and prompts again.
class FakeMonitor {
 public:
  explicit FakeMonitor(const std::string& path) : path_(path) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 4), 0);
    serving_ = std::thread([this] { serve(); });
  }
  ~FakeMonitor() {
    stop_ = true;
    serving_.join();
    ::close(listener_);
  }
  std::vector<std::string> commands() {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd in{listener_, POLLIN, 0};
      if (::poll(&in, 1, 20) <= 0) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const std::string greeting = "QEMU monitor - type 'help' for more information\r\n(qemu) ";
      EXPECT_GT(::write(client, greeting.data(), greeting.size()), 0);
      std::string line;
      char c = 0;
      while (::read(client, &c, 1) == 1 && c != '\n') line += c;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(line);
      }
      const std::string answer = line + "\r\n(qemu) ";
      EXPECT_GT(::write(client, answer.data(), answer.size()), 0);
      ::close(client);
    }
  }

  std::string path_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> commands_;
  std::thread serving_;
};

TEST_F(N7simTest, ABreakGoesToTheMonitorBeforeTheFirstReplyPastItsTime) {
  FakeMonitor monitor(dir.file("monitor.sock"));
  auto sim = start(
      {"--instant", "--break-at", "0.3", "--break-monitor", dir.file("monitor.sock") + ":line"});
  PortClient port(sim->port(), 19200);
  EXPECT_EQ(port.exchange("$002"), "!00000600\r");
  EXPECT_EQ(port.exchange("$002"), "!00000600\r");
  std::this_thread::sleep_for(milliseconds(400));
  EXPECT_EQ(port.exchange("#00"), ">+01.234\r");
  EXPECT_EQ(port.exchange("$002"), "!00000600\r");  // one break for one --break-at

  EXPECT_EQ(monitor.commands(), std::vector<std::string>{"chardev-send-break line"});
  // The break follows the first command logged 0.3 s or more after the first (on a slow
  // machine that may be the second "$002" already), and comes before its reply went out.
  const std::vector<std::string> lines = readLines(logPath);
  ASSERT_EQ(lines.size(), 5u);
  const auto seconds = [&](std::size_t i) { return std::stod(lines[i]); };
  std::size_t due = 1;
  while (due < lines.size() && seconds(due) - seconds(0) < 0.3) ++due;
  ASSERT_LT(due, 3u) << "the #00 after the pause is past the time";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool isBreak = lines[i].substr(lines[i].find('\t') + 1) == "19200\tBREAK";
    EXPECT_EQ(isBreak, i == due + 1) << i << ": " << lines[i];
  }
}

TEST_F(N7simTest, TheAdapterIsPulledThroughTheMonitorOnceBeforeTheFirstReplyPastItsTime) {
  FakeMonitor monitor(dir.file("monitor.sock"));
  auto sim = start({"--instant", "--unplug-at", "0.3", "--unplug-monitor",
                    dir.file("monitor.sock") + ":adapter"});
  PortClient port(sim->port(), 19200);
  EXPECT_EQ(port.exchange("$002"), "!00000600\r");
  std::this_thread::sleep_for(milliseconds(400));
  EXPECT_EQ(port.exchange("#00"), ">+01.234\r");
  EXPECT_EQ(port.exchange("$002"), "!00000600\r");
  EXPECT_EQ(monitor.commands(), std::vector<std::string>{"device_del adapter"});
  const std::vector<std::string> lines = readLines(logPath);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2].substr(lines[2].find('\t') + 1), "19200\tUNPLUG") << lines[2];
}

// Each exchange of "$002" takes 5 command and 10 reply characters of 10 bit times, and no
// exchange ends sooner than that after its command was sent: the line time counts from the
// command's arrival, however soon after the last reply it came. A loaded machine, and the
// pseudo-terminal's own delivery, only add to it; how close the emulation comes to the line
// time is measured by bench/run.sh.
TEST_F(N7simTest, LineEmulationTakesTheLineTimeOfEveryCharacter) {
  struct Case {
    unsigned baud;
    int count;
  };
  for (const Case c : {Case{2400, 20}, Case{19200, 100}}) {
    SCOPED_TRACE(c.baud);
    auto sim = start({});
    PortClient port(sim->port(), c.baud);
    const double period = 15 * 10.0 / c.baud;
    const auto ends = timeExchanges(port, "$002", c.count);
    ASSERT_EQ(ends.size(), static_cast<std::size_t>(c.count));
    for (std::size_t i = 0; i < ends.size(); ++i)
      ASSERT_GE(ends[i] - (i == 0 ? 0.0 : ends[i - 1]), period) << "exchange " << i;
    std::cout << c.baud << " baud: median exchange " << medianPeriod(ends) * 1000 << " ms, line "
              << period * 1000 << " ms\n";
  }
}

// A reply that goes out late (here the simulator is stopped while it is due) does not let the
// next exchange make up for it: that command starts on the line no sooner than it arrived, so
// the exchange still takes the line time of its 15 characters. The simulator's lateness is
// its own: the log has a line for the late reply, and the summary at its end counts it.
TEST_F(N7simTest, AReplyWrittenLateDoesNotShortenTheNextExchangeAndIsCounted) {
  const double lineTime = 15 * 10.0 / 1200;  // 125 ms
  auto sim = start({});
  PortClient port(sim->port(), 1200);
  ASSERT_EQ(port.exchange("$002"), "!00000600\r");
  port.send("$002");
  // Stopped once it has taken the command, until well past the reply's due time.
  std::this_thread::sleep_for(milliseconds(40));
  sim->process().kill(SIGSTOP);
  std::this_thread::sleep_for(milliseconds(140));
  sim->process().kill(SIGCONT);
  ASSERT_EQ(port.readReply(), "!00000600\r");
  const auto lateReplyRead = SteadyClock::now();
  ASSERT_EQ(port.exchange("$002"), "!00000600\r");
  const double next = duration<double>(SteadyClock::now() - lateReplyRead).count();
  EXPECT_GE(next, lineTime) << "the exchange after the late reply took " << next * 1000
                            << " ms, the line takes " << lineTime * 1000 << " ms";

  const std::vector<std::string> lines = readLines(logPath);
  ASSERT_GE(lines.size(), 4u);
  // The second reply was due 125 ms after its command and went out about 180 ms after it.
  std::vector<double> late;
  for (const std::string& line : lines) {
    const std::size_t at = line.find("\tLATE ");
    if (at != std::string::npos) late.push_back(std::stod(line.substr(at + 6)));
  }
  ASSERT_FALSE(late.empty()) << "no late reply in the log";
  EXPECT_GT(*std::max_element(late.begin(), late.end()), 20.0);
  sim->process().kill(SIGTERM);
  ASSERT_TRUE(sim->process().waitExit(Seconds(3)));
  const std::string& summary = sim->process().errors();
  EXPECT_NE(summary.find("n7sim: 3 replies, late by "), std::string::npos) << summary;
  EXPECT_NE(summary.find("; " + std::to_string(late.size()) + " later than 0.1 ms"),
            std::string::npos)
      << summary;
}

// At 300 baud twenty exchanges of "$002" take ten seconds on the line; with --instant they
// take a small part of that, however loaded the machine. The turnaround is waited for before
// every reply.
TEST_F(N7simTest, InstantIsFarFasterThanTheLineAndTurnaroundStillCounts) {
  const double lineTime = 20 * 15 * 10.0 / 300;
  {
    auto sim = start({"--instant"});
    PortClient port(sim->port(), 300);
    const auto ends = timeExchanges(port, "$002", 20);
    ASSERT_EQ(ends.size(), 20u);
    EXPECT_LT(ends.back(), lineTime / 2);
  }
  {
    auto sim = start({"--instant", "--turnaround", "12.5"});
    PortClient port(sim->port(), 2400);
    const auto ends = timeExchanges(port, "$002", 20);
    ASSERT_EQ(ends.size(), 20u);
    for (std::size_t i = 0; i < ends.size(); ++i)
      ASSERT_GE(ends[i], static_cast<double>(i + 1) * 0.0125 * 0.999) << "exchange " << i;
  }
}

// Think times below turnaround - jitter never happen, so no exchange can be quicker than that
// (plus the reply's own line time when the line is emulated); scheduling delays only add.
TEST_F(N7simTest, JitteredThinkTimeNeverFallsBelowTheTurnaroundLessTheJitter) {
  struct Case {
    std::vector<std::string> args;
    double shortest;  // seconds
  };
  const Case cases[] = {
      {{"--instant", "--turnaround", "6", "--jitter", "4", "--seed", "7"}, 0.002},
      {{"--turnaround=3.5", "--jitter=1.5"}, 0.002 + 10 * 10.0 / 19200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto sim = start(c.args);
    PortClient port(sim->port(), 19200);
    std::vector<double> ends = timeExchanges(port, "$002", 30);
    ASSERT_EQ(ends.size(), 30u);
    ends.insert(ends.begin(), 0.0);
    for (std::size_t i = 1; i < ends.size(); ++i)
      EXPECT_GE(ends[i] - ends[i - 1], c.shortest) << "exchange " << i;
  }
}

TEST_F(N7simTest, LinkIsReplacedAndRemovedOnStop) {
  const std::string link = dir.file("com2");
  ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    Simulator sim({"--link", link});
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), sim.port());
    {
      PortClient port(link, 9600);
      EXPECT_EQ(port.exchange("$000"), "!00\r");
    }
    const auto status = sim.process().stop(sig);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code(), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
  }
  // Anything but a link is left alone.
  std::ofstream(link) << "keep";
  ChildProcess refused(simulatorPath(), {"--link", link});
  const auto status = refused.waitExit(Seconds(3));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code(), 1);
  EXPECT_EQ(readLines(link), std::vector<std::string>{"keep"});
}

TEST(N7simOptionsTest, HelpVersionAndUsageErrors) {
  {
    ChildProcess help(simulatorPath(), {"--help"});
    const auto status = help.waitExit(Seconds(3));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code(), 0);
    const std::string& text = help.output();
    for (const char* option :
         {"--link", "--type", "--instant", "--turnaround", "--jitter", "--seed", "--log",
          "--refuse-config", "--refuse-format", "--silent-after", "--hangup-after", "--crlf",
          "--comma", "--noise", "--break-at", "--break-monitor", "--unplug-at", "--unplug-monitor",
          "--version"})
      EXPECT_NE(text.find(option), std::string::npos) << option;
  }
  {
    ChildProcess version(simulatorPath(), {"--instant", "--version"});
    const auto status = version.waitExit(Seconds(3));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code(), 0);
    EXPECT_EQ(version.output(), "n7sim " CADENCE_VERSION "\n");
  }
  const std::vector<std::vector<std::string>> bad = {
      {"--type", "14"},
      {"--type"},
      {"--bogus"},
      {"--turnaround", "fast"},
      {"--turnaround", "-1"},
      {"--silent-after", "x"},
      {"--hangup-after", "0"},
      {"--refuse-format", "1"},
      {"--crlf=yes"},
      {"--jitter"},
      {"--jitter", "-2"},
      {"--jitter", "60001"},
      {"--jitter", "1e3"},
      {"--seed", "x"},
      {"--seed", "-1"},
      {"--seed", "12345678901234567890"},
      {"--version=2"},
      {"--break-at", "2"},  // a pseudo-terminal carries no break: it needs the monitor
      {"--break-at", "soon", "--break-monitor", "mon.sock:line"},
      {"--break-monitor", "mon.sock"},
      {"--break-monitor", "mon.sock:"},
      {"--break-monitor", ":line"},
      {"--unplug-at", "2"},
      {"--unplug-at", "later", "--unplug-monitor", "mon.sock:adapter"},
      {"--unplug-monitor", "mon.sock"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(::testing::PrintToString(args));
    ChildProcess run(simulatorPath(), args);
    const auto status = run.waitExit(Seconds(3));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code(), 2);
    const std::string& err = run.errors();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(run.output(), "");
  }
}

}  // namespace
}  // namespace cadence::testing
