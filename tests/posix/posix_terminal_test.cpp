#include "posix/posix_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "console/key_events.h"
#include "console/line_editor.h"
#include "console/screen_codes.h"
#include "console/screen_model.h"
#include "platform/errors.h"
#include "support/pty_pair.h"

namespace cadence {
namespace {

using testing::PtyPair;
using Clock = std::chrono::steady_clock;

constexpr const char* kF9 = "\x1b[20~";
constexpr const char* kF10 = "\x1b[21~";

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string drain(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string got;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
    got.append(buffer, static_cast<std::size_t>(n));
  return got;
}

TEST(PosixScreenCodes, SequencesAreExact) {
  EXPECT_EQ(cursorTo(25, 1), "\x1b[25;1H");
  EXPECT_EQ(cursorTo(3, 40), "\x1b[3;40H");
  EXPECT_EQ(screenRestore(), "\x1b[r\x1b[25;1H\n");
  EXPECT_EQ(plainCursorTo(1), "\n");
  EXPECT_EQ(plainCursorTo(5), "\n    ");
  const std::string clear = clearTextRows();
  EXPECT_EQ(clear.substr(0, 10), "\x1b[1;1H\x1b[2K");
  EXPECT_NE(clear.find("\x1b[24;1H\x1b[2K"), std::string::npos);
  EXPECT_EQ(clear.find("\x1b[25;"), std::string::npos);  // the status line survives
  EXPECT_EQ(clear.find("\x1b[J"), std::string::npos);
  EXPECT_EQ(clear.substr(clear.size() - 6), "\x1b[1;1H");
}

// stdin and stdout are pipes, as when a script drives the program into a log.
struct PlainTerminalTest : ::testing::Test {
  PlainTerminalTest() {
    [[maybe_unused]] int a = ::pipe(input);
    [[maybe_unused]] int b = ::pipe(output);
  }
  ~PlainTerminalTest() override {
    for (int fd : {input[0], input[1], output[0], output[1]})
      if (fd >= 0) ::close(fd);
  }
  void type(const std::string& text) {
    [[maybe_unused]] ssize_t n = ::write(input[1], text.data(), text.size());
  }
  void endInput() {
    ::close(input[1]);
    input[1] = -1;
  }

  int input[2];
  int output[2];
  KeyEvents keys;
};

TEST_F(PlainTerminalTest, WritesNoControlSequencesAndKeepsColumns) {
  {
    PosixTerminal terminal(keys, input[0], output[1]);
    EXPECT_FALSE(terminal.interactive());
    EXPECT_EQ(terminal.keyboardFd(), -1);
    terminal.clearText();
    terminal.write("Rate");
    terminal.placeCursor(10, 5);
    terminal.write("x\n");
    terminal.write("\x1b]0;t\x07\t\xc3\xa9");  // a log gets the bytes as they came
    terminal.endLine();
    terminal.waitAnyKey();  // returns at once without a keyboard
  }
  EXPECT_EQ(drain(output[0]), "Rate\n    x\n\x1b]0;t\x07\t\xc3\xa9\n");
}

TEST_F(PlainTerminalTest, ReadsAnswersLineByLineAndEchoesThem) {
  type("9600\r\n\nS\n" + std::string(300, 'x') + "\nlast");
  endInput();
  PosixTerminal terminal(keys, input[0], output[1]);
  std::string line;
  ASSERT_TRUE(terminal.readLine(line));
  EXPECT_EQ(line, "9600");
  ASSERT_TRUE(terminal.readLine(line));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(terminal.readLine(line));
  EXPECT_EQ(line, "S");
  ASSERT_TRUE(terminal.readLine(line));
  EXPECT_EQ(line, std::string(LineEditor::kLongest, 'x'));
  ASSERT_TRUE(terminal.readLine(line));
  EXPECT_EQ(line, "last");  // no line end before the end of input
  EXPECT_FALSE(terminal.readLine(line));
  EXPECT_FALSE(terminal.readLine(line));
  EXPECT_EQ(drain(output[0]), "9600\n\nS\n" + std::string(LineEditor::kLongest, 'x') + "\nlast\n");
}

TEST_F(PlainTerminalTest, PauseSleepsTheWholeTimeWithoutAKeyboard) {
  PosixTerminal terminal(keys, input[0], output[1]);
  type("input for the dialog\n");  // never read by a pause
  const auto start = Clock::now();
  terminal.wait(0.1);
  EXPECT_GE(secondsSince(start), 0.09);
  std::string line;
  ASSERT_TRUE(terminal.readLine(line));
  EXPECT_EQ(line, "input for the dialog");
}

TEST_F(PlainTerminalTest, ASignalEndsTheProgramBeforeF10IsArmed) {
  PosixTerminal terminal(keys, input[0], output[1]);
  ::raise(SIGINT);
  try {
    terminal.pump();
    FAIL() << "no Interrupted";
  } catch (const Interrupted& e) {
    EXPECT_EQ(e.signal, SIGINT);
  }
  terminal.pump();  // the signal was taken
  ::raise(SIGTERM);
  // A long pause, so that only a pause that runs its time comes near the bound.
  const auto start = Clock::now();
  EXPECT_THROW(terminal.wait(60.0), Interrupted);
  EXPECT_LT(secondsSince(start), 30.0);
}

TEST_F(PlainTerminalTest, ASignalIsF10OnceF10IsArmed) {
  PosixTerminal terminal(keys, input[0], output[1]);
  int cancels = 0;
  keys.arm(FunctionKey::F10, [&] { ++cancels; });
  ::raise(SIGHUP);
  terminal.pump();
  keys.service();
  EXPECT_EQ(cancels, 1);

  // A signal while an answer is awaited latches F10, and the reading goes on.
  std::thread later([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(::getpid(), SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    type("answer\n");
  });
  std::string line;
  const bool got = terminal.readLine(line);
  later.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(line, "answer");
  EXPECT_TRUE(keys.due());
}

TEST_F(PlainTerminalTest, AReaderThatWentAwayEndsTheRun) {
  PosixTerminal terminal(keys, input[0], output[1]);
  ::close(output[0]);
  output[0] = -1;
  terminal.write("nobody reads this\n");  // no SIGPIPE death
  try {
    terminal.pump();
    FAIL() << "no Interrupted";
  } catch (const Interrupted& e) {
    EXPECT_EQ(e.signal, SIGPIPE);
  }
}

// stdout on a full disk: the console call that meets it throws, once, a failure of its
// own (not a hang-up), and later output is dropped.
TEST_F(PlainTerminalTest, AnOutputThatFailsIsAFailureOfItsOwn) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  {
    PosixTerminal terminal(keys, input[0], full);
    EXPECT_EQ(terminal.outputFailure(), "");
    try {
      terminal.write("a result line");
      FAIL() << "no failure";
    } catch (const FatalError& e) {
      EXPECT_EQ(std::string(e.what()) + " in " + e.place(), terminal.outputFailure());
    }
    EXPECT_EQ(terminal.outputFailure(), "Disk full in the console output (stdout)");
    terminal.write("dropped");
    terminal.endLine();
    terminal.pump();  // no hang-up either
  }
  ::close(full);
}

// The terminal on a pseudo-terminal: the master plays the person at the keyboard and
// the screen.
struct PtyTerminalTest : ::testing::Test {
  PtyTerminalTest() {
    if (const char* term = std::getenv("TERM")) savedTerm = term;
    ::setenv("TERM", "xterm", 1);
  }
  ~PtyTerminalTest() override {
    if (savedTerm) {
      ::setenv("TERM", savedTerm->c_str(), 1);
    } else {
      ::unsetenv("TERM");
    }
  }
  termios slaveMode() const {
    termios mode{};
    ::tcgetattr(pty.slave(), &mode);
    return mode;
  }
  // The program takes the screen with its first clear: the keyboard mode and the
  // scrolling region change then. Reads what that writes.
  void takeScreen(PosixTerminal& terminal) {
    terminal.clearText();
    const std::string drawn = scrollTextRows() + clearTextRows();
    ASSERT_EQ(pty.receive(drawn.size()), drawn);
  }
  std::optional<std::string> savedTerm;
  PtyPair pty;
  KeyEvents keys;
};

TEST_F(PtyTerminalTest, SetsUpAndPutsBackTheScreenAndKeyboard) {
  const termios before = slaveMode();
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  ASSERT_NE(before.c_iflag & IXON, 0u);
  {
    PosixTerminal terminal(keys, pty.slave(), pty.slave());
    EXPECT_TRUE(terminal.interactive());
    terminal.clearText();
    const termios during = slaveMode();
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(during.c_lflag & ISIG, 0u);
    EXPECT_EQ(during.c_iflag & (IXON | IXOFF), 0u);  // Ctrl-S would freeze the screen
    EXPECT_EQ(during.c_oflag, before.c_oflag);
    terminal.placeCursor(25, 1);
    terminal.write("Status");
    terminal.restore();
    terminal.restore();  // once only
    EXPECT_EQ(slaveMode().c_lflag, before.c_lflag);
  }
  const std::string screen =
      scrollTextRows() + clearTextRows() + "\x1b[25;1HStatus" + "\x1b[r\x1b[25;1H\r\n";
  EXPECT_EQ(pty.receive(screen.size() + 1, 0.2), screen);
  EXPECT_EQ(slaveMode().c_lflag, before.c_lflag);
  EXPECT_EQ(slaveMode().c_iflag, before.c_iflag);
}

// Until the program draws its screen the terminal stays as it was found: no scrolling
// region (setting one homes the cursor), no cursor placement, the keyboard in line mode.
// A report made then goes below what the terminal shows; the wait for a key takes the
// keyboard for the wait only.
TEST_F(PtyTerminalTest, TheTerminalIsLeftAsItWasUntilTheScreenIsDrawn) {
  const termios before = slaveMode();
  {
    PosixTerminal terminal(keys, pty.slave(), pty.slave());
    keys.arm(FunctionKey::F10, [] {});
    terminal.pump();
    EXPECT_FALSE(terminal.pumpNow());
    EXPECT_EQ(terminal.keyboardFd(), -1);
    terminal.endLine();
    terminal.write("File not found in BENCH2.cfg");
    terminal.endLine();
    terminal.write("Hit any key to return to system");
    terminal.endLine();
    EXPECT_EQ(slaveMode().c_lflag, before.c_lflag);
    EXPECT_EQ(slaveMode().c_iflag, before.c_iflag);
    std::thread typist([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      pty.send("x");  // no Enter: the wait takes any key
    });
    terminal.waitAnyKey();
    typist.join();
    EXPECT_EQ(slaveMode().c_lflag & (ICANON | ECHO), 0u);
    terminal.restore();
    EXPECT_EQ(slaveMode().c_lflag, before.c_lflag);
  }
  const std::string shown =
      "\r\nFile not found in BENCH2.cfg\r\nHit any key to return to system\r\n";
  EXPECT_EQ(pty.receive(shown.size() + 1, 0.3), shown);
  EXPECT_EQ(slaveMode().c_lflag, before.c_lflag);
  EXPECT_EQ(slaveMode().c_iflag, before.c_iflag);
}

TEST_F(PtyTerminalTest, CtrlSIsAKeyAndTheOutputGoesOn) {
  PosixTerminal terminal(keys, pty.slave(), pty.slave());
  takeScreen(terminal);
  pty.send("\x13");  // Ctrl-S
  ::usleep(20000);
  // With flow control on, the line discipline would have kept it and stopped the output.
  ASSERT_TRUE(terminal.pumpNow());
  terminal.write("still here");
  EXPECT_EQ(pty.receive(10), "still here");
}

TEST_F(PtyTerminalTest, BytesFromOutsideShowAsQuestionMarksAndTheScreenCodesStay) {
  PosixTerminal terminal(keys, pty.slave(), pty.slave());
  takeScreen(terminal);
  terminal.placeCursor(3, 50);
  terminal.write("a\x1b]0;x\x07\n\tb\xc3\xa9");  // a retitle, a line end, a tab, UTF-8
  terminal.endLine();
  terminal.clearText();
  const std::string expected = "\x1b[3;50Ha?]0;x???b??\r\n" + clearTextRows();
  EXPECT_EQ(pty.receive(expected.size()), expected);
}

TEST_F(PtyTerminalTest, ATypedLetterOfTwoBytesEchoesAsTwoColumnsAndRubsOutAsTwo) {
  PosixTerminal terminal(keys, pty.slave(), pty.slave());
  takeScreen(terminal);
  pty.send("\xc3\xa9x\x7f\x7fok\r");
  std::string line;
  ASSERT_TRUE(terminal.readLine(line));
  EXPECT_EQ(line, "ok");
  const std::string echo = "??x\b \b\b \b\b \bok\r\n";
  EXPECT_EQ(pty.receive(echo.size()), echo);
}

// What the terminal's size and TERM give: the screen with its status line on row 25 or 24,
// or one line naming the size needed and then the plain output a pipe gets.
struct LayoutCase {
  const char* term;  // nullptr: unset
  unsigned short columns;
  unsigned short rows;
  std::string output;  // for: placeCursor(25, 1), "S", placeCursor(3, 4), "t", clearText
};

TEST_F(PtyTerminalTest, TheTerminalSizeAndTypeChooseScreenOrPlainOutput) {
  const std::string tooSmall = "Terminal too small (70x25): 80 columns and 24 rows needed\r\n";
  const std::string plain = "\r\nS\r\n   t";
  const LayoutCase cases[] = {
      {"xterm", 80, 25,
       "\x1b[1;24r\x1b[25;1HS\x1b[3;4Ht" + clearTextRows() + "\x1b[r\x1b[25;1H\r\n"},
      {"xterm", 0, 0,  // a terminal that does not know its size
       "\x1b[1;24r\x1b[25;1HS\x1b[3;4Ht" + clearTextRows() + "\x1b[r\x1b[25;1H\r\n"},
      {"xterm", 132, 50,
       "\x1b[1;24r\x1b[25;1HS\x1b[3;4Ht" + clearTextRows() + "\x1b[r\x1b[25;1H\r\n"},
      {"xterm", 80, 24,
       "\x1b[1;23r\x1b[24;1HS\x1b[3;4Ht" + clearTextRows(24) + "\x1b[r\x1b[24;1H\r\n"},
      {"xterm", 70, 25, tooSmall + plain},
      {"xterm", 80, 20, "Terminal too small (80x20): 80 columns and 24 rows needed\r\n" + plain},
      {"dumb", 80, 25, plain},
      {"", 80, 25, plain},
      {nullptr, 80, 25, plain},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(std::string(c.term ? c.term : "(unset)") + " " + std::to_string(c.columns) + "x" +
                 std::to_string(c.rows));
    PtyPair local;
    winsize size{};
    size.ws_col = c.columns;
    size.ws_row = c.rows;
    ASSERT_EQ(::ioctl(local.slave(), TIOCSWINSZ, &size), 0);
    if (c.term) {
      ::setenv("TERM", c.term, 1);
    } else {
      ::unsetenv("TERM");
    }
    {
      PosixTerminal terminal(keys, local.slave(), local.slave());
      terminal.placeCursor(25, 1);
      terminal.write("S");
      terminal.placeCursor(3, 4);
      terminal.write("t");
      terminal.clearText();
    }
    EXPECT_EQ(local.receive(c.output.size() + 1, 0.3), c.output);
  }
}

// The terminal changes its size in the middle of a run: too small, it gets the plain output
// (and the line that says why) as at start; back at a size that fits, the scrolling rows and
// the status line are drawn again, on the row the new size puts it.
TEST_F(PtyTerminalTest, AResizeDrawsTheStatusLineAgainOrFallsBackToPlainOutput) {
  auto resize = [&](unsigned short columns, unsigned short rows) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    ASSERT_EQ(::ioctl(pty.slave(), TIOCSWINSZ, &size), 0);
    ::raise(SIGWINCH);  // the kernel sends it to the terminal's own foreground group only
  };
  resize(80, 25);
  PosixTerminal terminal(keys, pty.slave(), pty.slave());
  terminal.placeCursor(25, 1);
  terminal.write("Press F10 to QUIT");
  terminal.placeCursor(3, 1);
  terminal.write("a line");
  pty.receive(1 << 16, 0.2);

  resize(40, 12);
  terminal.pump();
  const std::string small =
      "\x1b[r\x1b[25;1H\r\nTerminal too small (40x12): 80 columns and 24 rows needed\r\n";
  EXPECT_EQ(pty.receive(small.size() + 1, 0.3), small);
  terminal.placeCursor(4, 3);
  terminal.write("plain");
  EXPECT_EQ(pty.receive(9, 0.3), "\r\n  plain");

  resize(80, 25);
  terminal.pump();
  const std::string again = pty.receive(1 << 16, 0.3);
  EXPECT_TRUE(again.starts_with("\x1b[1;24r")) << again;
  EXPECT_NE(again.find("\x1b[25;1H\x1b[2KPress F10 to QUIT"), std::string::npos) << again;
  EXPECT_NE(again.find("\x1b[3;1H\x1b[2Ka line"), std::string::npos) << again;
  EXPECT_NE(again.find("\x1b[4;1H\x1b[2K  plain"), std::string::npos) << again;
  EXPECT_TRUE(again.ends_with("\x1b[4;8H")) << again;  // the cursor back after "plain"

  // A screen of exactly 24 rows has the status line on row 24.
  resize(80, 24);
  terminal.pump();
  const std::string shorter = pty.receive(1 << 16, 0.3);
  EXPECT_TRUE(shorter.starts_with("\x1b[1;23r")) << shorter;
  EXPECT_NE(shorter.find("\x1b[24;1H\x1b[2KPress F10 to QUIT"), std::string::npos) << shorter;
  terminal.restore();
  EXPECT_EQ(pty.receive(1 << 16, 0.3), "\x1b[r\x1b[24;1H\r\n");
}

// Nobody reads the terminal: its buffer fills and a write cannot finish. A signal still
// acts, the output that does not fit is dropped after a bounded wait, and what follows
// (the cancel's lines, putting the terminal back) does not wait again.
TEST_F(PtyTerminalTest, ASignalActsWhileTheTerminalTakesNothing) {
  for (const bool armed : {true, false}) {
    SCOPED_TRACE(armed ? "F10 armed" : "before F10 is armed");
    PtyPair stalled;
    KeyEvents events;
    int cancels = 0;
    if (armed) events.arm(FunctionKey::F10, [&] { ++cancels; });
    PosixTerminal terminal(events, stalled.slave(), stalled.slave());
    std::thread later([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ::kill(::getpid(), SIGTERM);
    });
    const auto start = Clock::now();
    const std::string text(100, 'x');
    for (int i = 0; i < 5000; ++i) terminal.write(text);  // far beyond what a pty holds
    later.join();
    if (armed) {
      terminal.pump();
      events.service();
      EXPECT_EQ(cancels, 1);
    } else {
      EXPECT_THROW(terminal.pump(), Interrupted);
    }
    for (int i = 0; i < 100; ++i) terminal.write(text);
    terminal.restore();
    EXPECT_LT(secondsSince(start), 20.0);
  }
}

// Output stopped (Scroll Lock: the terminal's output suspended) and a write waiting for
// room: an F10 typed meanwhile ends the wait as a signal does, and is acted on next.
TEST_F(PtyTerminalTest, F10ActsWhileTheOutputIsStopped) {
  PtyPair stopped;
  KeyEvents events;
  int cancels = 0;
  events.arm(FunctionKey::F10, [&] { ++cancels; });
  PosixTerminal terminal(events, stopped.slave(), stopped.slave());
  terminal.clearText();  // the run's screen is drawn, and the keyboard taken, before a window
  ASSERT_EQ(::tcflow(stopped.slave(), TCOOFF), 0);
  std::atomic<bool> done{false};
  std::thread keyboard([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stopped.send(kF10);
    // Should the write never end, the output goes on after a while, so the test ends.
    for (int i = 0; i < 100 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!done) {
      ::tcflow(stopped.slave(), TCOON);
      while (!done) stopped.receive(1 << 20, 0.05);
    }
  });
  const auto start = Clock::now();
  const std::string text(100, 'x');
  for (int i = 0; i < 2000; ++i) terminal.write(text);  // far beyond what a pty holds
  const double took = secondsSince(start);
  done = true;
  keyboard.join();
  EXPECT_LT(took, 4.0);
  events.service();
  EXPECT_EQ(cancels, 1);
  ::tcflow(stopped.slave(), TCOON);
  terminal.restore();
}

TEST_F(PtyTerminalTest, EditsAnAnswerAndLatchesFunctionKeys) {
  PosixTerminal terminal(keys, pty.slave(), pty.slave());
  keys.arm(FunctionKey::F9, [] {});
  takeScreen(terminal);
  pty.send(std::string("95\x7f") + kF9 + "600\rnext\r");
  std::string line;
  ASSERT_TRUE(terminal.readLine(line));
  EXPECT_EQ(line, "9600");
  EXPECT_TRUE(keys.due());
  const std::string echo = "95\b \b600\r\n";
  EXPECT_EQ(pty.receive(echo.size()), echo);
  // What was typed past the first answer is the start of the second.
  ASSERT_TRUE(terminal.readLine(line));
  EXPECT_EQ(line, "next");
}

TEST_F(PtyTerminalTest, PumpLatchesF10AndKeepsOtherKeysForTheAnswer) {
  PosixTerminal terminal(keys, pty.slave(), pty.slave());
  takeScreen(terminal);
  keys.arm(FunctionKey::F10, [] {});
  pty.send(std::string("ab") + kF10);
  ::usleep(20000);
  EXPECT_TRUE(terminal.pumpNow());
  EXPECT_TRUE(keys.due());
  pty.send("c\r");
  std::string line;
  ASSERT_TRUE(terminal.readLine(line));
  EXPECT_EQ(line, "abc");
}

TEST_F(PtyTerminalTest, AKeyPressedWhileAPauseRunsEndsIt) {
  PosixTerminal terminal(keys, pty.slave(), pty.slave());
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pty.send("x");
  });
  // A long pause, so that only a pause that runs its time comes near the bound.
  const auto start = Clock::now();
  terminal.wait(60.0);
  const double waited = secondsSince(start);
  typist.join();
  EXPECT_GE(waited, 0.19);
  EXPECT_LT(waited, 30.0);
  // The key was used up by the pause: the next one runs its time.
  const auto again = Clock::now();
  terminal.wait(0.1);
  EXPECT_GE(secondsSince(again), 0.09);
}

// A key or F9 pressed before a pause (read at a step boundary, or still unread when the
// pause begins) does not shorten it; the F9 stays latched for its handler.
TEST_F(PtyTerminalTest, KeysTypedBeforeAPauseDoNotEndIt) {
  struct Case {
    const char* name;
    std::string keys;
    bool readFirst;  // pumped before the pause, as during a sampling window
  };
  const Case cases[] = {
      {"key read", "x", true},
      {"key unread", "x", false},
      {"F9 read", kF9, true},
      {"F9 unread", kF9, false},
      {"key and F9 read", std::string("q") + kF9, true},
  };
  for (const Case& c : cases) {
    KeyEvents events;
    events.arm(FunctionKey::F9, [] {});
    PosixTerminal terminal(events, pty.slave(), pty.slave());
    pty.receive(screenRestore().size() + 1, 0.05);  // the restore of the case before
    takeScreen(terminal);
    pty.send(c.keys);
    ::usleep(20000);
    if (c.readFirst) {
      EXPECT_TRUE(terminal.pumpNow()) << c.name;
    }
    const auto start = Clock::now();
    terminal.wait(0.3);
    EXPECT_GE(secondsSince(start), 0.29) << c.name;
    EXPECT_EQ(events.due(), c.keys.find(kF9) != std::string::npos) << c.name;
    // The next pause is not shortened either.
    const auto again = Clock::now();
    terminal.wait(0.1);
    EXPECT_GE(secondsSince(again), 0.09) << c.name;
  }
}

TEST_F(PtyTerminalTest, TheWaitForAKeyTakesOnlyAKeyPressedAfterItBegan) {
  PosixTerminal terminal(keys, pty.slave(), pty.slave());
  pty.send("ab");
  ::usleep(20000);
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pty.send("z");
  });
  const auto start = Clock::now();
  terminal.waitAnyKey();
  const double waited = secondsSince(start);
  typist.join();
  EXPECT_GE(waited, 0.29);
}

TEST_F(PtyTerminalTest, ATerminalThatWentAwayIsAHangUp) {
  PosixTerminal terminal(keys, pty.slave(), pty.slave());
  takeScreen(terminal);
  pty.closeMaster();
  try {
    terminal.pumpNow();
    FAIL() << "no Interrupted";
  } catch (const Interrupted& e) {
    EXPECT_EQ(e.signal, SIGHUP);
  }
  EXPECT_EQ(terminal.keyboardFd(), -1);  // never polled again
  keys.arm(FunctionKey::F10, [] {});
  std::string line;
  EXPECT_FALSE(terminal.readLine(line));
  EXPECT_TRUE(keys.due());
}

// Ctrl-Z and Ctrl-\: in a child process, which the test stops and continues like a shell does.
TEST_F(PtyTerminalTest, StopPutsTheTerminalBackAndContinueSetsItUpAgain) {
  const termios before = slaveMode();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setpgid(0, 0);  // a process group of its own, which a stop can stop
    int status = 1;
    try {
      PosixTerminal terminal(keys, pty.slave(), pty.slave());
      terminal.placeCursor(25, 1);
      terminal.write("Status");
      terminal.placeCursor(3, 1);
      terminal.write("Rate");
      for (;;) terminal.wait(1.0);
    } catch (const Interrupted& e) {
      status = e.signal == SIGQUIT ? 7 : 8;
    }
    ::_exit(status);
  }
  const std::string setUp = scrollTextRows();
  const std::string restored = "\x1b[r\x1b[25;1H\r\n";
  const std::string drawn = setUp + "\x1b[25;1HStatus\x1b[3;1HRate";
  EXPECT_EQ(pty.receive(drawn.size()), drawn);

  ::kill(child, SIGTSTP);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  EXPECT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(pty.receive(restored.size()), restored);
  EXPECT_EQ(slaveMode().c_lflag, before.c_lflag);

  ::kill(child, SIGCONT);
  // The screen comes back as it was, the cursor where the text ended.
  ScreenModel shown;
  shown.placeCursor(25, 1);
  shown.write("Status");
  shown.placeCursor(3, 1);
  shown.write("Rate");
  const std::string redrawn = setUp + redrawScreen(shown, 0);
  EXPECT_EQ(pty.receive(redrawn.size()), redrawn);
  EXPECT_EQ(slaveMode().c_lflag & ICANON, 0u);

  // Ctrl-\ ends it as SIGTERM does, the terminal put back, never a core dump.
  ::kill(child, SIGQUIT);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(pty.receive(restored.size()), restored);
  EXPECT_EQ(slaveMode().c_lflag, before.c_lflag);
}

}  // namespace
}  // namespace cadence
