// Whole runs against a simulator that misbehaves the way modules, lines and operators do:
// refused configuration, a module that falls silent, noise and commas in replies, a line
// that hangs up, a port another program holds, a user without root's privileges, and the
// dialog's input ending early. Each ends the way the operator is promised.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/catalogue.h"
#include "link/configuration_command.h"
#include "state/run_state.h"
#include "support/pty_pair.h"
#include "support/run_rig.h"

namespace cadence::testing {
namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

/// The configuration command that sets a module of `moduleType` to the first baud step and
/// to `formatCode`.
std::string fastestConfiguration(const std::string& moduleType, const std::string& formatCode) {
  return configurationCommand(moduleCatalogue(moduleType).typeCode, catalogueBaudRow(1).baudCode,
                              formatCode);
}

/// Starts the tester on the rig and gives it the dialog answers.
std::unique_ptr<ChildProcess> startRun(const Rig& rig, const Answers& answers,
                                       std::vector<std::string> args = {}) {
  auto tester = std::make_unique<ChildProcess>(rig.testerOptions(std::move(args)));
  tester->answer(answers.lines());
  return tester;
}

TEST(FaultE2eTest, ARefusedBaudChangeAbortsWithoutSummaryAndSavesOnlyWhenAsked) {
  struct Case {
    std::vector<std::string> args;
    bool savesConfiguration;
  };
  const Case cases[] = {{{}, false}, {{"S"}, true}};
  std::vector<std::unique_ptr<Rig>> rigs;
  std::vector<std::unique_ptr<ChildProcess>> testers;
  for (const Case& c : cases) {
    rigs.push_back(std::make_unique<Rig>(
        std::vector<std::string>{"--type", "50", "--instant", "--refuse-config"}));
    testers.push_back(startRun(*rigs.back(), Answers::withChecksums(), c.args));
  }

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].args.empty() ? "plain run" : "run with S");
    ChildProcess& tester = *testers[i];
    const Rig& rig = *rigs[i];
    const auto end = tester.waitExit(kRunEnd);
    ASSERT_TRUE(end) << tester.output();
    EXPECT_EQ(end->code(), 0);
    EXPECT_TRUE(has(tester.output(), kModuleFailure)) << tester.output();
    EXPECT_FALSE(has(tester.output(), kCompleted));
    EXPECT_FALSE(exists(rig.summaryFile()));
    EXPECT_EQ(exists(rig.configurationFile()), cases[i].savesConfiguration);
    if (cases[i].savesConfiguration) {
      const CrLfLines saved = readCrLfLines(rig.configurationFile());
      EXPECT_TRUE(saved.complete);
      ASSERT_EQ(saved.lines.size(), 1u);
      EXPECT_EQ(saved.lines[0].rfind("\"50\",", 0), 0u) << saved.lines[0];
    }

    // Three fixture commands, then the refused configuration (format 40: checksums are on
    // from the start); the fixture commands that would follow it are not sent.
    const std::vector<LoggedCommand> log = rig.commandLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(log.back().command, fastestConfiguration("50", "40"));
    EXPECT_EQ(log.back().reply, "?00");
  }
}

TEST(FaultE2eTest, ARefusedDataFormatAbortsBeforeItsEntryKeepingTheLinesMeasured) {
  // Type 11's first percent-of-span entry sets format 01 at the first baud step; the entries
  // before it are measured.
  const std::vector<CatalogueEntry> entries = moduleCatalogue("11").entries;
  const auto refused = std::find_if(entries.begin(), entries.end(),
                                    [](const CatalogueEntry& e) { return e.format == "pfs"; });
  ASSERT_NE(refused, entries.end());
  Rig rig({"--type", "11", "--instant", "--refuse-format", "01"});
  Answers answers;
  answers.type = "11";
  auto tester = startRun(rig, answers);
  const auto end = tester->waitExit(kRunEnd);
  ASSERT_TRUE(end) << tester->output();
  EXPECT_EQ(end->code(), 0);
  EXPECT_TRUE(has(tester->output(), kModuleFailure)) << tester->output();
  EXPECT_FALSE(exists(rig.summaryFile()));
  EXPECT_FALSE(exists(rig.configurationFile()));

  const std::vector<LoggedCommand> log = rig.commandLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().command, fastestConfiguration("11", "01"));
  EXPECT_EQ(log.back().baud, catalogueBaudRow(1).baud);
  const CrLfLines data = readCrLfLines(rig.dataFile());
  EXPECT_TRUE(data.complete);
  EXPECT_EQ(resultLines(data.lines).size(), static_cast<std::size_t>(refused - entries.begin()));
}

TEST(FaultE2eTest, AModuleSilentAtTheBaudChangeIsAModuleFailureAfterTheReplyTimeout) {
  // The three fixture commands are answered; the configuration command is not.
  Rig rig({"--type", "50", "--instant", "--silent-after", "3"});
  ProcessOptions options = rig.testerOptions();
  options.env["N7_REPLY_TIMEOUT"] = "0.5";
  ChildProcess tester(options);
  tester.answer(Answers::withChecksums().lines());
  const auto end = tester.waitExit(kQuickEnd);
  ASSERT_TRUE(end) << "the run hangs on the silent module:\n" << tester.output();
  EXPECT_EQ(end->code(), 0);
  EXPECT_TRUE(has(tester.output(), kModuleFailure)) << tester.output();
  EXPECT_FALSE(exists(rig.summaryFile()));

  const std::vector<LoggedCommand> log = rig.commandLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log.back().command, fastestConfiguration("50", "40"));
  EXPECT_FALSE(log.back().replied);
}

/// Runs the tester through one pass with checksums against a simulator with `fault`, and
/// expects a complete run with one result line per entry.
void expectCompleteRunDespite(const std::string& fault, const std::string& moduleType) {
  Rig rig({"--type", moduleType, "--instant", fault});
  Answers answers = Answers::withChecksums();
  answers.type = moduleType;
  auto tester = startRun(rig, answers);
  const auto end = tester->waitExit(kRunEnd);
  ASSERT_TRUE(end) << tester->output();
  EXPECT_EQ(end->code(), 0) << tester->output();
  EXPECT_TRUE(has(tester->output(), kCompleted)) << tester->output();
  const CrLfLines data = readCrLfLines(rig.dataFile());
  EXPECT_TRUE(data.complete);
  EXPECT_EQ(resultLines(data.lines).size(), moduleCatalogue(moduleType).entries.size());
}

TEST(FaultE2eTest, NoiseBytesBeforeRepliesStillLetTheRunComplete) {
  expectCompleteRunDespite("--noise", "50");
}

// A comma in every data reply makes each reply two fields, so the window sends a command
// per field and runs ahead of the module; replies still due when the window ends must not
// pass for the next "DATA" entry's acknowledgement. Commas go into the replies to "#00",
// which type 11 sends.
TEST(FaultE2eTest, CommasInDataRepliesStillLetTheRunComplete) {
  expectCompleteRunDespite("--comma", "11");
}

TEST(FaultE2eTest, ALineHungUpInAWindowIsAFatalErrorThatKeepsEveryLineWritten) {
  // With 200 ms a reply a 2-second window holds about ten exchanges: after the seven of
  // the baud change, command 35 falls in the middle of the third window.
  Rig rig({"--type", "50", "--instant", "--turnaround", "200", "--hangup-after", "35"});
  auto tester = startRun(rig, Answers::withChecksums());
  const auto end = tester->waitExit(kRunEnd);
  ASSERT_TRUE(end) << tester->output();
  EXPECT_EQ(end->code(), 1) << tester->output();
  EXPECT_TRUE(has(tester->output(), rig.port())) << "the report names the device:\n"
                                                 << tester->output();
  EXPECT_FALSE(has(tester->output(), kCompleted));

  const std::vector<CommandRun> runs = commandRuns(rig.commandLog());
  ASSERT_FALSE(runs.empty());
  EXPECT_GE(runs.back().count, 2u) << "the hang-up fell outside a window: " << runs.back().command;

  const CrLfLines data = readCrLfLines(rig.dataFile());
  EXPECT_TRUE(data.complete);
  const std::vector<std::string> written = resultLines(data.lines);
  const std::vector<std::string> shown = resultLines(lfLines(tester->output()));
  EXPECT_GE(written.size(), 1u);
  EXPECT_EQ(written.size(), shown.size());
}

/// The slave side of the simulator's line, opened and locked as another program would.
class PortHolder {
 public:
  explicit PortHolder(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
  ~PortHolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;
  bool lock() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

 private:
  int fd_;
};

TEST(FaultE2eTest, APortHeldByAnotherProgramIsReportedBusyAtOnce) {
  Rig rig({"--type", "50", "--instant"});
  PortHolder holder(rig.port());
  ASSERT_TRUE(holder.lock());
  auto tester = startRun(rig, Answers::withChecksums());
  const auto end = tester->waitExit(kQuickEnd);
  ASSERT_TRUE(end) << "the tester waits for the port:\n" << tester->output();
  EXPECT_EQ(end->code(), 1);
  EXPECT_TRUE(has(tester->output(), "busy")) << tester->output();
  EXPECT_TRUE(has(tester->output(), rig.port())) << tester->output();
  EXPECT_TRUE(rig.commandLog().empty());
  // Told at the port's check, before the data file is opened (or, in mode O, emptied).
  EXPECT_FALSE(std::filesystem::exists(rig.dataFile()));
}

// A lock file in the machine's lock folder, readable by all, that an ordinary user's run
// cannot write to (the folder is root's): the run reads it all the same and finds the port
// busy, before mode O empties the data file. The folder is a fresh one, in a mount
// namespace of the run's own, so the machine's own locks are left alone.
TEST(FaultE2eTest, AnOrdinaryUsersRunReadsTheLockItCannotWriteAndEmptiesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace and another user";
  const std::string unshare = systemTool("unshare");
  const std::string setpriv = systemTool("setpriv");
  if (unshare.empty() || setpriv.empty()) GTEST_SKIP() << "needs unshare and setpriv";
  if (std::system((unshare + " -m true 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no mount namespace can be made here";

  Rig rig({"--type", "50", "--instant"});
  ASSERT_EQ(::chmod(rig.port().c_str(), 0666), 0);
  ASSERT_EQ(::chmod(rig.dir().path().c_str(), 0777), 0);
  writeFile(rig.dataFile(), "earlier results\r\n");
  ASSERT_EQ(::chmod(rig.dataFile().c_str(), 0666), 0);
  const std::string name = PortLock::fileName(std::filesystem::canonical(rig.port()).string());
  // A run killed on this pseudo-terminal earlier may have left its lock in /tmp.
  std::filesystem::remove("/tmp/" + name);
  // The holder is this test, a live process that keeps the convention.
  const std::string script =
      "mount -t tmpfs -o mode=0755 tmpfs /run/lock || exit 125; "
      "if [ -d /var/lock ] && [ ! -L /var/lock ]; then "
      "mount -t tmpfs -o mode=0755 tmpfs /var/lock || exit 125; fi; "
      "printf '%10d\\n' " +
      std::to_string(::getpid()) + " > /run/lock/" + name + " && exec " + setpriv +
      " --reuid=65534 --regid=65534 --clear-groups -- \"$0\" \"$@\"";
  ProcessOptions options = rig.testerOptions();
  options.wrapper = {unshare, "-m", "/bin/sh", "-c", script};
  ChildProcess tester(options);
  tester.answer(Answers::withChecksums().lines());
  const auto end = tester.waitExit(kQuickEnd);
  ASSERT_TRUE(end) << tester.output();
  ASSERT_NE(end->code(), 125) << "the lock folder could not be made";
  EXPECT_EQ(end->code(), 1) << tester.output() << tester.errors();
  EXPECT_TRUE(has(tester.output(), "Serial port busy (held by cadence_tests, process " +
                                       std::to_string(::getpid()) + ")"))
      << tester.output();
  EXPECT_EQ(readFile(rig.dataFile()), "earlier results\r\n");
  EXPECT_TRUE(rig.commandLog().empty());
  EXPECT_FALSE(exists("/tmp/" + name)) << "a lock placed past the one that holds the port";
}

// A second cadencemeter on the port of a run under way, whenever it comes (in a window or
// between two): busy at once, before it opens its data file, and the first run goes on to
// its end. The first run's port is free between its windows, yet held all the same.
TEST(FaultE2eTest, ASecondRunOnThePortIsBusyAtOnceAndTheFirstGoesOn) {
  Rig rig({"--type", "50", "--instant"});
  Answers answers = Answers::withChecksums();
  answers.seconds = "2";
  auto first = startRun(rig, answers);
  Rig other;  // the second run's own directory, with a data file mode O would empty
  writeFile(other.dataFile(), "an earlier run's lines\r\n");
  int seconds = 0;
  for (std::size_t shown = 1; shown <= 3; ++shown) {
    ASSERT_TRUE(first->waitForOutputWhere(
        [&](const std::string& out) { return shownResultLines(out).size() >= shown; }, kRunEnd))
        << first->output();
    for (const int delay : {0, 1100}) {  // in a window, and about the time between two
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      ProcessOptions options = other.testerOptions();
      options.env["N7_COM2"] = rig.port();
      ChildProcess second(options);
      second.answer(answers.lines());
      const auto start = SteadyClock::now();
      const auto end = second.waitExit(kQuickEnd);
      ASSERT_TRUE(end) << second.output();
      seconds += static_cast<int>(Seconds(SteadyClock::now() - start).count());
      EXPECT_EQ(end->code(), 1) << second.output();
      EXPECT_TRUE(has(second.output(), "Serial port busy (held by cadencemeter, process "))
          << second.output();
      EXPECT_EQ(readFile(other.dataFile()), "an earlier run's lines\r\n");
    }
  }
  EXPECT_LE(seconds, 6);
  const auto end = first->waitExit(kRunEnd);
  ASSERT_TRUE(end) << first->output();
  EXPECT_EQ(end->code(), 0) << first->output();
  EXPECT_TRUE(has(first->output(), kCompleted)) << first->output();
  EXPECT_EQ(shownResultLines(first->output()).size(), 5u);
}

// A FIFO where the data file goes: the drive notice keeps its four lines and waits for F10
// (a signal here) as for any data file that fails; the end names the file for what it is,
// not as a drive without a disk, on stderr.
TEST(FaultE2eTest, AFifoAsTheDataFileIsNamedForWhatItIsAtTheEnd) {
  Rig rig({"--type", "50", "--instant"});
  ASSERT_EQ(::mkfifo(rig.dataFile().c_str(), 0644), 0);
  auto tester = startRun(rig, Answers::withChecksums());
  ASSERT_TRUE(tester->waitForOutput("F10 to QUIT\n", kQuickEnd)) << tester->output();
  const auto end = tester->stop(SIGTERM, kQuickEnd);
  ASSERT_TRUE(end) << tester->output();
  EXPECT_EQ(end->code(), 0) << tester->output();
  const std::string& out = tester->output();
  const std::size_t notice = out.find("Error in Drive A: ----  defaulting to C: n7cadenc.dat\n");
  ASSERT_NE(notice, std::string::npos) << out;
  const std::size_t wait = out.find("WAIT!", notice);
  ASSERT_NE(wait, std::string::npos) << out;
  // Between the notice's first line and WAIT!: line ends and the blanks before WAIT! only.
  EXPECT_EQ(
      out.substr(notice, wait - notice)
          .find_first_not_of(
              " \n", std::string("Error in Drive A: ----  defaulting to C: n7cadenc.dat\n").size()),
      std::string::npos)
      << out;
  EXPECT_FALSE(has(out, "Not a regular file")) << out;
  EXPECT_FALSE(has(out, "Disk not ready")) << out;
  const std::string& errors = tester->errors();
  EXPECT_TRUE(errors.starts_with(
      "cadencemeter: data file not opened: Not a regular file (a FIFO) in c:n7cadenc.dat"))
      << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_TRUE(rig.commandLog().empty());
}

// The link that N7_COM2 names is pointed at another device in the middle of a run (as
// `ln -sfn ... && mv -T` does): the run goes on with the device it began on.
TEST(FaultE2eTest, ALinkRepointedDuringTheRunDoesNotMoveTheRun) {
  Rig rig({"--type", "50", "--instant"});
  Simulator another({"--type", "50", "--instant", "--log", rig.path("another.log")});
  const std::string link = rig.path("com2");
  ASSERT_EQ(::symlink(rig.port().c_str(), link.c_str()), 0);
  ProcessOptions options = rig.testerOptions();
  options.env["N7_COM2"] = link;
  ChildProcess tester(options);
  Answers answers = Answers::withChecksums();
  answers.seconds = "2";
  tester.answer(answers.lines());
  ASSERT_TRUE(tester.waitForOutputWhere(
      [](const std::string& out) { return shownResultLines(out).size() >= 1; }, kRunEnd))
      << tester.output();
  const std::string fresh = rig.path("com2.new");
  ASSERT_EQ(::symlink(another.port().c_str(), fresh.c_str()), 0);
  ASSERT_EQ(::rename(fresh.c_str(), link.c_str()), 0);
  const auto end = tester.waitExit(kRunEnd);
  ASSERT_TRUE(end) << tester.output();
  EXPECT_EQ(end->code(), 0) << tester.output();
  EXPECT_EQ(shownResultLines(tester.output()).size(), 5u) << tester.output();
  EXPECT_TRUE(readCommandLog(rig.path("another.log")).empty());
}

TEST(FaultE2eTest, ARunAsAnOrdinaryUserReopensThePortThatTheSimulatorKeepsOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an ordinary user";
  std::vector<std::string> wrapper;
  if (const std::string setpriv = systemTool("setpriv"); !setpriv.empty()) {
    wrapper = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  } else if (const std::string runuser = systemTool("runuser"); !runuser.empty()) {
    wrapper = {runuser, "-u", "nobody", "--"};
  } else {
    GTEST_SKIP() << "neither setpriv nor runuser is installed";
  }

  Rig rig({"--type", "50", "--instant"});
  ASSERT_EQ(::chmod(rig.port().c_str(), 0666), 0);
  ASSERT_EQ(::chmod(rig.dir().path().c_str(), 0777), 0);
  ProcessOptions options = rig.testerOptions();
  options.wrapper = wrapper;
  ChildProcess tester(options);
  tester.answer(Answers::withChecksums().lines());
  const auto end = tester.waitExit(kRunEnd);
  ASSERT_TRUE(end) << tester.output();
  // The port is opened again for every window: a flag left on the device would make the
  // second open fail as busy.
  EXPECT_EQ(end->code(), 0) << tester.output() << tester.errors();
  EXPECT_TRUE(has(tester.output(), kCompleted)) << tester.output();
  EXPECT_EQ(resultLines(readCrLfLines(rig.dataFile()).lines).size(),
            moduleCatalogue("50").entries.size());
#ifdef TIOCGEXCL
  const int fd = ::open(rig.port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int exclusive = -1;
  EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0) << "the tester left the device exclusive";
  ::close(fd);
#endif
}

TEST(FaultE2eTest, InputEndingDuringTheDialogEndsTheProgramAtOnce) {
  const char* const inputs[] = {
      "",                       // nothing at all
      "50\n2\nn\n",             // three answers
      "50\n2\nn\n\ny\n2\n1\n",  // all but the last
      "50\n2\nn\nshort",        // a last line without its line feed
  };
  for (const char* input : inputs) {
    SCOPED_TRACE("input \"" + std::string(input) + "\"");
    TempDir dir;
    ProcessOptions options;
    options.program = testerPath();
    options.env = {{"N7_DRIVE_C", dir.path().string()}};
    options.directory = dir.path().string();
    ChildProcess tester(options);
    tester.write(input);
    tester.closeInput();
    const auto end = tester.waitExit(kQuickEnd);
    ASSERT_TRUE(end) << "the dialog goes on past the end of its input:\n" << tester.output();
    EXPECT_EQ(end->code(), 1);
    EXPECT_TRUE(has(tester.output(), "Input past end of file")) << tester.output();
    EXPECT_LT(end->cpuSeconds, 2.0) << "the dialog spins on the ended input";
  }
}

// The terminal hangs up (its window closed) while the first setup question waits: before
// F10 is armed that ends the program at once as SIGHUP does, with status 128 + 1, and
// nothing is written. The tester runs as the leader of a session whose controlling
// terminal is the pseudo-terminal; closing its master side is the hang-up.
TEST(FaultE2eTest, ATerminalThatHangsUpAtTheFirstQuestionEndsWithTheHangUpStatus) {
  TempDir dir;
  PtyPair console;
  ASSERT_FALSE(console.path().empty());
  const std::string program = testerPath();
  const std::string drive = "N7_DRIVE_C=" + dir.path().string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setsid();
    // The first terminal a session leader opens becomes its controlling terminal.
    const int tty = ::open(console.path().c_str(), O_RDWR);
    if (tty < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(126);
    for (const int fd : {0, 1, 2}) ::dup2(tty, fd);
    // The master stays the test's alone, or closing it would hang nothing up.
    ::close(console.master());
    ::close(console.slave());
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    char* const envp[] = {const_cast<char*>(drive.c_str()), const_cast<char*>("TERM=xterm"),
                          nullptr};
    ::execve(argv[0], argv, envp);
    ::_exit(127);
  }
  std::string shown;
  const auto until = SteadyClock::now() + kQuickEnd;
  while (shown.find("N7xx") == std::string::npos && SteadyClock::now() < until)
    shown += console.receive(1, 0.1);
  ASSERT_NE(shown.find("N7xx"), std::string::npos) << shown;
  console.closeMaster();
  int status = 0;
  pid_t ended = 0;
  while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && SteadyClock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (ended != child) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the tester did not end after the hang-up";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Settings that could only fail later (after the data file was emptied, or in the endless
// drive recovery) end the program at start: exit status 2, one line naming the variable,
// no file written.
TEST(FaultE2eTest, UnusableSettingsEndTheProgramAtStartNamingTheVariable) {
  TempDir dir;
  const std::string regular = dir / "regular";
  writeFile(regular, "not a device");
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::map<std::string, std::string> env;
    std::string variable;
  };
  const Case cases[] = {
      {{{"N7_DRIVE_C", dir / "missing"}}, "N7_DRIVE_C"},
      {{{"N7_DRIVE_C", regular}}, "N7_DRIVE_C"},
      {{{"N7_COM1", "/dev/null"}}, "N7_COM1"},
      {{{"N7_COM1", regular}}, "N7_COM1"},
      {{{"N7_COM2", dir / "folder"}}, "N7_COM2"},
      {{{"N7_COM2", dir / "missing"}}, "N7_COM2"},
      {{{"N7_REPLY_TIMEOUT", "0"}}, "N7_REPLY_TIMEOUT"},
      {{{"N7_REPLY_TIMEOUT", "-1"}}, "N7_REPLY_TIMEOUT"},
      {{{"N7_REPLY_TIMEOUT", "soon"}}, "N7_REPLY_TIMEOUT"},
      {{{"N7_REPLY_TIMEOUT", "0.001"}}, "N7_REPLY_TIMEOUT"},
      {{{"N7_REPLY_TIMEOUT", "1e-300"}}, "N7_REPLY_TIMEOUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable + "=" + c.env.begin()->second);
    ProcessOptions options;
    options.program = testerPath();
    options.env = c.env;
    if (!c.env.count("N7_DRIVE_C")) options.env["N7_DRIVE_C"] = dir.path().string();
    options.directory = dir.path().string();
    ChildProcess tester(options);
    tester.closeInput();
    const auto end = tester.waitExit(kQuickEnd);
    ASSERT_TRUE(end) << tester.output();
    EXPECT_EQ(end->code(), 2) << tester.output() << tester.errors();
    const std::string& line = tester.errors();
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_TRUE(has(line, c.variable)) << line;
    EXPECT_EQ(tester.output(), "");
  }
  // Nothing was written: the directory holds what the test put there.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2);
}

// A port device that is a terminal passes; the default devices, which are not set, are
// not looked at (the run below never gets to a port).
TEST(FaultE2eTest, APseudoTerminalPortPassesTheStartCheck) {
  Rig rig({"--type", "50", "--instant"});
  ProcessOptions options = rig.testerOptions();
  options.env["N7_COM1"] = rig.port();
  ChildProcess tester(options);
  tester.closeInput();
  const auto end = tester.waitExit(kQuickEnd);
  ASSERT_TRUE(end);
  // The dialog ran and met the end of its input.
  EXPECT_EQ(end->code(), 1) << tester.errors();
  EXPECT_TRUE(has(tester.output(), "Input past end of file")) << tester.output();
}

}  // namespace
}  // namespace cadence::testing
