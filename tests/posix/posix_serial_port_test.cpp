#include "posix/posix_serial_port.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "console/key_events.h"
#include "platform/errors.h"
#include "platform/line_settings.h"
#include "posix/posix_line_termios.h"
#include "posix/posix_terminal.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace cadence {
namespace {

using testing::PtyPair;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The port over a pseudo-terminal, with a terminal whose stdin and stdout are pipes
// (no keyboard), as when the program runs from a script.
struct PosixSerialTest : ::testing::Test, testing::ScriptPipes {
  LineSettings settings(unsigned baud = 9600) const {
    LineSettings s;
    s.device = line.path();
    s.baud = baud;
    s.rtsOn = false;
    return s;
  }

  int exclusiveFlag() const {
    int flag = -1;
    ::ioctl(line.slave(), TIOCGEXCL, &flag);
    return flag;
  }

  PtyPair line;
  KeyEvents keys;
  PosixTerminal terminal{keys, input[0], output[1]};
  PosixSerialPort port{terminal};
};

struct LineCase {
  unsigned baud;
  Parity parity;
  int dataBits;
  int stopBits;
  speed_t speed;
  tcflag_t frame;  // CSIZE, PARENB, PARODD and CSTOPB
};

const LineCase kLines[] = {
    {9600, Parity::None, 8, 1, B9600, CS8},
    {19200, Parity::Even, 7, 2, B19200, CS7 | PARENB | CSTOPB},
    {300, Parity::Odd, 8, 1, B300, CS8 | PARENB | PARODD},
};

LineSettings withFrame(LineSettings s, const LineCase& c) {
  s.baud = c.baud;
  s.parity = c.parity;
  s.dataBits = c.dataBits;
  s.stopBits = c.stopBits;
  return s;
}

void expectRawWithoutFlowControl(const termios& mode, speed_t speed) {
  EXPECT_EQ(::cfgetospeed(&mode), speed);
  EXPECT_EQ(::cfgetispeed(&mode), speed);
  EXPECT_EQ(mode.c_cflag & (CLOCAL | CREAD | HUPCL), CLOCAL | CREAD | HUPCL);
  EXPECT_EQ(mode.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(mode.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | ISTRIP), 0u);
  // Receive errors marked in the data: breaks and bad bytes neither ignored nor a signal.
  EXPECT_EQ(mode.c_iflag & (INPCK | PARMRK), INPCK | PARMRK);
  EXPECT_EQ(mode.c_iflag & (IGNBRK | BRKINT | IGNPAR), 0u);
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(mode.c_oflag & OPOST, 0u);
  EXPECT_EQ(mode.c_cc[VMIN], 0);
  EXPECT_EQ(mode.c_cc[VTIME], 0);
}

class PosixSerialSettings : public PosixSerialTest,
                            public ::testing::WithParamInterface<LineCase> {};

TEST_P(PosixSerialSettings, StoresTheFrameIntoTheMode) {
  const LineCase& c = GetParam();
  termios mode{};
  mode.c_cflag = CRTSCTS | CS5;
  mode.c_iflag = IXON | IXOFF | ICRNL | IGNBRK | BRKINT | IGNPAR;
  mode.c_lflag = ICANON | ECHO;
  ASSERT_TRUE(storeLineSettings(withFrame(settings(), c), mode));
  EXPECT_EQ(mode.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), c.frame);
  expectRawWithoutFlowControl(mode, c.speed);
}

TEST_P(PosixSerialSettings, OpensTheDeviceRawAtTheRate) {
  // A pseudo-terminal keeps 8 bits without parity whatever it is told, so only the
  // rate and the raw mode can be seen on the device.
  port.open(withFrame(settings(), GetParam()));
  ASSERT_TRUE(port.isOpen());
  termios mode;
  ASSERT_EQ(::tcgetattr(line.slave(), &mode), 0);
  expectRawWithoutFlowControl(mode, GetParam().speed);
}

INSTANTIATE_TEST_SUITE_P(Lines, PosixSerialSettings, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineCase>& param) {
                           const LineCase& c = param.param;
                           const char parity = c.parity == Parity::None   ? 'N'
                                               : c.parity == Parity::Even ? 'E'
                                                                          : 'O';
                           return std::to_string(c.baud) + "_" + std::to_string(c.dataBits) +
                                  parity + std::to_string(c.stopBits);
                         });

TEST(PosixLineTermios, ARateWithoutASpeedIsRefused) {
  LineSettings s;
  s.baud = 12345;
  termios mode{};
  EXPECT_FALSE(storeLineSettings(s, mode));
}

TEST_F(PosixSerialTest, CarriesBytesBothWays) {
  port.open(settings());
  port.write("$00M\r");
  EXPECT_EQ(line.receive(5), "$00M\r");

  line.send("!00\r");
  ASSERT_EQ(port.wait(2.0).wake, SerialPort::Wake::Input);
  std::string got;
  char buffer[64];
  const auto start = Clock::now();
  while (got.size() < 4 && secondsSince(start) < 2.0) {
    got.append(buffer, port.read(buffer, sizeof buffer));
    if (got.size() < 4) port.wait(0.1);
  }
  EXPECT_EQ(got, "!00\r");
  // Nothing more waits: a read gives 0 bytes and is no hang-up.
  EXPECT_EQ(port.read(buffer, sizeof buffer), 0u);
}

// The line discipline marks receive errors in the data, so a received 0xFF comes doubled
// (a pseudo-terminal carries no break or bad byte to mark; the test bed shows those).
TEST_F(PosixSerialTest, AReceived0xFFComesDoubledAsTheErrorMarkingHasIt) {
  port.open(settings());
  line.send(
      "!0\xFF"
      "1\r");
  std::string got;
  char buffer[64];
  const auto start = Clock::now();
  while (got.size() < 6 && secondsSince(start) < 2.0) {
    if (port.wait(0.1).wake == SerialPort::Wake::Input)
      got.append(buffer, port.read(buffer, sizeof buffer));
  }
  EXPECT_EQ(got,
            "!0\xFF\xFF"
            "1\r");
}

TEST_F(PosixSerialTest, WriteWaitReadSendsThenReadsWhatCame) {
  port.open(settings());
  line.send("!00\r");
  char buffer[64];
  const SerialPort::Received received = port.writeWaitRead("$002\r", buffer, sizeof buffer);
  EXPECT_EQ(line.receive(5), "$002\r");
  ASSERT_EQ(received.wake, SerialPort::Wake::Input);
  // The reply may come in pieces on a pseudo-terminal; what came is its start.
  EXPECT_EQ(std::string(buffer, received.got), std::string("!00\r").substr(0, received.got));
  EXPECT_GT(received.got, 0u);
  port.close();
  EXPECT_THROW(port.writeWaitRead("$002\r", buffer, sizeof buffer), FatalError);
}

TEST_F(PosixSerialTest, InputFromBeforeTheOpenIsDiscarded) {
  line.send("stale");
  ::usleep(20000);
  port.open(settings());
  EXPECT_EQ(port.wait(0.05).wake, SerialPort::Wake::Timeout);
}

// Upper bounds on the real clock here only tell "at once" from a wait that never ends or
// runs a long timeout; they lie far beyond any delay a loaded machine gives a process.
constexpr double kAtOnce = 5.0;

TEST_F(PosixSerialTest, WaitTimesOutWhenNothingComes) {
  port.open(settings());
  auto start = Clock::now();
  EXPECT_EQ(port.wait(0).wake, SerialPort::Wake::Timeout);
  EXPECT_LT(secondsSince(start), kAtOnce);
  start = Clock::now();
  EXPECT_EQ(port.wait(0.1).wake, SerialPort::Wake::Timeout);
  EXPECT_GE(secondsSince(start), 0.09);
}

TEST_F(PosixSerialTest, ASecondOpenOfAHeldPortIsBusyAtOnce) {
  port.open(settings());
  EXPECT_EQ(exclusiveFlag(), 1);
  PosixSerialPort other(terminal);
  const auto start = Clock::now();
  try {
    other.open(settings());
    FAIL() << "the second open succeeded";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "Serial port busy (held by another program)");
    EXPECT_EQ(e.place(), line.path());
  }
  EXPECT_LT(secondsSince(start), kAtOnce);
  EXPECT_FALSE(other.isOpen());
  EXPECT_TRUE(port.isOpen());
}

TEST_F(PosixSerialTest, CloseClearsTheExclusiveFlagSoTheNextOpenWorks) {
  for (int round = 0; round < 2; ++round) {
    port.open(settings());
    EXPECT_EQ(exclusiveFlag(), 1);
    port.close();
    EXPECT_FALSE(port.isOpen());
    // The flag lives on the device, which the test's own descriptor keeps open.
    EXPECT_EQ(exclusiveFlag(), 0);
  }
  port.close();  // closing a closed port does nothing
}

// The last step of an open, building the wait set, fails when no descriptor is left for
// it: the exclusive flag set before must come off again. In a child process, so the
// limit stays there.
TEST_F(PosixSerialTest, AnOpenThatFailsAtItsLastStepClearsTheExclusiveFlag) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit before{};
    ::getrlimit(RLIMIT_NOFILE, &before);
    // Room for the device's descriptor, none for the wait set.
    rlimit one = before;
    one.rlim_cur = static_cast<rlim_t>(lowestFree + 1);
    if (::setrlimit(RLIMIT_NOFILE, &one) != 0) ::_exit(10);
    int status = 0;
    try {
      port.open(settings());
      ::setrlimit(RLIMIT_NOFILE, &before);
      status = 11;
    } catch (const FatalError& e) {
      ::setrlimit(RLIMIT_NOFILE, &before);  // the sanitizers need descriptors too
      if (std::string(e.what()) != "Device I/O error") status = 12;
    }
    if (status == 0 && port.isOpen()) status = 13;
    if (status == 0 && exclusiveFlag() != 0) status = 14;
    ::_exit(status);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 11: it opened; 12: another failure; 13: left open; 14: the flag was left on.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(exclusiveFlag(), 0);
}

TEST_F(PosixSerialTest, AHungUpLineIsADeviceError) {
  port.open(settings());
  line.closeMaster();
  EXPECT_EQ(port.wait(1.0).wake, SerialPort::Wake::Input);
  char buffer[16];
  try {
    port.read(buffer, sizeof buffer);
    FAIL() << "read after hang-up returned";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "Device I/O error (line hung up)");
    EXPECT_EQ(e.place(), line.path());
  }
  EXPECT_THROW(port.write("x\r"), FatalError);
  const auto start = Clock::now();
  port.close();
  EXPECT_LT(secondsSince(start), kAtOnce);
}

struct OpenFailure {
  const char* name;
  const char* device;
  const char* message;
};

class PosixSerialOpenFailure : public PosixSerialTest,
                               public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(PosixSerialOpenFailure, NamesTheDevice) {
  LineSettings s = settings();
  s.device = GetParam().device;
  try {
    port.open(s);
    FAIL() << "opened " << s.device;
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), GetParam().message);
    EXPECT_EQ(e.place(), s.device);
  }
  EXPECT_FALSE(port.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Devices, PosixSerialOpenFailure,
                         ::testing::Values(OpenFailure{"missing", "/dev/no-such-port",
                                                       "Device unavailable"},
                                           OpenFailure{"not_a_tty", "/dev/null",
                                                       "Device unavailable (not a serial port)"}),
                         [](const ::testing::TestParamInfo<OpenFailure>& param) {
                           return std::string(param.param.name);
                         });

TEST(PosixSerialKeyboard, AKeyEndsTheWaitAndIsLatched) {
  PtyPair line;
  PtyPair keyboard;
  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  KeyEvents keys;
  bool cancelled = false;
  keys.arm(FunctionKey::F10, [&] { cancelled = true; });
  {
    PosixTerminal terminal(keys, keyboard.slave(), output[1]);
    terminal.clearText();  // the program's screen: the keyboard is the program's from now on
    PosixSerialPort port(terminal);
    LineSettings s;
    s.device = line.path();
    s.baud = 9600;
    port.open(s);
    ASSERT_EQ(terminal.keyboardFd(), keyboard.slave());

    keyboard.send("\x1b[21~");
    const SerialPort::Woken woken = port.wait(-1);
    EXPECT_EQ(woken.wake, SerialPort::Wake::Key);
    // It watched the keyboard and read the key: the next key check need not poll again.
    EXPECT_TRUE(woken.keysWatched);
    EXPECT_TRUE(keys.due());
    keys.service();
    EXPECT_TRUE(cancelled);

    // The same in the wait of an exchange, after its command went out.
    cancelled = false;
    keyboard.send("\x1b[21~");
    char buffer[16];
    const SerialPort::Received received = port.writeWaitRead("$002\r", buffer, sizeof buffer);
    EXPECT_EQ(received.wake, SerialPort::Wake::Key);
    EXPECT_TRUE(received.keysWatched);
    EXPECT_EQ(received.got, 0u);
    EXPECT_EQ(line.receive(5), "$002\r");
    keys.service();
    EXPECT_TRUE(cancelled);
  }
  ::close(output[0]);
  ::close(output[1]);
}

TEST(PosixSerialKeyboard, AKeyThatComesWithInputIsLatchedByTheWait) {
  // A module that always answers at once keeps the port ready at every wait: a key that
  // arrives beside a reply must still be read, to be acted on before the next command.
  PtyPair line;
  PtyPair keyboard;
  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  KeyEvents keys;
  keys.arm(FunctionKey::F10, [] {});
  {
    PosixTerminal terminal(keys, keyboard.slave(), output[1]);
    terminal.clearText();  // the program's screen: the keyboard is the program's from now on
    PosixSerialPort port(terminal);
    LineSettings s;
    s.device = line.path();
    s.baud = 9600;
    port.open(s);
    line.send("!00\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the reply lands first
    keyboard.send("\x1b[21~");
    pollfd typed{keyboard.slave(), POLLIN, 0};
    ASSERT_EQ(::poll(&typed, 1, 5000), 1);
    // The key is there before the wait begins: whatever the wait reports (the port comes
    // first when the reply is there too), the key has been read and latched.
    EXPECT_NE(port.wait(1).wake, SerialPort::Wake::Timeout);
    EXPECT_TRUE(keys.due());
  }
  ::close(output[0]);
  ::close(output[1]);
}

TEST_F(PosixSerialTest, OnlyATerminalDeviceServesAsThePort) {
  testing::TempDir dir;
  testing::writeFile(dir / "regular", "x");
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::string device;
    std::string problem;
  };
  const Case cases[] = {
      {line.path(), ""},
      {"/dev/null", "Not a terminal device"},
      {dir / "regular", "Not a terminal device"},
      {dir / "folder", "Is a directory, not a terminal device"},
      {dir / "missing", "Device unavailable"},
  };
  for (const Case& c : cases) EXPECT_EQ(terminalDeviceProblem(c.device), c.problem) << c.device;
  // A port held exclusively by a run is a terminal device all the same.
  port.open(settings());
  EXPECT_EQ(terminalDeviceProblem(line.path()), "");
  try {
    port.claim(dir / "folder");
    ADD_FAILURE() << "no failure";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "Is a directory, not a terminal device");
    EXPECT_EQ(e.place(), dir / "folder");
  }
}

}  // namespace
}  // namespace cadence

namespace cadence {
namespace {

using testing::PtyPair;

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string busyOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& e) {
    return e.what();
  }
  return "no failure";
}

// The claim of a run, with its lock files in a folder of the test's own.
struct PortClaimTest : ::testing::Test, testing::ScriptPipes {
  LineSettings settings(const std::string& device) const {
    LineSettings s;
    s.device = device;
    s.baud = 9600;
    return s;
  }
  std::string lockFile(const PtyPair& pty) const {
    return locks / PortLock::fileName(std::filesystem::canonical(pty.path()).string());
  }

  testing::TempDir locks;
  PtyPair line;
  KeyEvents keys;
  PosixTerminal terminal{keys, input[0], output[1]};
  PosixSerialPort port{terminal, {locks.path().string()}};
  PosixSerialPort peer{terminal, {locks.path().string()}};
};

TEST_F(PortClaimTest, TheLockFileNamesTheDeviceByItsPathBelowDev) {
  EXPECT_EQ(PortLock::fileName("/dev/ttyFIXTURE9"), "LCK..ttyFIXTURE9");
  EXPECT_EQ(PortLock::fileName("/dev/pts/3"), "LCK..pts_3");
  EXPECT_EQ(PortLock::fileName("/tmp/bench/port"), "LCK.._tmp_bench_port");
}

// The port is held from the claim to the release, across every close and reopen: a second
// run is told at once, before it opens anything, and the lock file holds the holder's
// process id in the form serial programs agree on.
TEST_F(PortClaimTest, AClaimHoldsThePortBetweenTheOpensUntilItsRelease) {
  port.claim(line.path());
  EXPECT_EQ(port.lockFile(), lockFile(line));
  char expected[16];
  std::snprintf(expected, sizeof expected, "%10d\n", static_cast<int>(::getpid()));
  EXPECT_EQ(fileText(lockFile(line)), expected);
  for (int round = 0; round < 3; ++round) {
    port.open(settings(line.path()));
    port.close();
    const std::string busy = busyOf([&] { peer.claim(line.path()); });
    EXPECT_TRUE(busy.starts_with("Serial port busy (held by ")) << busy;
    EXPECT_NE(busy.find("process " + std::to_string(::getpid())), std::string::npos) << busy;
    EXPECT_FALSE(peer.isOpen());
  }
  port.release();
  EXPECT_FALSE(std::filesystem::exists(lockFile(line)));
  EXPECT_EQ(busyOf([&] { peer.claim(line.path()); }), "no failure");
  EXPECT_EQ(busyOf([&] { port.claim(line.path()); }).substr(0, 16), "Serial port busy");
}

TEST_F(PortClaimTest, AProgramThatHoldsTheDeviceItselfMakesTheClaimBusy) {
  {
    UniqueFd holder(::open(line.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(busyOf([&] { port.claim(line.path()); }),
              "Serial port busy (held by another program)");
    // Nothing is left held by a claim that failed.
    EXPECT_FALSE(std::filesystem::exists(lockFile(line)));
  }
  EXPECT_EQ(busyOf([&] { port.claim(line.path()); }), "no failure");
}

TEST_F(PortClaimTest, AStaleLockFileIsTakenOverAndALiveHoldersIsNot) {
  // A holder that has gone: a child that ended.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(gone));
  testing::writeFile(lockFile(line), text);
  EXPECT_EQ(busyOf([&] { port.claim(line.path()); }), "no failure");
  port.release();
  // A live holder of the same convention, without a flock (minicom, cu).
  const pid_t live = ::fork();
  if (live == 0) {
    ::pause();
    ::_exit(0);
  }
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(live));
  testing::writeFile(lockFile(line), text);
  const std::string busy = busyOf([&] { port.claim(line.path()); });
  ::kill(live, SIGKILL);
  ::waitpid(live, nullptr, 0);
  EXPECT_EQ(busy, "Serial port busy (held by cadence_tests, process " + std::to_string(live) + ")");
  EXPECT_EQ(fileText(lockFile(line)), text);  // left as it was
}

TEST_F(PortClaimTest, ALockDirectoryThatCannotBeUsedFallsBackToTheNext) {
  testing::TempDir fallback;
  testing::writeFile(locks / "not-a-directory", "x");
  PosixSerialPort first{terminal, {locks / "missing", locks / "not-a-directory", fallback.path()}};
  PosixSerialPort second{terminal, {locks / "missing", locks / "not-a-directory", fallback.path()}};
  first.claim(line.path());
  EXPECT_EQ(first.lockFile(),
            fallback / PortLock::fileName(std::filesystem::canonical(line.path())));
  EXPECT_EQ(busyOf([&] { second.claim(line.path()); }).substr(0, 16), "Serial port busy");
}

// An ordinary user, for the cases where what a run may write or read matters: the tests
// run as root. The user needs no entry of its own; "nobody" is the usual one.
constexpr uid_t kOrdinaryUser = 65534;

// A process that runs until the test ends: the live holder of a lock file.
struct LiveProcess {
  LiveProcess() : pid(::fork()) {
    if (pid == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  ~LiveProcess() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  LiveProcess(const LiveProcess&) = delete;
  LiveProcess& operator=(const LiveProcess&) = delete;
  pid_t pid;
};

// What `action` returns when run by the ordinary user, in a child process of its own.
std::string asOrdinaryUser(const std::function<std::string()>& action) {
  int pipe[2];
  if (::pipe(pipe) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    std::string result = "could not become the ordinary user";
    if (::setgroups(0, nullptr) == 0 && ::setgid(kOrdinaryUser) == 0 &&
        ::setuid(kOrdinaryUser) == 0)
      result = action();
    [[maybe_unused]] const ssize_t n = ::write(pipe[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string result;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
    result.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe[0]);
  ::waitpid(child, nullptr, 0);
  return result;
}

// Lock folders as a machine has them: `first` stands for /run/lock (for some users not
// writable), `second` for /tmp, which anyone can write; the pseudo-terminal is handed to the
// ordinary user, as a serial device is to the members of its group.
struct LockFoldersTest : PortClaimTest {
  LockFoldersTest() {
    std::filesystem::permissions(locks.path(), std::filesystem::perms(0755));
    std::filesystem::create_directory(first);
    std::filesystem::create_directory(second);
    std::filesystem::permissions(second, std::filesystem::perms(01777));
    firstOpen(true);
    [[maybe_unused]] const int owned = ::chown(line.path().c_str(), kOrdinaryUser, kOrdinaryUser);
  }
  /// Whether anyone may write the first folder (a sticky 1777 one) or only root.
  void firstOpen(bool open) {
    std::filesystem::permissions(first, std::filesystem::perms(open ? 01777 : 0755));
  }
  std::string name() const {
    return PortLock::fileName(std::filesystem::canonical(line.path()).string());
  }
  std::string in(const std::string& folder) const { return folder + "/" + name(); }
  /// A lock file of root's in `folder` naming `pid`, with `mode`.
  void lockFileOf(pid_t pid, const std::string& folder, mode_t mode) const {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
    testing::writeFile(in(folder), text);
    ::chmod(in(folder).c_str(), mode);
  }
  /// A claim of the port by a run whose lock folders are the two; what it says.
  std::string claim() const {
    PosixSerialPort run{const_cast<PosixTerminal&>(terminal), {first, second}};
    std::string said = busyOf([&] { run.claim(line.path()); });
    if (said == "no failure") said += ", lock file " + run.lockFile();
    return said;
  }
  bool placed(const std::string& folder) const {
    struct stat info;
    return ::lstat(in(folder).c_str(), &info) == 0;
  }

  std::string first = locks / "run-lock";
  std::string second = locks / "tmp";
};

// A lock in a folder the user cannot write is read all the same: its live holder keeps the
// port, and the run places nothing in the folder it could write.
TEST_F(LockFoldersTest, ALiveHolderInAFolderTheUserCannotWriteKeepsThePort) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as an ordinary user";
  LiveProcess holder;
  firstOpen(false);
  lockFileOf(holder.pid, first, 0644);
  EXPECT_EQ(asOrdinaryUser([&] { return claim(); }),
            "Serial port busy (held by cadence_tests, process " + std::to_string(holder.pid) + ")");
  EXPECT_FALSE(placed(second));
  // With nothing held the same user places its lock in the folder it can write.
  ::unlink(in(first).c_str());
  EXPECT_EQ(asOrdinaryUser([&] { return claim(); }), "no failure, lock file " + in(second));
}

// A lock file the user cannot read (another user's, mode 0600) keeps the port too: nobody
// can tell that its holder is gone.
TEST_F(LockFoldersTest, AnUnreadableLockOfAnotherUserKeepsThePort) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as an ordinary user";
  LiveProcess holder;
  lockFileOf(holder.pid, first, 0600);
  EXPECT_EQ(asOrdinaryUser([&] { return claim(); }), "Serial port busy (held by another user)");
  EXPECT_FALSE(placed(second));
}

// A run that can write the first folder still reads the others: a run of another user that
// holds its lock in the second keeps the port.
TEST_F(LockFoldersTest, AHolderInALaterFolderKeepsThePortFromARunThatCanWriteTheFirst) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as an ordinary user";
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  firstOpen(false);
  const pid_t other = ::fork();
  if (other == 0) {
    // The ordinary user's run: its lock goes to the second folder, held until told.
    std::string said = asOrdinaryUser([&] {
      PosixSerialPort run{terminal, {first, second}};
      std::string result = busyOf([&] { run.claim(line.path()); });
      [[maybe_unused]] ssize_t n = ::write(ready[1], "x", 1);
      char go;
      n = ::read(done[0], &go, 1);
      return result;
    });
    ::_exit(said == "no failure" ? 0 : 1);
  }
  char got = 0;
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  ASSERT_TRUE(placed(second));
  firstOpen(true);
  const std::string said = claim();
  [[maybe_unused]] const ssize_t n = ::write(done[1], "x", 1);
  int status = 0;
  ::waitpid(other, &status, 0);
  for (const int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other run did not claim";
  EXPECT_TRUE(said.starts_with("Serial port busy (held by cadence_tests, process ")) << said;
  EXPECT_FALSE(placed(first));
}

// Something other than a lock file at the lock path (anyone can make one in a folder open
// to all) keeps the port and is named; a link is never followed, so what it points at stays
// as it was; no run falls back to another folder past it.
TEST_F(LockFoldersTest, SomethingThatIsNoLockFileAtTheLockPathKeepsThePortAndIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as an ordinary user";
  const std::string target = locks / "target";
  testing::writeFile(target, "kept");
  struct Case {
    const char* kind;
    std::function<int(const std::string&)> make;
  };
  const Case cases[] = {
      {"a directory", [](const std::string& at) { return ::mkdir(at.c_str(), 0755); }},
      {"a FIFO", [](const std::string& at) { return ::mkfifo(at.c_str(), 0666); }},
      {"a symbolic link",
       [&](const std::string& at) { return ::symlink(target.c_str(), at.c_str()); }},
      {"a symbolic link",
       [&](const std::string& at) { return ::symlink((locks / "nowhere").c_str(), at.c_str()); }},
  };
  for (const Case& c : cases) {
    for (const bool ordinary : {true, false}) {
      SCOPED_TRACE(std::string(c.kind) + (ordinary ? ", an ordinary user" : ", root"));
      ASSERT_EQ(c.make(in(first)), 0);
      const std::string said = ordinary ? asOrdinaryUser([&] { return claim(); }) : claim();
      EXPECT_EQ(said, "Serial port busy (" + in(first) + " is " + c.kind + ", not a lock file)");
      EXPECT_FALSE(placed(second));
      EXPECT_EQ(fileText(target), "kept");
      EXPECT_FALSE(std::filesystem::exists(locks / "nowhere"));
      std::filesystem::remove(in(first));
    }
  }
}

// The device is resolved once: a link re-pointed in the middle of a run does not move it to
// another device.
TEST_F(PortClaimTest, ALinkRepointedAfterTheClaimStillOpensTheClaimedDevice) {
  PtyPair other;
  const std::string link = locks / "com2";
  ASSERT_EQ(::symlink(line.path().c_str(), link.c_str()), 0);
  port.claim(link);
  ASSERT_EQ(::unlink(link.c_str()), 0);
  ASSERT_EQ(::symlink(other.path().c_str(), link.c_str()), 0);
  port.open(settings(link));
  port.write("ping\r");
  EXPECT_EQ(line.receive(5, 1.0), "ping\r");
  EXPECT_EQ(other.receive(1, 0.1), "");
  EXPECT_EQ(port.adapterFacts().device, link);
  EXPECT_EQ(port.adapterFacts().realPath, std::filesystem::canonical(line.path()).string());
}

// The claimed path names another device by now (a node made anew): the open fails, and the
// run ends through the fatal report. A pseudo-terminal's slave opens only through its own
// node, so the port is /dev/tty's device number, the controlling terminal of a child that
// has the test's pseudo-terminal as its own; the node then names /dev/null's.
TEST_F(PortClaimTest, ADeviceThatChangedUnderTheRunFailsToOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make device nodes";
  struct stat terminalDevice, otherDevice;
  ASSERT_EQ(::stat("/dev/tty", &terminalDevice), 0);
  ASSERT_EQ(::stat("/dev/null", &otherDevice), 0);
  const std::string node = locks / "port";
  if (::mknod(node.c_str(), S_IFCHR | 0600, terminalDevice.st_rdev) != 0)
    GTEST_SKIP() << "device nodes cannot be made here: " << std::strerror(errno);
  const std::string report = locks / "report";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's own session, with the pseudo-terminal as its controlling terminal.
    if (::setsid() < 0 || ::ioctl(line.slave(), TIOCSCTTY, 0) != 0) ::_exit(3);
    std::string said = busyOf([&] { port.claim(node); });
    if (said == "no failure") said = busyOf([&] { port.open(settings(node)); });
    port.close();
    if (said == "no failure" && ::unlink(node.c_str()) == 0 &&
        ::mknod(node.c_str(), S_IFCHR | 0600, otherDevice.st_rdev) == 0) {
      said = busyOf([&] { port.open(settings(node)); });
      if (port.isOpen()) said += " (and open)";
    }
    testing::writeFile(report, said);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string said = fileText(report);
  EXPECT_TRUE(said.starts_with("Device changed under the run: " + node +
                               " is device 1:3, the run "
                               "began on 5:0"))
      << said;
}

}  // namespace
}  // namespace cadence
