#include "console/answer_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_events.h"
#include "fakes/fake_terminal.h"
#include "platform/errors.h"

namespace cadence {
namespace {

using testing::FakeClock;
using testing::FakeTerminal;

const std::string kF9 = "\x1b[20~";
const std::string kF10 = "\x1b[21~";
constexpr int kTerm = 15;

// A keyboard on a terminal (or, with `keyboard` false, a piped stdin), with F9 and F10
// counted when their handlers run.
struct Reader {
  explicit Reader(bool keyboard = true)
      : reader(keys, terminal, terminal, terminal, clock, {keyboard, true}) {}
  void armKeys() {
    keys.arm(FunctionKey::F9, [this] { ++saves; });
    keys.arm(FunctionKey::F10, [this] { ++cancels; });
  }
  /// Every answer up to the end of the input. A keyboard that goes away before F10 is
  /// armed is a hang-up, which ends them too and is noted in `hungUp`.
  std::vector<std::string> answers() {
    std::vector<std::string> got;
    std::string line;
    try {
      while (reader.readLine(line)) got.push_back(line);
    } catch (const Interrupted& e) {
      if (e.signal != FakeTerminal::kHangUp) throw;
      hungUp = true;
    }
    return got;
  }
  /// Seconds a pause lasted on the fake clock.
  double pause(double seconds) {
    const double start = clock.time;
    reader.wait(seconds);
    return clock.time - start;
  }

  FakeClock clock;
  KeyEvents keys;
  FakeTerminal terminal{clock};
  AnswerReader reader;
  int saves = 0;
  int cancels = 0;
  bool hungUp = false;
};

// Keys that arrive outside an answer are taken at a step boundary and belong to the next
// answer; a pause drops them, the function keys among them stay latched.
TEST(AnswerReaderTest, TypeAheadStartsTheNextAnswerUnlessAPauseDropsIt) {
  struct Case {
    const char* name;
    std::string ahead;  // typed before, read at a step boundary
    bool pause;         // a pause runs between the boundary and the answers
    std::string later;  // typed while the answers are read
    std::vector<std::string> answers;
    std::string echo;
    int saves;
  };
  const Case cases[] = {
      {"kept for the answer", "ab", false, "c\r", {"abc"}, "abc\n", 0},
      {"an Enter typed ahead ends the answer", "9600\r", false, "", {"9600"}, "9600\n", 0},
      {"past one answer, the next one's",
       "1\r2\r",
       false,
       "3\r4\r",
       {"1", "2", "3", "4"},
       "1\n2\n3\n4\n",
       0},
      {"editing keys act", "abc\x7f", false, "\r", {"ab"}, "abc\b \b\n", 0},
      {"function keys latched, not typed", "a" + kF9 + "b", false, "\r", {"ab"}, "ab\n", 1},
      {"a sequence cut by the answer", "x\x1b[2", false, "0~\r", {"x"}, "x\n", 1},
      {"a pause drops it", "ab", true, "c\r", {"c"}, "c\n", 0},
      {"a pause keeps the function keys", "a" + kF9, true, "c\r", {"c"}, "c\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r;
    r.keys.arm(FunctionKey::F9, [&r] { ++r.saves; });  // F10 would end the answers at the end
    r.terminal.typeAt(0, c.ahead);
    EXPECT_TRUE(r.reader.takeWaiting());
    if (c.pause) {
      EXPECT_DOUBLE_EQ(r.pause(1.0), 1.0);  // not ended by what was typed before
    }
    r.terminal.typeAt(0.5, c.later);
    r.terminal.endAt(1.0);
    EXPECT_EQ(r.answers(), c.answers);
    EXPECT_EQ(r.terminal.echoed, c.echo);
    r.keys.service();
    EXPECT_EQ(r.saves, c.saves);
  }
}

// F9 and F10 typed in the middle of an answer are latched and never part of it, even when
// their sequences come in pieces; the answer goes on.
TEST(AnswerReaderTest, FunctionKeysDuringAnAnswerAreLatchedAndLeftOutOfIt) {
  Reader r;
  r.armKeys();
  r.terminal.typeAt(0.1, "96\x1b[");
  r.terminal.typeAt(0.2, "20~0");
  r.terminal.typeAt(0.3, "0" + kF10 + kF10 + "\r");
  std::string line;
  ASSERT_TRUE(r.reader.readLine(line));
  EXPECT_EQ(line, "9600");
  EXPECT_EQ(r.terminal.echoed, "9600\n");
  r.keys.service();
  EXPECT_EQ(r.saves, 1);
  EXPECT_EQ(r.cancels, 1);  // latched once, however often it came
}

// A terminating signal is F10 once F10 is armed (what was going on goes on, a pause ends),
// and ends the program before that, wherever it comes.
TEST(AnswerReaderTest, ASignalIsF10OnceF10IsArmedAndInterruptsBefore) {
  struct Place {
    const char* name;
    bool keyboard;
    std::function<void(Reader&)> run;  // the signal comes 1 s in
  };
  const Place places[] = {
      {"at a step boundary", true,
       [](Reader& r) {
         r.clock.time += 1;
         EXPECT_FALSE(r.reader.takeWaiting());
       }},
      {"in a pause", true, [](Reader& r) { EXPECT_DOUBLE_EQ(r.pause(5.0), 1.0); }},
      {"in an answer", true,
       [](Reader& r) {
         r.terminal.typeAt(2, "ok\r");
         std::string line;
         ASSERT_TRUE(r.reader.readLine(line));
         EXPECT_EQ(line, "ok");
       }},
      {"in an answer from a pipe", false,
       [](Reader& r) {
         r.terminal.typeAt(2, "ok\n");
         r.terminal.endAt(3);
         EXPECT_EQ(r.answers(), std::vector<std::string>{"ok"});
         EXPECT_EQ(r.terminal.echoed, "ok\n");
       }},
  };
  for (const Place& place : places) {
    for (const bool armed : {true, false}) {
      SCOPED_TRACE(std::string(place.name) + (armed ? ", F10 armed" : ", before F10 is armed"));
      Reader r(place.keyboard);
      if (armed) r.armKeys();
      r.terminal.signalAt(1, kTerm);
      if (armed) {
        place.run(r);
        r.keys.service();
        EXPECT_EQ(r.cancels, 1);
      } else {
        try {
          place.run(r);
          ADD_FAILURE() << "no Interrupted";
        } catch (const Interrupted& e) {
          EXPECT_EQ(e.signal, kTerm);
          EXPECT_DOUBLE_EQ(r.clock.time, 1001.0);  // at once, not at the end of the wait
        }
      }
      EXPECT_TRUE(r.terminal.endingSeen);  // the output no longer holds the program up
    }
  }
}

// A destructor that writes to the console while an exception unwinds reaches a step
// boundary: a signal then must not throw (that would end the program on the spot), it
// waits for the next boundary.
TEST(AnswerReaderTest, ASignalWhileAnExceptionUnwindsWaitsForTheNextBoundary) {
  struct Printer {
    AnswerReader& reader;
    ~Printer() { reader.takeWaiting(); }
  };
  Reader r;
  r.terminal.signalAt(0, kTerm);
  try {
    Printer printer{r.reader};
    throw std::runtime_error("unwinding");
  } catch (const std::runtime_error&) {
  }
  try {
    r.reader.takeWaiting();
    FAIL() << "the signal was lost";
  } catch (const Interrupted& e) {
    EXPECT_EQ(e.signal, kTerm);
  }
  EXPECT_FALSE(r.reader.takeWaiting());  // taken once
}

// A pause ends at a key pressed while it runs, F9 and F10 included, and uses the key up.
TEST(AnswerReaderTest, OnlyAKeyPressedDuringAPauseEndsIt) {
  struct Case {
    const char* name;
    double at;  // seconds into the pause; 0: typed before it began
    std::string keys;
    double lasted;
    int saves;
  };
  const Case cases[] = {
      {"a key typed before", 0, "x", 3.0, 0},
      {"F9 typed before", 0, kF9, 3.0, 1},
      {"a key meanwhile", 0.5, "x", 0.5, 0},
      {"F9 meanwhile", 0.5, kF9, 0.5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r;
    r.armKeys();
    r.terminal.typeAt(c.at, c.keys);
    EXPECT_DOUBLE_EQ(r.pause(3.0), c.lasted);
    r.terminal.typeAt(0, "ok\r");
    std::string line;
    ASSERT_TRUE(r.reader.readLine(line));
    EXPECT_EQ(line, "ok");                // nothing left over to start the next answer
    EXPECT_DOUBLE_EQ(r.pause(1.0), 1.0);  // nor to end the next pause
    r.keys.service();
    EXPECT_EQ(r.saves, c.saves);
  }
}

// The keyboard goes away (a closed window): before F10 is armed it is a hang-up wherever
// it happens, the first setup answer included; once armed an answer ends as the input
// does, and F10 ends the run.
TEST(AnswerReaderTest, AKeyboardThatWentAwayIsAHangUpOrOnceArmedF10) {
  struct Place {
    const char* name;
    std::function<void(Reader&)> run;  // the keyboard goes 1 s in
  };
  const Place places[] = {
      {"in an answer",
       [](Reader& r) {
         r.terminal.typeAt(0.5, "half");
         EXPECT_EQ(r.answers(), std::vector<std::string>{});
       }},
      {"in a pause", [](Reader& r) { r.pause(5.0); }},
      {"at a step boundary",
       [](Reader& r) {
         r.clock.time += 1;
         r.reader.takeWaiting();
       }},
  };
  for (const Place& place : places) {
    for (const bool armed : {true, false}) {
      SCOPED_TRACE(std::string(place.name) + (armed ? ", F10 armed" : ", before F10 is armed"));
      Reader r;
      if (armed) r.armKeys();
      r.terminal.endAt(1);
      try {
        place.run(r);
      } catch (const Interrupted& e) {
        EXPECT_EQ(e.signal, FakeTerminal::kHangUp);
        r.hungUp = true;
      }
      EXPECT_EQ(r.hungUp, !armed);
      EXPECT_FALSE(r.reader.keyboard());
      r.keys.service();
      EXPECT_EQ(r.cancels, armed ? 1 : 0);
    }
  }
}

// A console write that waits for room (stopped output) hands the keys that came to the
// reader: they are decoded as at a step boundary, and only an armed F10 ends the run. A
// keyboard found gone is told by keyboard(), never thrown from inside the write.
TEST(AnswerReaderTest, KeysTakenBesideABlockedWriteEndItOnlyOnAnArmedF10) {
  struct Case {
    const char* name;
    std::string typed;
    bool armed;
    bool gone;  // the keyboard went away instead
    bool ends;  // what takeArrivedKeys() says
    int saves;
    int cancels;
    std::vector<std::string> answers;  // typed ahead, for the next answer
  };
  const Case cases[] = {
      {"F10 armed", kF10, true, false, true, 0, 1, {}},
      {"F10 before it is armed", kF10, false, false, false, 0, 0, {}},
      {"F9 and type-ahead", "ab" + kF9 + "\r", true, false, false, 1, 0, {"ab"}},
      {"nothing came", "", true, false, false, 0, 0, {}},
      {"the keyboard went away", "", true, true, false, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r;
    if (c.armed) r.armKeys();
    if (c.gone) {
      r.terminal.endAt(0);
    } else {
      r.terminal.typeAt(0, c.typed);
    }
    EXPECT_EQ(r.reader.takeArrivedKeys(), c.ends);
    EXPECT_EQ(r.reader.keyboard(), !c.gone);
    r.keys.service();
    EXPECT_EQ(r.saves, c.saves);
    EXPECT_EQ(r.cancels, c.cancels);
    if (!c.gone) {
      r.terminal.endAt(1);
      EXPECT_EQ(r.answers(), c.answers);
    }
  }
}

// While an answer is typed its editor reads the keyboard, which nothing else may then read
// (a write blocked by its echo); outside an answer it is free.
TEST(AnswerReaderTest, EditingHoldsOnlyWhileAnAnswerIsTyped) {
  struct EchoWatch : FakeTerminal {
    using FakeTerminal::FakeTerminal;
    void echo(std::string_view bytes) override {
      FakeTerminal::echo(bytes);
      if (reader) editingSeen.push_back(reader->editing());
    }
    const AnswerReader* reader = nullptr;
    std::vector<bool> editingSeen;
  };
  FakeClock clock;
  KeyEvents keys;
  EchoWatch terminal(clock);
  AnswerReader reader(keys, terminal, terminal, terminal, clock, {true, true});
  terminal.reader = &reader;
  EXPECT_FALSE(reader.editing());
  terminal.typeAt(0.1, "9600\r");
  std::string line;
  ASSERT_TRUE(reader.readLine(line));
  EXPECT_EQ(line, "9600");
  ASSERT_FALSE(terminal.editingSeen.empty());
  for (const bool editing : terminal.editingSeen) EXPECT_TRUE(editing);
  EXPECT_FALSE(reader.editing());
  terminal.endAt(0);
  EXPECT_THROW(reader.readLine(line), Interrupted);  // a hang-up, before F10 is armed
  EXPECT_FALSE(reader.editing());
}

}  // namespace
}  // namespace cadence
