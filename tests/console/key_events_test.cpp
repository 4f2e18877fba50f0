// Function-key events: latched on arrival, run at the step boundary, held and released.

#include "console/key_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_source.h"

namespace cadence {
namespace {

// A type of its own, so that EXPECT_THROW is met by the handler's exception and not by some other
// failure.
struct Cancelled {};

struct KeyEventsTest : ::testing::Test {
  KeyEvents keys;
  std::vector<std::string> runs;

  // The name is captured by value because the handler runs after this call has returned; runs then
  // shows both which handlers ran and in what order.
  void armRecording(FunctionKey key, const std::string& name) {
    keys.arm(key, [this, name] { runs.push_back(name); });
  }
};

// A latch is a flag, not a count: two presses before the service give one run, and that run uses
// the latch up, so the second service finds nothing.
TEST_F(KeyEventsTest, APressRunsItsHandlerOnceAtTheNextService) {
  armRecording(FunctionKey::F9, "F9");
  keys.press(FunctionKey::F9);
  keys.press(FunctionKey::F9);
  EXPECT_TRUE(runs.empty());  // latched, not acted on where it arrives
  EXPECT_TRUE(keys.due());
  keys.service();
  EXPECT_EQ(runs, std::vector<std::string>{"F9"});
  EXPECT_FALSE(keys.due());
  keys.service();
  EXPECT_EQ(runs.size(), 1u);
}

// The press comes before the arming on purpose: had it been kept, the new handler would run at the
// first service.
TEST_F(KeyEventsTest, APressWhileNotArmedIsDropped) {
  keys.press(FunctionKey::F10);
  armRecording(FunctionKey::F10, "F10");
  EXPECT_TRUE(keys.armed(FunctionKey::F10));
  EXPECT_FALSE(keys.armed(FunctionKey::F9));
  keys.service();
  EXPECT_TRUE(runs.empty());
  keys.press(FunctionKey::F9);  // F9 is still not armed
  keys.service();
  EXPECT_TRUE(runs.empty());
}

// Two holds need two releases. After the first release one hold is left, so service() still runs
// nothing; the second makes the latched press due, and the two presses give a single run.
TEST_F(KeyEventsTest, PressesWhileHeldCountAsOneAfterTheLastRelease) {
  armRecording(FunctionKey::F9, "F9");
  keys.hold(FunctionKey::F9);
  keys.hold(FunctionKey::F9);  // holds nest
  keys.press(FunctionKey::F9);
  keys.press(FunctionKey::F9);
  keys.service();
  EXPECT_FALSE(keys.due());
  keys.release(FunctionKey::F9);
  keys.service();
  EXPECT_TRUE(runs.empty());
  keys.release(FunctionKey::F9);
  EXPECT_TRUE(keys.due());
  keys.service();
  EXPECT_EQ(runs, std::vector<std::string>{"F9"});
  // A release without a hold changes nothing.
  keys.release(FunctionKey::F9);
  // Runs at the very next service, so the surplus release has not upset the hold count.
  keys.press(FunctionKey::F9);
  keys.service();
  EXPECT_EQ(runs.size(), 2u);
}

TEST_F(KeyEventsTest, HoldingF9LeavesF10Live) {
  armRecording(FunctionKey::F9, "F9");
  armRecording(FunctionKey::F10, "F10");
  KeyHold hold(keys, FunctionKey::F9);
  keys.press(FunctionKey::F9);
  keys.press(FunctionKey::F10);
  keys.service();
  EXPECT_EQ(runs, std::vector<std::string>{"F10"});
}

TEST_F(KeyEventsTest, AHandlersOwnKeyIsHeldWhileItRuns) {
  int depth = 0;
  keys.arm(FunctionKey::F9, [&] {
    runs.push_back("F9 at depth " + std::to_string(depth));
    // Only the first run presses again; without this check each run would latch another and the
    // outer service would not come to an end.
    if (runs.size() == 1) {
      ++depth;
      keys.press(FunctionKey::F9);
      keys.press(FunctionKey::F9);
      // If F9 were not held here, the nested call would record "F9 at depth 1". The second run
      // comes from the outer service() instead, which therefore looks again after a handler
      // returns.
      keys.service();  // a boundary inside the handler: F9 is held there
      --depth;
    }
  });
  keys.press(FunctionKey::F9);
  keys.service();
  // The presses during the handler give exactly one more run, after it.
  EXPECT_EQ(runs, (std::vector<std::string>{"F9 at depth 0", "F9 at depth 0"}));
}

// The hold on a running handler's key covers that key alone, so a nested service() can still run
// F10 to its end before F9 goes on.
TEST_F(KeyEventsTest, F10RunsInsideTheF9Handler) {
  keys.arm(FunctionKey::F10, [&] { runs.push_back("F10"); });
  keys.arm(FunctionKey::F9, [&] {
    runs.push_back("F9 begins");
    keys.press(FunctionKey::F10);
    keys.service();
    runs.push_back("F9 ends");
  });
  keys.press(FunctionKey::F9);
  keys.service();
  EXPECT_EQ(runs, (std::vector<std::string>{"F9 begins", "F10", "F9 ends"}));
}

TEST_F(KeyEventsTest, F10IsServicedBeforeF9) {
  armRecording(FunctionKey::F9, "F9");
  armRecording(FunctionKey::F10, "F10");
  // Pressed in the opposite order to the expected runs, so the result cannot come from the order
  // of arrival.
  keys.press(FunctionKey::F9);
  keys.press(FunctionKey::F10);
  keys.service();
  EXPECT_EQ(runs, (std::vector<std::string>{"F10", "F9"}));
}

TEST_F(KeyEventsTest, AHandlerThatThrowsLeavesItsKeyReleasedAndOthersPending) {
  keys.arm(FunctionKey::F10, [&] {
    runs.push_back("F10");
    throw Cancelled{};
  });
  armRecording(FunctionKey::F9, "F9");
  keys.press(FunctionKey::F9);
  keys.press(FunctionKey::F10);
  EXPECT_THROW(keys.service(), Cancelled);
  EXPECT_EQ(runs, std::vector<std::string>{"F10"});
  // F9 still waits, and F10 is not left held.
  keys.arm(FunctionKey::F10, [&] { runs.push_back("F10 again"); });
  // A hold left behind by the throw would block this press, and "F10 again" would be missing from
  // the runs.
  keys.press(FunctionKey::F10);
  keys.service();
  EXPECT_EQ(runs, (std::vector<std::string>{"F10", "F10 again", "F9"}));
}

TEST_F(KeyEventsTest, DisarmAllForgetsHandlersAndPendingPresses) {
  armRecording(FunctionKey::F9, "F9");
  armRecording(FunctionKey::F10, "F10");
  keys.press(FunctionKey::F9);
  keys.press(FunctionKey::F10);
  keys.disarmAll();
  EXPECT_FALSE(keys.armed(FunctionKey::F9));
  EXPECT_FALSE(keys.armed(FunctionKey::F10));
  EXPECT_FALSE(keys.due());
  // Pressing again after disarmAll() checks that the handler is gone as well as the latch.
  keys.press(FunctionKey::F10);
  keys.service();
  EXPECT_TRUE(runs.empty());
}

TEST_F(KeyEventsTest, ServicePullsInWaitingInputFirst) {
  struct OnePress : KeySource {
    KeyEvents* keys = nullptr;
    int pumps = 0;
    void pump() override {
      // Presses on the first pump only, so the single run below must come from input pulled in by
      // that same service() call.
      if (++pumps == 1) keys->press(FunctionKey::F10);
    }
  } source;
  source.keys = &keys;
  keys.setSource(&source);
  armRecording(FunctionKey::F10, "F10");
  keys.service();
  EXPECT_EQ(source.pumps, 1);
  EXPECT_EQ(runs, std::vector<std::string>{"F10"});
}

}  // namespace
}  // namespace cadence
