// The window clock leaves out the time the process was stopped: the arithmetic played
// through step by step, then real stops of a child process (SIGSTOP inside a wait and
// outside one, and the Ctrl-Z path).

#include "posix/posix_clock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "posix/posix_signals.h"

namespace cadence {
namespace {

struct StopFreeTimeTest : ::testing::Test {
  double read(double raw, long continues) {
    return time.reading(raw, continues, [this] {
      ++pendingAsked;
      return pending;
    });
  }
  StopFreeTime time;
  bool pending = false;
  int pendingAsked = 0;
};

TEST_F(StopFreeTimeTest, WithoutStopsTheReadingsAreTheMonotonicClock) {
  EXPECT_DOUBLE_EQ(read(100.0, 3), 100.0);
  EXPECT_DOUBLE_EQ(read(100.01, 3), 100.01);
  // A long wait is sampling time like any other when nothing continued.
  EXPECT_DOUBLE_EQ(read(105.0, 3), 105.0);
  EXPECT_EQ(pendingAsked, 1);
}

TEST_F(StopFreeTimeTest, AContinueSeenByTheHandlerDropsTheTimeSinceThePreviousReading) {
  read(100.0, 0);
  read(100.5, 0);
  EXPECT_EQ(time.stops(), 0u);
  EXPECT_DOUBLE_EQ(read(103.5, 1), 100.5);  // stopped for about three seconds
  EXPECT_EQ(time.stops(), 1u);
  EXPECT_DOUBLE_EQ(read(103.75, 1), 100.75);
  EXPECT_DOUBLE_EQ(read(110.0, 3), 100.75);  // two more stops before this reading
  EXPECT_DOUBLE_EQ(read(110.5, 3), 101.25);
  // The count says which readings left time out, not how often the process stopped.
  EXPECT_EQ(time.stops(), 2u);
}

TEST_F(StopFreeTimeTest, AContinueStillPendingIsDroppedOnceAfterALongGap) {
  read(100.0, 4);
  pending = true;
  // Short gaps never ask: the readings inside a window cost no system call.
  EXPECT_DOUBLE_EQ(read(100.01, 4), 100.01);
  EXPECT_EQ(pendingAsked, 0);
  EXPECT_DOUBLE_EQ(read(102.0, 4), 100.01);
  EXPECT_EQ(pendingAsked, 1);
  EXPECT_EQ(time.stops(), 1u);
  // The handler's count catches up later: that continue was already accounted for.
  pending = false;
  EXPECT_DOUBLE_EQ(read(102.5, 5), 100.51);
  EXPECT_EQ(time.stops(), 1u);
  // A later stop seen by the handler is dropped as usual.
  EXPECT_DOUBLE_EQ(read(104.0, 6), 100.51);
  EXPECT_EQ(time.stops(), 2u);
}

TEST_F(StopFreeTimeTest, ReadingsNeverDecrease) {
  const struct {
    double raw;
    long continues;
    bool pending;
  } steps[] = {{1, 0, false}, {1.2, 0, true}, {1.3, 1, false}, {2, 2, true},
               {2, 2, false}, {9, 2, true},   {9.1, 3, true},  {20, 7, false}};
  double previous = -1;
  for (const auto& step : steps) {
    pending = step.pending;
    const double now = read(step.raw, step.continues);
    EXPECT_GE(now, previous) << step.raw;
    previous = now;
  }
}

// A child process reads the clock, is stopped and continued by the test, reads it again,
// and reports how much monotonic time passed and how much of it the clock shows.
enum class StopWay { None, InsideAWait, OutsideAWait, CtrlZ };

struct ClockSpan {
  double monotonic = 0;
  double shown = 0;
};

double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void childReadsAcrossAStop(StopWay way, int fromTest, int toTest) {
  ::setpgid(0, 0);  // a process group of its own, which SIGTSTP can stop
  SignalFlags flags;
  PosixClock clock;
  const double raw0 = monotonicSeconds();
  const double shown0 = clock.now();
  char go = 'r';
  if (::write(toTest, &go, 1) != 1) ::_exit(2);
  switch (way) {
    case StopWay::None:
    case StopWay::InsideAWait:
      for (;;) {
        pollfd in{fromTest, POLLIN, 0};
        if (::ppoll(&in, 1, nullptr, waitMask()) > 0) break;
      }
      break;
    case StopWay::OutsideAWait:
      // Busy, never in a wait: SIGCONT stays pending until the reading.
      ::fcntl(fromTest, F_SETFL, O_NONBLOCK);
      while (::read(fromTest, &go, 1) != 1) {
      }
      break;
    case StopWay::CtrlZ: flags.stopProcess(); break;
  }
  const ClockSpan span{monotonicSeconds() - raw0, clock.now() - shown0};
  const bool sent = ::write(toTest, &span, sizeof span) == sizeof span;
  ::_exit(sent ? 0 : 3);
}

ClockSpan spanAcross(StopWay way) {
  int toChild[2], fromChild[2];
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) childReadsAcrossAStop(way, toChild[0], fromChild[1]);
  char ready = 0;
  EXPECT_EQ(::read(fromChild[0], &ready, 1), 1);
  int status = 0;
  if (way == StopWay::InsideAWait || way == StopWay::OutsideAWait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(child, SIGSTOP);
  }
  if (way != StopWay::None) {
    EXPECT_EQ(::waitpid(child, &status, WUNTRACED), child);
    EXPECT_TRUE(WIFSTOPPED(status));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (way != StopWay::None) ::kill(child, SIGCONT);
  const char go = 'g';
  EXPECT_EQ(::write(toChild[1], &go, 1), 1);
  ClockSpan span;
  EXPECT_EQ(::read(fromChild[0], &span, sizeof span), static_cast<ssize_t>(sizeof span));
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
  return span;
}

TEST(PosixClockTest, TheTimeStoppedIsLeftOutHoweverTheStopCame) {
  const struct {
    const char* name;
    StopWay way;
  } cases[] = {{"SIGSTOP inside a wait", StopWay::InsideAWait},
               {"SIGSTOP outside a wait", StopWay::OutsideAWait},
               {"Ctrl-Z", StopWay::CtrlZ}};
  for (const auto& c : cases) {
    const ClockSpan span = spanAcross(c.way);
    // Stopped for at least the test's half second; the clock shows none of it.
    EXPECT_GE(span.monotonic, 0.49) << c.name;
    EXPECT_GE(span.shown, 0) << c.name;
    EXPECT_LE(span.shown, span.monotonic - 0.49) << c.name;
  }
}

TEST(PosixClockTest, AWaitWithoutAStopIsAllShown) {
  const ClockSpan span = spanAcross(StopWay::None);
  EXPECT_GE(span.monotonic, 0.49);
  EXPECT_GE(span.shown, 0.49);
}

}  // namespace
}  // namespace cadence
